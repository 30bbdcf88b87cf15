import type { Invoice, Order, OrderDetail } from '@/data/orders/order-service';
import type { CreditNote, FinanceInvoice } from '@/data/finance/finance-service';
import type {
  CreditNotePrint,
  DocumentTaxes,
  InvoiceBuyer,
  PrintOrder,
  PrintRequest,
} from '../printing';

export interface InvoiceFacts {
  invoice: Invoice | null;
  /** The number the back end issued; null while the order is not paid in full. */
  number: string | null;
  date: string;
  paid: boolean;
}

/** The invoice an order's dialog shows: the one the back end issued, or none yet. */
export function invoiceFacts(detail: OrderDetail): InvoiceFacts {
  const invoice = detail.invoices?.[0] ?? null;
  return {
    invoice,
    number: invoice?.invoice_number || detail.invoice_number || null,
    date: invoice?.invoice_date || detail.created_at,
    paid: detail.payment_status === 'paid' || invoice?.status === 'paid',
  };
}

export interface OrderPrintRecord extends PrintOrder {
  business_id: number;
  location_id: number;
}

/**
 * What printing receives for an order's detail. Besides the bill's fields it carries the payment
 * status, guest count, charge total, e-mail and each item's variant and note, so that slips and
 * invoices show the order as it is rather than the layouts' placeholders.
 */
export function printRecordOf(detail: OrderDetail): OrderPrintRecord {
  const record: OrderPrintRecord = {
    id: detail.id,
    business_id: detail.business_id,
    location_id: detail.location_id,
    order_number: detail.order_number,
    order_type: detail.order_type,
    customer_name: detail.customer_name,
    customer_phone: detail.customer_phone,
    customer_email: detail.customer_email || null,
    guest_count: detail.guest_count,
    kot_number: detail.kot_number ?? null,
    status: detail.status,
    payment_status: detail.payment_status,
    subtotal: detail.subtotal,
    tax_amount: detail.tax_total,
    discount_amount: detail.discount_total,
    charge_total: detail.charge_total,
    total_amount: detail.grand_total,
    created_at: detail.created_at,
    items: (detail.items ?? []).map((item) => ({
      id: item.id,
      order_id: item.order_id,
      menu_item_id: item.menu_item_id,
      variant_id: item.variant_id,
      item_name: item.item_name,
      variant_name: item.variant_name ?? null,
      notes: item.notes ?? null,
      addons: item.addons ?? [],
      quantity: item.quantity,
      unit_price: item.unit_price,
      total_price: item.total_price,
    })),
  };
  if (detail.table_number) record.table_number = detail.table_number;
  return record;
}

/**
 * A print request for an order's detail, with the first payment's method when there is one
 * and the invoice number the back end issued (without one the order prints as a bill).
 */
export function detailPrintRequest(
  detail: OrderDetail,
  extra: Omit<PrintRequest, 'order'> = {},
): PrintRequest {
  const method = detail.payments?.[0]?.method;
  const invoiceNumber = invoiceFacts(detail).number;
  return {
    ...(method ? { paymentMethod: method } : {}),
    ...(invoiceNumber ? { invoiceNumber } : {}),
    ...extra,
    order: printRecordOf(detail),
  };
}

/** From the detail when loaded, else from the list record, whose charge takes the invoice's name. */
export function orderPrintRequest(
  record: Order,
  detail: OrderDetail | null,
  extra: Omit<PrintRequest, 'order'> = {},
): PrintRequest {
  if (detail) return detailPrintRequest(detail, extra);
  return { ...extra, order: { ...record, charge_total: record.charge_amount ?? 0 } };
}

/** The registered buyer of an issued invoice; null for a consumer's. */
export function invoiceBuyer(
  invoice: Pick<FinanceInvoice, 'customer_gstin' | 'customer_name' | 'place_of_supply'> | undefined,
): InvoiceBuyer | null {
  if (!invoice?.customer_gstin) return null;
  return {
    name: invoice.customer_name,
    gstin: invoice.customer_gstin,
    placeOfSupply: invoice.place_of_supply,
  };
}

/** The taxes of an issued invoice as the server split them (IGST across states). */
export function invoiceTaxes(
  invoice: Pick<FinanceInvoice, 'cgst_amount' | 'sgst_amount' | 'igst_amount'>,
): DocumentTaxes {
  return { cgst: invoice.cgst_amount, sgst: invoice.sgst_amount, igst: invoice.igst_amount };
}

/** A credit note of the server as it prints. */
export function creditNotePrint(note: CreditNote): CreditNotePrint {
  return {
    number: note.credit_note_number,
    date: note.note_date,
    invoiceNumber: note.invoice_number,
    invoiceDate: note.invoice_date,
    orderNumber: note.order_number,
    reason: note.reason,
    issuedBy: note.issued_by,
    buyer: invoiceBuyer(note),
    placeOfSupply: note.place_of_supply,
    lines: note.lines.map((l) => ({ name: l.item_name, quantity: l.quantity, amount: l.amount })),
    taxable: note.taxable_value,
    taxes: invoiceTaxes(note),
    total: note.total_amount,
    refunds: note.refunds,
  };
}
