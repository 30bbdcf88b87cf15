import { apiClient } from '@/core/api-client';
import { billOf, gstOn, linesSubtotal } from '@/core/bill';
import { cacheService } from '@/core/cache-service';
import { formatRupees, roundMoney } from '@/core/money';
import { nonEmptyList, readThrough } from '@/core/read-through';
import { warn, type DataApi, type DataCache } from './deps';
import {
  clone,
  firstUsable,
  isMissing,
  isRecord,
  lastSix,
  listFrom,
  numberOr,
  tableLabel,
  textOr,
  toNumber,
  type Raw,
} from './normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
  type OutboxEntry,
} from './outbox';
import { OutboxWriter, type RecordWrite } from './outbox-writer';
import type {
  Invoice,
  Order,
  OrderAdjustments,
  OrderDetail,
  OrderDetailItem,
  OrderItem,
  OrderLineInput,
  Payment,
  PaymentInput,
  RecordPaymentResult,
} from './order-types';
import { sampleOrders } from './sample-orders';

export type * from './order-types';

const ORDERS_KEY = 'orders_list';
const ORDERS_PATTERN = 'orders_*';
const ORDERS_TTL_SECONDS = 60;
const HSN_SAC_RESTAURANT = '996331';
const DEFAULT_DELIVERY_ADDRESS = '124 Park View Lane, Downtown';

/** Client status → the back end's word for it. */
function toServerStatus(status: string): string {
  if (status === 'cooking') return 'preparing';
  if (status === 'pending') return 'placed';
  return status;
}

/** The back end's word → the client's ("preparing" is "cooking", "placed" is "pending"). */
function fromServerStatus(status: string): string {
  if (status === 'preparing') return 'cooking';
  if (status === 'placed') return 'pending';
  return status;
}

/** 1 cash, 2 UPI, 3 anything else (card). */
function paymentMethodId(method: string): number {
  if (method === 'cash') return 1;
  if (method === 'upi') return 2;
  return 3;
}

function deliveryOf(orderType: string, given: unknown): Record<string, unknown> | null {
  if (isRecord(given)) return given;
  return orderType === 'delivery' ? { delivery_address: DEFAULT_DELIVERY_ADDRESS } : null;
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

function serverDetail(o: Raw, data: Raw, localInvoices?: Invoice[], localPayments?: Payment[]) {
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
      addons: Array.isArray(line.addons) ? line.addons : [],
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
  const detail: OrderDetail = {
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
    kitchen_tickets: [
      {
        id: 1,
        ticket_number: `KOT-${id}`,
        station_name: 'Hot Kitchen & Bakery',
        status: status === 'completed' ? 'delivered' : 'in_prep',
        created_at: createdAt,
        items: items.map((l) => ({
          name: l.item_name,
          quantity: l.quantity,
          notes: l.notes,
          variant_name: l.variant_name,
        })),
      },
    ],
    delivery: deliveryOf(orderType, o.delivery ?? data.delivery),
  };
  return detail;
}

function localDetail(order: Order, invoices?: Invoice[], payments?: Payment[]): OrderDetail {
  const completed = order.status === 'completed';
  const taxTotal = isMissing(order.tax_amount) ? gstOn(order.subtotal).tax : order.tax_amount;
  const digits = order.order_number.replace(/\D/g, '');
  const detailInvoices: Invoice[] = invoices?.length
    ? invoices
    : [
        {
          id: 1,
          order_id: order.id,
          invoice_number: `INV-${digits || order.id}`,
          invoice_date: order.created_at,
          subtotal: order.subtotal,
          discount_amount: order.discount_amount,
          tax_amount: taxTotal,
          grand_total: order.total_amount,
          status: completed ? 'paid' : 'unpaid',
          hsn_sac_code: HSN_SAC_RESTAURANT,
          created_at: order.created_at,
        },
      ];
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
  const ticketStatus = completed ? 'delivered' : 'in_prep';
  const detail: OrderDetail = {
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
    guest_count: 2,
    status: order.status,
    subtotal: order.subtotal,
    discount_total: order.discount_amount,
    tax_total: taxTotal,
    charge_total: order.charge_amount ?? 0,
    grand_total: order.total_amount,
    payment_status: completed ? 'paid' : 'unpaid',
    created_at: order.created_at,
    items: order.items.map((line) => ({
      ...line,
      id: line.id || 1,
      order_id: order.id,
      status: completed ? 'served' : 'cooking',
      addons: [],
    })),
    invoices: detailInvoices,
    payments: detailPayments,
    kitchen_tickets: [
      {
        id: 1,
        ticket_number: `KOT-${String(order.id).slice(-4)}`,
        station_name: 'Main Hot Kitchen',
        status: ticketStatus,
        created_at: order.created_at,
        items: order.items.map((l) => ({ name: l.item_name, quantity: l.quantity })),
      },
    ],
    delivery: deliveryOf(order.order_type, undefined),
  };
  if (order.sync_status) detail.sync_status = order.sync_status;
  return detail;
}

type PaymentMeta = { invoice?: Invoice; payment?: Payment };

/**
 * Orders, invoices and payments. Reads fall back to the local store; writes change the local
 * store first and then go through the outbox, which keeps them until the back end takes them.
 */
export class OrderService {
  private localOrders: Order[] = sampleOrders();
  private readonly localInvoices = new Map<number, Invoice[]>();
  private readonly localPayments = new Map<number, Payment[]>();
  /** Sends the writes; holds the orders made here that the back end has not accepted yet. */
  private readonly writer: OutboxWriter<Order>;
  /** Resolves once orders and payments still in the outbox from earlier runs are restored. */
  readonly restored: Promise<void>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = cacheService,
    private readonly outbox: Outbox = memoryOutbox(api),
  ) {
    this.writer = new OutboxWriter<Order>(outbox, 'order', {
      accepted: (order, localId, data) => this.accepted(order, localId, data),
      refused: (order) => (order.sync_status = 'refused'),
    });
    outbox.onAccepted((entry, data) => this.paymentAccepted(entry, data));
    this.restored = this.writer.restored.then(() => this.restore());
    void this.restored.then(() => outbox.flush());
  }

  async getOrders(status?: string, forceRefresh = false): Promise<Order[]> {
    await this.restored;
    const read = await readThrough(this.api, this.cache, {
      key: ORDERS_KEY,
      ttlSeconds: ORDERS_TTL_SECONDS,
      force: forceRefresh,
      path: '/v2/orders',
      fromCache: (cached) => nonEmptyList<Order>(cached),
      map: (data) => nonEmptyList<unknown>(listFrom(data, 'orders'))?.map(normalizeOrder),
      fallback: () => this.localOrders,
      failure: 'Failed to fetch orders from API, using memory list:',
    });
    if (read.source === 'server') this.localOrders = read.value;
    const all = this.writer.withUnsynced(read.value, 'front');
    if (!status || status === 'all') return all;
    if (status === 'pending')
      return all.filter((o) => o.status === 'pending' || o.status === 'placed');
    return all.filter((o) => o.status === status);
  }

  async getOrderById(id: number): Promise<OrderDetail | null> {
    await this.restored;
    const serverId = this.writer.resolve(id);
    try {
      const result = await this.api.get(`/v2/orders/${serverId}`);
      if (result.success && isRecord(result.data) && isRecord(result.data.order)) {
        const detail = serverDetail(
          result.data.order,
          result.data,
          this.localInvoices.get(serverId),
          this.localPayments.get(serverId),
        );
        return detail;
      }
    } catch (error) {
      warn(`Failed to fetch order details for ID ${id}:`, error);
    }
    const order = this.findLocal(serverId) ?? this.findLocal(id);
    if (!order) return null;
    return localDetail(order, this.localInvoices.get(order.id), this.localPayments.get(order.id));
  }

  /**
   * Places an order from cart lines. Tax and total follow the cart's bill: taxable = subtotal −
   * discount + charge (never below 0), CGST and SGST 2.5 % each rounded separately.
   */
  async createOrder(
    lines: readonly OrderLineInput[],
    orderType: string,
    tableId?: number | null,
    customerName?: string,
    customerPhone?: string,
    adjustments?: OrderAdjustments,
  ): Promise<Order> {
    await this.restored;
    const subtotal = linesSubtotal(lines);
    const discount = roundMoney(Math.max(0, toNumber(adjustments?.discount)));
    const charge = roundMoney(Math.max(0, toNumber(adjustments?.charge)));
    const { tax, total } = billOf(subtotal, discount, charge);
    // Ids come from the clock, but two orders placed within one millisecond must not merge.
    const now = this.writer.localId();
    const order: Order = {
      id: now,
      business_id: 1,
      location_id: 1,
      order_number: `ORD-${lastSix(now)}`,
      customer_name: customerName || 'Walk-in Guest',
      customer_phone: customerPhone || '',
      order_type: orderType,
      status: 'pending',
      subtotal,
      tax_amount: tax,
      discount_amount: discount,
      total_amount: total,
      items: lines.map((line, index) => {
        const item: OrderItem = {
          id: index + 1,
          menu_item_id: line.menu_item_id,
          item_name: line.variant_name ? `${line.name} (${line.variant_name})` : line.name,
          quantity: line.quantity,
          unit_price: line.unit_price,
          total_price: line.unit_price * line.quantity,
        };
        if (line.variant_id !== undefined && line.variant_id !== null) {
          item.variant_id = line.variant_id;
        }
        return item;
      }),
      created_at: new Date(now).toISOString(),
      sync_status: 'pending',
    };
    if (charge > 0) order.charge_amount = charge;
    if (tableId !== undefined && tableId !== null) {
      order.table_id = tableId;
      order.table_number = tableLabel(tableId);
    }
    this.localOrders = [order, ...this.localOrders];
    await this.cache.invalidate(ORDERS_PATTERN);

    await this.writer.write({
      kind: 'create_order',
      method: 'POST',
      path: '/v2/orders',
      body: {
        customer_name: order.customer_name,
        customer_phone: order.customer_phone,
        order_type: orderType,
        table_id: order.table_id ?? null,
        subtotal,
        discount_amount: discount,
        charge_amount: charge,
        tax_amount: tax,
        total_amount: total,
        created_at: order.created_at,
        items: lines.map((line) => ({
          menu_item_id: line.menu_item_id,
          variant_id: line.variant_id ?? null,
          quantity: line.quantity,
          unit_price: line.unit_price,
        })),
      },
      id: order.id,
      record: order,
      creates: true,
      label: `Order ${order.order_number} (${formatRupees(total)})`,
    });
    return order;
  }

  async updateOrderStatus(id: number, status: string): Promise<void> {
    await this.restored;
    await this.cache.invalidate(ORDERS_PATTERN);
    const order = this.findLocal(id);
    if (order) order.status = status;
    await this.send({
      kind: 'status',
      method: 'PUT',
      path: '/v2/orders/{id}/status',
      body: { status: toServerStatus(status) },
      id,
      record: order,
      label: `Status of ${order?.order_number ?? `order ${id}`} → ${status}`,
    });
  }

  async recordPayment(orderId: number, input: PaymentInput): Promise<RecordPaymentResult> {
    const detail = await this.getOrderById(orderId);
    const now = Date.now();
    const iso = new Date(now).toISOString();
    const subtotal = detail && !isMissing(detail.subtotal) ? detail.subtotal : input.amount;
    const invoice: Invoice = {
      id: now,
      order_id: orderId,
      invoice_number: `INV-${lastSix(now)}`,
      invoice_date: iso,
      subtotal,
      discount_amount: detail?.discount_total || 0,
      tax_amount: detail?.tax_total || gstOn(subtotal).tax,
      grand_total: input.amount,
      status: 'paid',
      hsn_sac_code: HSN_SAC_RESTAURANT,
      created_at: iso,
    };
    const payment: Payment = {
      id: now,
      order_id: orderId,
      invoice_id: invoice.id,
      method: input.method,
      amount: input.amount,
      status: 'completed',
      transaction_reference: input.transaction_ref || `TXN-${lastSix(now)}`,
      created_at: iso,
    };
    if (input.card_last4 !== undefined) payment.card_last4 = input.card_last4;
    if (input.cash_tendered !== undefined) payment.cash_tendered = input.cash_tendered;
    if (input.change_amount !== undefined) payment.change_amount = input.change_amount;

    this.keepPayment(orderId, invoice, payment);
    const order = this.findLocal(orderId);
    if (order) order.status = 'completed';
    await this.cache.invalidate(ORDERS_PATTERN);

    await this.send({
      kind: 'payment',
      method: 'POST',
      path: '/v2/payments',
      body: {
        order_id: orderId,
        payment_method_id: paymentMethodId(input.method),
        amount: input.amount,
        transaction_reference: payment.transaction_reference,
      },
      id: orderId,
      record: order,
      links: { order_id: this.writer.ref(orderId) },
      label: `Payment ${formatRupees(input.amount)} for ${order?.order_number ?? `order ${orderId}`}`,
      meta: { invoice: clone(invoice), payment: clone(payment) },
    });
    return { success: true, invoice, payment };
  }

  /** True only when the back end has taken the cancellation; the local order is cancelled anyway. */
  async cancelOrder(id: number, reason: string): Promise<boolean> {
    await this.restored;
    await this.cache.invalidate(ORDERS_PATTERN);
    const order = this.findLocal(id);
    if (order) order.status = 'cancelled';
    const outcome = await this.send({
      kind: 'cancel',
      method: 'POST',
      path: '/v2/orders/{id}/cancel',
      body: { reason },
      id,
      record: order,
      label: `Cancel ${order?.order_number ?? `order ${id}`}`,
    });
    return outcome.state === 'accepted';
  }

  async generateInvoice(orderId: number): Promise<Invoice> {
    const detail = await this.getOrderById(orderId);
    const now = Date.now();
    const iso = new Date(now).toISOString();
    const invoice: Invoice = {
      id: now,
      order_id: orderId,
      invoice_number: `INV-${lastSix(now)}`,
      invoice_date: iso,
      subtotal: detail?.subtotal || 0,
      discount_amount: detail?.discount_total || 0,
      tax_amount: detail?.tax_total || 0,
      grand_total: detail?.grand_total || 0,
      status: detail?.payment_status === 'paid' ? 'paid' : 'unpaid',
      hsn_sac_code: HSN_SAC_RESTAURANT,
      created_at: iso,
    };
    this.localInvoices.set(orderId, [invoice, ...(this.localInvoices.get(orderId) ?? [])]);
    return invoice;
  }

  async splitBill(orderId: number, splitType: string, splits: unknown[]): Promise<void> {
    await this.restored;
    await this.cache.invalidate(ORDERS_PATTERN);
    await this.send({
      kind: 'split_bill',
      method: 'POST',
      path: '/v2/orders/{id}/split-bill',
      body: { split_type: splitType, splits },
      id: orderId,
      label: `Split bill of order ${orderId}`,
    });
  }

  private send(write: RecordWrite<Order>) {
    return this.writer.write(write);
  }

  private findLocal(id: number): Order | undefined {
    return (
      this.localOrders.find((o) => o.id === id) ?? this.writer.records().find((o) => o.id === id)
    );
  }

  private keepPayment(orderId: number, invoice: Invoice, payment: Payment): void {
    this.localInvoices.set(orderId, [invoice, ...(this.localInvoices.get(orderId) ?? [])]);
    this.localPayments.set(orderId, [payment, ...(this.localPayments.get(orderId) ?? [])]);
  }

  /** Rebuilds the invoices and payments of payments still queued from earlier runs. */
  private restore(): void {
    for (const entry of [...this.outbox.pending, ...this.outbox.refused]) {
      const meta = (entry.meta ?? {}) as PaymentMeta;
      if (entry.kind === 'payment' && entry.ref && meta.invoice && meta.payment) {
        this.keepPayment(this.writer.resolve(entry.ref.id), meta.invoice, meta.payment);
      }
    }
  }

  private accepted(order: Order, localId: number, data: unknown): void {
    delete order.sync_status;
    if (order.id !== localId) {
      this.moveKey(this.localInvoices, localId, order.id);
      this.moveKey(this.localPayments, localId, order.id);
    }
    const issued = isRecord(data) ? firstUsable(data.order_number) : undefined;
    if (issued !== undefined) order.order_number = String(issued);
    void this.cache.invalidate(ORDERS_PATTERN);
  }

  /** The invoice the back end issued for a payment gives the local invoice its number. */
  private paymentAccepted(entry: OutboxEntry, data: unknown): void {
    if (entry.kind !== 'payment' || !isRecord(data) || !isRecord(data.invoice)) return;
    const issued = firstUsable(data.invoice.invoice_number);
    const localId = (entry.meta as PaymentMeta | undefined)?.invoice?.id;
    if (issued === undefined || localId === undefined) return;
    for (const invoices of this.localInvoices.values()) {
      for (const invoice of invoices) {
        if (invoice.id === localId) invoice.invoice_number = String(issued);
      }
    }
  }

  private moveKey<T>(map: Map<number, T[]>, from: number, to: number): void {
    const moved = map.get(from);
    if (!moved) return;
    map.delete(from);
    map.set(to, [...moved, ...(map.get(to) ?? [])]);
  }
}

export const orderService = new OrderService(
  withOutboxNudge(apiClient, sharedOutbox),
  cacheService,
  sharedOutbox,
);
