import {
  creditShare,
  gstHalfOf,
  takenLineAmount,
  toPaise,
  type DocumentAmounts,
} from '@/core/bill';
import type { CreditNote, FinanceInvoice, RefundRequest } from '@/data/finance/finance-service';
import type { OrderDetail } from '@/data/orders/order-service';

/** A line of a paid order as a refund sees it: sold, taken back by earlier notes, left. */
export interface RefundLine {
  id: number;
  name: string;
  quantity: number;
  refunded: number;
  left: number;
  /** The line's amount with add-ons, before discount, charge and tax. */
  total: number;
}

/** The order's lines with what the credit notes issued so far (or waiting) took back of each. */
export function refundLines(detail: OrderDetail, notes: readonly CreditNote[]): RefundLine[] {
  return (detail.items ?? []).map((item) => {
    const refunded = notes
      .flatMap((n) => n.lines)
      .filter((l) => l.order_item_id === item.id)
      .reduce((sum, l) => sum + l.quantity, 0);
    const quantity = Number(item.quantity) || 0;
    return {
      id: item.id,
      name: item.item_name,
      quantity,
      refunded,
      left: Math.max(0, quantity - refunded),
      total: Number(item.total_price) || 0,
    };
  });
}

/** The units chosen per line id; a full refund chooses everything left. */
export type RefundChoice = ReadonlyMap<number, number>;

export function fullChoice(lines: readonly RefundLine[]): RefundChoice {
  return new Map(lines.map((l) => [l.id, l.left]));
}

function sum(notes: readonly CreditNote[]): DocumentAmounts {
  const paise = (pick: (n: CreditNote) => number) =>
    notes.reduce((s, n) => s + toPaise(pick(n)), 0) / 100;
  return {
    taxable: paise((n) => n.taxable_value),
    cgst: paise((n) => n.cgst_amount),
    sgst: paise((n) => n.sgst_amount),
    igst: paise((n) => n.igst_amount),
    total: paise((n) => n.total_amount),
  };
}

/** The invoice's amounts: the issued invoice's, else the order's bill. */
function invoiceAmounts(detail: OrderDetail, invoice: FinanceInvoice | undefined): DocumentAmounts {
  if (invoice) {
    const taxes = toPaise(invoice.cgst_amount) + toPaise(invoice.sgst_amount);
    const igst = toPaise(invoice.igst_amount);
    return {
      taxable: invoice.taxable_value ?? (toPaise(invoice.grand_total) - taxes - igst) / 100,
      cgst: invoice.cgst_amount,
      sgst: invoice.sgst_amount,
      igst: invoice.igst_amount,
      total: invoice.grand_total,
    };
  }
  const half = gstHalfOf(detail.tax_total);
  return {
    taxable: Math.max(0, toPaise(detail.grand_total) - toPaise(detail.tax_total)) / 100,
    cgst: half,
    sgst: half,
    igst: 0,
    total: detail.grand_total,
  };
}

/**
 * What a refund of the chosen units takes back, by the bill module's credit rule: the lines'
 * share of the invoice, or exactly what is left when it takes the last of the order. The
 * server's note has the last word.
 */
export function refundAmounts(
  detail: OrderDetail,
  invoice: FinanceInvoice | undefined,
  notes: readonly CreditNote[],
  lines: readonly RefundLine[],
  choice: RefundChoice,
): DocumentAmounts {
  let gross = 0;
  let final = true;
  for (const l of lines) {
    const take = choice.get(l.id) ?? 0;
    gross += toPaise(takenLineAmount(l.total, l.quantity, take));
    if (take < l.left) final = false;
  }
  if (gross === 0) return { taxable: 0, cgst: 0, sgst: 0, igst: 0, total: 0 };
  return creditShare(
    invoiceAmounts(detail, invoice),
    sum(notes.filter((n) => n.credit_note_number !== '')),
    gross / 100,
    Number(detail.subtotal) || 0,
    final,
  );
}

/**
 * The request for the chosen units: no lines when it takes everything left (the server then
 * refunds all that is left), else the lines with a unit or more.
 */
export function refundRequest(
  detail: OrderDetail,
  invoice: FinanceInvoice | undefined,
  lines: readonly RefundLine[],
  choice: RefundChoice,
  reason: string,
  amounts: DocumentAmounts,
  issuedBy: string,
): RefundRequest {
  const chosen = lines
    .map((l) => ({ line: l, quantity: choice.get(l.id) ?? 0 }))
    .filter((c) => c.quantity > 0);
  const everything = lines.every((l) => (choice.get(l.id) ?? 0) === l.left);
  const request: RefundRequest = {
    orderId: detail.id,
    reason,
    expected: {
      credit_note_number: '',
      order_id: detail.id,
      order_number: detail.order_number,
      invoice_number: invoice?.invoice_number ?? detail.invoice_number ?? '',
      invoice_date: invoice?.created_at ?? '',
      note_date: new Date().toISOString(),
      reason,
      issued_by: issuedBy,
      customer_gstin: invoice?.customer_gstin ?? '',
      customer_name: invoice?.customer_name ?? '',
      place_of_supply: invoice?.place_of_supply ?? '',
      lines: chosen.map(({ line, quantity }) => ({
        order_item_id: line.id,
        item_name: line.name,
        quantity,
        amount: takenLineAmount(line.total, line.quantity, quantity),
      })),
      taxable_value: amounts.taxable,
      cgst_amount: amounts.cgst,
      sgst_amount: amounts.sgst,
      igst_amount: amounts.igst,
      total_amount: amounts.total,
      refunds: [],
    },
  };
  if (!everything) {
    request.lines = chosen.map(({ line, quantity }) => ({ order_item_id: line.id, quantity }));
  }
  return request;
}
