export { printBill, printKitchenTicket, printTaxInvoice } from './print';
export { preferredPrintFormat, setPreferredPrintFormat, type BillFormat } from './print';
export { printHtml } from './print-html';
export type { PrintFormat, PrintOrder, PrintRequest } from './documents';
