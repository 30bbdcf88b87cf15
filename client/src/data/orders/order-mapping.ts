import { gstOn } from '@/core/bill';
import { roundMoney } from '@/core/money';
import {
  firstUsable,
  isMissing,
  isRecord,
  listFrom,
  numberOr,
  tableLabel,
  textOr,
  toNumber,
  type Raw,
} from '../normalize';
import type {
  Invoice,
  Order,
  OrderAddon,
  OrderDetail,
  OrderDetailItem,
  OrderFacts,
  OrderItem,
  OrderKitchenTicket,
  Payment,
} from './order-types';

/**
 * Orders as the client shows them, from the back end's answers (which name fields and
 * statuses their own way) and from the orders kept on this device.
 */

export const HSN_SAC_RESTAURANT = '996331';

/** Client status → the back end's word for it. */
export function toServerStatus(status: string): string {
  if (status === 'cooking') return 'preparing';
  if (status === 'pending') return 'placed';
  return status;
}

/** The back end's word → the client's ("preparing" is "cooking", "placed" is "pending"). */
export function fromServerStatus(status: string): string {
  if (status === 'preparing') return 'cooking';
  if (status === 'placed') return 'pending';
  return status;
}

/** 1 cash, 2 UPI, 3 anything else (card). */
export function paymentMethodId(method: string): number {
  if (method === 'cash') return 1;
  if (method === 'upi') return 2;
  return 3;
}

function deliveryOf(
  orderType: string,
  given: unknown,
  address: string | undefined,
): Record<string, unknown> | null {
  if (isRecord(given)) return given;
  return orderType === 'delivery' ? { delivery_address: address ?? '' } : null;
}

/** The add-ons of an answer's line, `{id, name, price}` each; anything unreadable is skipped. */
export function addonsFrom(raw: unknown): OrderAddon[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((a) => {
    if (!isRecord(a) || isMissing(a.name)) return [];
    return [{ id: toNumber(a.id), name: String(a.name), price: toNumber(a.price) }];
  });
}

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** The statuses the back end allows next, in the client's words; undefined when not sent. */
function nextStatusesOf(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter((v): v is string => typeof v === 'string').map(fromServerStatus);
}

const kFactKeys = [
  'kot_number',
  'invoice_number',
  'payment_status',
  'amount_paid',
  'amount_due',
  'next_statuses',
  'business_date',
  'received_at',
  'notes',
  'delivery_address',
  'customer_id',
] as const satisfies readonly (keyof OrderFacts)[];

/** The facts an `Order` already holds, for its detail. */
function factsOfOrder(order: Order): Omit<OrderFacts, 'guest_count'> {
  const facts: Record<string, unknown> = {};
  for (const key of kFactKeys) if (order[key] !== undefined) facts[key] = order[key];
  return facts as Omit<OrderFacts, 'guest_count'>;
}

/** What the back end states about an order beyond its lines; only the fields it sent. */
export function orderFacts(o: Raw): OrderFacts {
  const facts: OrderFacts = {};
  if (o.kot_number !== undefined)
    facts.kot_number = isMissing(o.kot_number) ? null : String(o.kot_number);
  if (o.invoice_number !== undefined) {
    facts.invoice_number = isMissing(o.invoice_number) ? null : String(o.invoice_number);
  }
  if (typeof o.payment_status === 'string') facts.payment_status = o.payment_status;
  if (o.amount_paid !== undefined) facts.amount_paid = toNumber(o.amount_paid);
  if (o.amount_due !== undefined) facts.amount_due = toNumber(o.amount_due);
  const next = nextStatusesOf(o.next_statuses);
  if (next) facts.next_statuses = next;
  const texts = [
    'business_date',
    'received_at',
    'notes',
    'delivery_address',
    'staff_name',
  ] as const;
  for (const key of texts) {
    const value = optionalText(o[key]);
    if (value !== undefined) facts[key] = value;
  }
  if (o.guest_count !== undefined && o.guest_count !== null)
    facts.guest_count = toNumber(o.guest_count);
  if (o.customer_id !== undefined)
    facts.customer_id = isMissing(o.customer_id) ? null : toNumber(o.customer_id);
  if (!isMissing(o.staff_id)) facts.staff_id = toNumber(o.staff_id);
  return facts;
}

function normalizeItem(raw: unknown): OrderItem {
  const line = isRecord(raw) ? raw : {};
  const item: OrderItem = {
    id: line.id as number,
    menu_item_id: toNumber(firstUsable(line.menu_item_id, line.item_id)),
    item_name: textOr('Dish Item', line.item_name, line.name),
    quantity: numberOr(1, line.quantity),
    unit_price: numberOr(0, line.unit_price, line.price),
    total_price: numberOr(0, line.total_price, line.total),
  };
  if (!isMissing(line.variant_id)) item.variant_id = toNumber(line.variant_id);
  if (typeof line.notes === 'string' && line.notes !== '') item.notes = line.notes;
  const addons = addonsFrom(line.addons ?? line.selected_addons);
  if (addons.length > 0) item.addons = addons;
  return item;
}

/** A server order in whatever shape, as the client's `Order`. */
export function normalizeOrder(raw: unknown): Order {
  const o: Raw = isRecord(raw) ? raw : {};
  const id = o.id as number;
  let items: OrderItem[] = [];
  if (Array.isArray(o.items)) items = o.items.map(normalizeItem);
  else if (!isMissing(o.items_json)) items = JSON.parse(String(o.items_json)) as OrderItem[];
  const status = isMissing(o.status) ? 'pending' : fromServerStatus(String(o.status));
  const order: Order = {
    ...orderFacts(o),
    id,
    business_id: numberOr(1, o.business_id),
    location_id: numberOr(1, o.location_id),
    order_number: textOr(`ORD-${id}`, o.order_number),
    customer_name: textOr('Walk-in Guest', o.customer_name),
    customer_phone: textOr('', o.customer_phone),
    order_type: textOr('dine_in', o.order_type),
    status,
    subtotal: toNumber(o.subtotal),
    tax_amount: numberOr(0, o.tax_total, o.tax_amount),
    discount_amount: numberOr(0, o.discount_total, o.discount_amount),
    total_amount: numberOr(0, o.grand_total, o.total_amount),
    items,
    created_at: textOr(new Date().toISOString(), o.created_at),
  };
  if (o.table_id !== undefined && o.table_id !== null) order.table_id = o.table_id as number;
  const tableNumber = firstUsable(o.table_number);
  if (tableNumber !== undefined) order.table_number = String(tableNumber);
  else if (!isMissing(o.table_id)) order.table_number = tableLabel(toNumber(o.table_id));
  const charge = firstUsable(o.charge_total, o.charge_amount);
  if (charge !== undefined) order.charge_amount = toNumber(charge);
  return order;
}

/**
 * The order's kitchen ticket under the number the back end issued; none before it issued one
 * (the client never numbers tickets itself).
 */
function ticketsOf(
  kotNumber: string | null | undefined,
  status: string,
  createdAt: string,
  items: readonly (Pick<OrderItem, 'item_name' | 'quantity' | 'notes' | 'addons'> & {
    variant_name?: string;
  })[],
): OrderKitchenTicket[] {
  if (!kotNumber) return [];
  return [
    {
      id: 1,
      ticket_number: kotNumber,
      station_name: 'Kitchen',
      status: status === 'completed' ? 'delivered' : 'in_prep',
      created_at: createdAt,
      items: items.map((l) => ({
        name: l.item_name,
        quantity: l.quantity,
        notes: l.notes,
        variant_name: l.variant_name,
        addons: l.addons ?? [],
      })),
    },
  ];
}

export function serverDetail(
  o: Raw,
  data: Raw,
  localInvoices?: Invoice[],
  localPayments?: Payment[],
) {
  const id = o.id as number;
  const orderType = o.order_type as string;
  const status = isMissing(o.status) ? (o.status as string) : fromServerStatus(String(o.status));
  const createdAt = o.created_at as string;
  const subtotal = toNumber(o.subtotal);
  const taxTotal = toNumber(o.tax_total);
  const grandTotal = toNumber(o.grand_total);
  const tableId = o.table_id as number | undefined;
  const items: OrderDetailItem[] = (Array.isArray(o.items) ? o.items : []).map((raw) => {
    const line: Raw = isRecord(raw) ? raw : {};
    return {
      id: line.id as number,
      order_id: line.order_id as number,
      menu_item_id: line.menu_item_id as number,
      variant_id: line.variant_id as number | undefined,
      item_name: line.item_name as string,
      variant_name: line.variant_name as string | undefined,
      notes: line.notes as string | undefined,
      quantity: numberOr(1, line.quantity),
      unit_price: toNumber(line.unit_price),
      total_price: toNumber(line.total_price),
      status: textOr('pending', line.status),
      addons: addonsFrom(line.addons),
    };
  });
  const serverInvoices = listFrom(o.invoices ?? data.invoices, 'invoices');
  const invoices: Invoice[] = localInvoices?.length
    ? localInvoices
    : serverInvoices.map((raw) => {
        const inv: Raw = isRecord(raw) ? raw : {};
        return {
          ...(inv as unknown as Invoice),
          order_id: id,
          invoice_date: textOr(createdAt, inv.invoice_date),
          subtotal: numberOr(subtotal, inv.subtotal),
          discount_amount: numberOr(0, inv.discount_amount),
          tax_amount: numberOr(taxTotal, inv.tax_amount),
          grand_total: numberOr(grandTotal, inv.grand_total),
          status: textOr('unpaid', inv.status),
          hsn_sac_code: HSN_SAC_RESTAURANT,
          created_at: textOr(createdAt, inv.created_at),
        };
      });
  const serverPayments = o.payments ?? data.payments;
  const payments: Payment[] = localPayments?.length
    ? localPayments
    : Array.isArray(serverPayments)
      ? (serverPayments as Payment[])
      : [];
  const facts = orderFacts(o);
  const detail: OrderDetail = {
    ...facts,
    id,
    business_id: numberOr(1, o.business_id),
    location_id: numberOr(1, o.location_id),
    order_number: o.order_number as string,
    channel_name: textOr(orderType === 'dine_in' ? 'POS Dine-In' : 'POS Counter', o.channel_name),
    order_type: orderType,
    table_id: tableId,
    table_number: isMissing(o.table_number)
      ? isMissing(tableId)
        ? null
        : tableLabel(toNumber(tableId))
      : String(o.table_number),
    customer_name: textOr('Walk-in Guest', o.customer_name),
    customer_phone: textOr('', o.customer_phone),
    customer_email: textOr('', o.customer_email),
    guest_count: numberOr(2, o.guest_count),
    status,
    subtotal,
    discount_total: toNumber(o.discount_total),
    tax_total: taxTotal,
    charge_total: toNumber(o.charge_total),
    grand_total: grandTotal,
    payment_status: textOr('unpaid', o.payment_status),
    created_at: createdAt,
    items,
    invoices,
    payments,
    kitchen_tickets: ticketsOf(facts.kot_number, status, createdAt, items),
    delivery: deliveryOf(orderType, o.delivery ?? data.delivery, facts.delivery_address),
  };
  return detail;
}

export function localDetail(order: Order, invoices?: Invoice[], payments?: Payment[]): OrderDetail {
  const completed = order.status === 'completed';
  const taxTotal = isMissing(order.tax_amount) ? gstOn(order.subtotal).tax : order.tax_amount;
  // Only the back end issues invoices: a local order shows the ones it was given, or none.
  const detailInvoices: Invoice[] = invoices?.length ? invoices : [];
  let detailPayments: Payment[] = payments?.length ? payments : [];
  if (!payments?.length && completed) {
    const tendered = Math.ceil(order.total_amount / 100) * 100;
    detailPayments = [
      {
        id: 1,
        order_id: order.id,
        invoice_id: 1,
        method: 'cash',
        amount: order.total_amount,
        status: 'completed',
        transaction_reference: `TXN-${order.id}`,
        cash_tendered: tendered,
        change_amount: roundMoney(tendered - order.total_amount),
        created_at: order.created_at,
      },
    ];
  }
  const detail: OrderDetail = {
    ...factsOfOrder(order),
    id: order.id,
    business_id: 1,
    location_id: 1,
    order_number: order.order_number,
    channel_name: order.order_type === 'dine_in' ? 'POS Terminal (Table)' : 'Direct Counter POS',
    order_type: order.order_type,
    table_id: order.table_id,
    table_number: order.table_number ?? null,
    customer_name: order.customer_name,
    customer_phone: order.customer_phone,
    customer_email: '',
    guest_count: order.guest_count ?? 2,
    status: order.status,
    subtotal: order.subtotal,
    discount_total: order.discount_amount,
    tax_total: taxTotal,
    charge_total: order.charge_amount ?? 0,
    grand_total: order.total_amount,
    payment_status: order.payment_status ?? (completed ? 'paid' : 'unpaid'),
    created_at: order.created_at,
    items: order.items.map((line) => ({
      ...line,
      id: line.id || 1,
      order_id: order.id,
      status: completed ? 'served' : 'cooking',
      addons: line.addons ?? [],
    })),
    invoices: detailInvoices,
    payments: detailPayments,
    kitchen_tickets: ticketsOf(order.kot_number, order.status, order.created_at, order.items),
    delivery: deliveryOf(order.order_type, undefined, order.delivery_address),
  };
  if (order.sync_status) detail.sync_status = order.sync_status;
  return detail;
}
