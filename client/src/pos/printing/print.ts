import {
  billHtml,
  creditNoteHtml,
  kitchenTicketHtml,
  type CreditNotePrint,
  taxInvoiceHtml,
  type PrintFormat,
  type PrintRequest,
} from './documents';
import type { OutletProfile } from '@/core/outlet-profile';
import { printHtml } from './print-html';

export const kPreferredPrintFormatKey = 'zelmora_preferred_print_format';
export type BillFormat = 'thermal_58mm' | 'thermal_80mm' | 'a4';
const kBillFormats: readonly string[] = ['thermal_58mm', 'thermal_80mm', 'a4'];

/** The stored bill format; anything unknown or unreadable gives "thermal_58mm". */
export function preferredPrintFormat(): BillFormat {
  try {
    const stored = localStorage.getItem(kPreferredPrintFormatKey);
    return stored && kBillFormats.includes(stored) ? (stored as BillFormat) : 'thermal_58mm';
  } catch {
    return 'thermal_58mm';
  }
}

export function setPreferredPrintFormat(format: BillFormat): void {
  try {
    localStorage.setItem(kPreferredPrintFormatKey, format);
  } catch (err) {
    console.warn('Failed to save the preferred print format:', err);
  }
}

export function printTaxInvoice(req: PrintRequest): Promise<void> {
  return printHtml(taxInvoiceHtml(req), 'a4');
}

export function printCreditNote(note: CreditNotePrint, outlet?: OutletProfile): Promise<void> {
  return printHtml(creditNoteHtml(note, outlet), 'a4');
}

/** Thermal bill in the requested or preferred format; "a4" prints the tax invoice instead. */
export function printBill(req: PrintRequest): Promise<void> {
  const format: PrintFormat = req.format ?? preferredPrintFormat();
  if (format === 'a4') return printTaxInvoice(req);
  return printHtml(billHtml(req, format), format);
}

export function printKitchenTicket(req: PrintRequest): Promise<void> {
  const format: PrintFormat = req.format ?? 'kot';
  return printHtml(kitchenTicketHtml(req, format), format);
}
