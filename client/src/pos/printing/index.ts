export { printBill, printCreditNote, printKitchenTicket, printTaxInvoice } from './print';
export { preferredPrintFormat, setPreferredPrintFormat, type BillFormat } from './print';
export { printHtml } from './print-html';
export type {
  CreditNotePrint,
  DocumentTaxes,
  InvoiceBuyer,
  PrintFormat,
  PrintOrder,
  PrintRequest,
} from './documents';
