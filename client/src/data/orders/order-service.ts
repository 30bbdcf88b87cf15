import { apiClient } from '@/core/api-client';
import { billOf, lineAmount, linesSubtotal } from '@/core/bill';
import { ScopedValue } from '@/core/data-scope';
import { formatRupees, roundMoney } from '@/core/money';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import { warn, type DataApi, type DataCache } from '../deps';
import {
  clone,
  firstUsable,
  isMissing,
  isRecord,
  lastSix,
  listAnswer,
  tableLabel,
  toNumber,
} from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
  type OutboxEntry,
  type OutboxOutcome,
} from '../outbox/outbox';
import { OutboxWriter, type RecordWrite } from '../outbox/outbox-writer';
import { terminalShiftId } from '../shifts/terminal-shift';
import type {
  Invoice,
  Order,
  OrderAdjustments,
  OrderDetail,
  OrderDetailsInput,
  OrderItem,
  OrderLineInput,
  Payment,
  PaymentInput,
  RecordPaymentResult,
} from './order-types';
import {
  HSN_SAC_RESTAURANT,
  localDetail,
  normalizeOrder,
  orderFacts,
  paymentMethodId,
  serverDetail,
  toServerStatus,
} from './order-mapping';
import { sampleOrders } from './order-samples';

export type * from './order-types';
export { normalizeOrder } from './order-mapping';

const ORDERS_KEY = 'orders_list';
const ORDERS_PATTERN = 'orders_*';
const ORDERS_TTL_SECONDS = 60;

type PaymentMeta = { payment?: Payment };

/** The message a refusal is shown with. */
export class OrderRefusedError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = 'OrderRefusedError';
  }
}

function refusal(outcome: OutboxOutcome): OrderRefusedError | null {
  return outcome.state === 'refused'
    ? new OrderRefusedError(outcome.message, outcome.status)
    : null;
}

/** The body of one line of a new order. */
function lineBody(line: OrderLineInput): Record<string, unknown> {
  const body: Record<string, unknown> = {
    menu_item_id: line.menu_item_id,
    variant_id: line.variant_id ?? null,
    quantity: line.quantity,
    unit_price: line.unit_price,
    selected_addons: (line.selected_addons ?? []).map((a) => ({
      id: a.id,
      name: a.name,
      price: a.price,
    })),
  };
  if (line.notes) body.notes = line.notes;
  return body;
}

/**
 * Orders, invoices and payments. Reads fall back to the local store; writes change the local
 * store first and then go through the outbox, which keeps them until the back end takes them.
 */
export class OrderService {
  /** The outlet's orders as last read (the samples in the demo, nothing before a read). */
  private readonly scopedOrders = new ScopedValue<Order[]>((demo) => (demo ? sampleOrders() : []));
  private readonly localInvoices = new Map<number, Invoice[]>();
  private readonly localPayments = new Map<number, Payment[]>();
  /** Sends the writes; holds the orders made here that the back end has not accepted yet. */
  private readonly writer: OutboxWriter<Order>;
  /** Resolves once orders and payments still in the outbox from earlier runs are restored. */
  readonly restored: Promise<void>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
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

  private get localOrders(): Order[] {
    return this.scopedOrders.get();
  }

  private set localOrders(orders: Order[]) {
    this.scopedOrders.set(orders);
  }

  async getOrders(status?: string, forceRefresh = false): Promise<Order[]> {
    await this.restored;
    const read = await readThrough(this.api, this.cache, {
      key: ORDERS_KEY,
      ttlSeconds: ORDERS_TTL_SECONDS,
      force: forceRefresh,
      path: '/v2/orders',
      fromCache: (cached) => anyList<Order>(cached),
      map: (data) => listAnswer(data, 'orders')?.map(normalizeOrder),
      fallback: () => this.localOrders,
      failure: 'Failed to fetch orders from API, using memory list:',
    });
    // The last list kept from the server stands in for the outlet's orders until it answers.
    if (read.source === 'server' || (read.source === 'offline' && this.localOrders.length === 0)) {
      this.localOrders = read.value;
    }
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
   * discount + charge (never below 0), CGST and SGST 2.5 % each rounded separately. A dine-in
   * order needs its table; takeaway and delivery orders sit at none. The order keeps the time
   * it was taken, however late the outbox sends it. Throws `OrderRefusedError` with the back
   * end's text when it refuses the order (an unavailable dish, a table of another outlet).
   */
  async createOrder(
    lines: readonly OrderLineInput[],
    orderType: string,
    tableId?: number | null,
    customerName?: string,
    customerPhone?: string,
    adjustments?: OrderAdjustments,
    details: OrderDetailsInput = {},
  ): Promise<Order> {
    const dineIn = orderType === 'dine_in';
    if (dineIn && (tableId === undefined || tableId === null || !(tableId > 0))) {
      throw new Error('Choose a table');
    }
    if (!dineIn) tableId = null;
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
          total_price: roundMoney(lineAmount(line)),
        };
        if (line.variant_id !== undefined && line.variant_id !== null) {
          item.variant_id = line.variant_id;
        }
        if (line.notes) item.notes = line.notes;
        if (line.selected_addons?.length) {
          item.addons = line.selected_addons.map((a) => ({
            id: a.id,
            name: a.name,
            price: a.price,
          }));
        }
        return item;
      }),
      created_at: new Date(now).toISOString(),
      sync_status: 'pending',
      payment_status: 'unpaid',
    };
    if (details.guest_count !== undefined) order.guest_count = details.guest_count;
    if (details.notes) order.notes = details.notes;
    if (orderType === 'delivery' && details.delivery_address) {
      order.delivery_address = details.delivery_address;
    }
    if (details.customer_id) order.customer_id = details.customer_id;
    if (charge > 0) order.charge_amount = charge;
    if (tableId !== undefined && tableId !== null) {
      order.table_id = tableId;
      order.table_number = tableLabel(tableId);
    }
    this.localOrders = [order, ...this.localOrders];
    await this.cache.invalidate(ORDERS_PATTERN);

    const body: Record<string, unknown> = {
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
      items: lines.map(lineBody),
    };
    if (details.guest_count !== undefined) body.guest_count = details.guest_count;
    if (details.notes) body.notes = details.notes;
    if (order.delivery_address) body.delivery_address = order.delivery_address;
    if (details.customer_id) body.customer_id = details.customer_id;
    if (details.customer_email) body.customer_email = details.customer_email;
    if (details.approval_token) body.approval_token = details.approval_token;
    const outcome = await this.writer.write({
      kind: 'create_order',
      method: 'POST',
      path: '/v2/orders',
      body,
      id: order.id,
      record: order,
      creates: true,
      label: `Order ${order.order_number} (${formatRupees(total)})`,
    });
    const refused = refusal(outcome);
    if (refused) throw refused;
    return order;
  }

  /**
   * Moves the order to a status. When the back end refuses the move (completing an unpaid
   * order) the order keeps its status and the answer carries the back end's text; a move
   * still queued in the outbox counts as made.
   */
  async updateOrderStatus(id: number, status: string): Promise<{ refused: string | null }> {
    await this.restored;
    await this.cache.invalidate(ORDERS_PATTERN);
    const order = this.findLocal(id);
    const before = order?.status;
    if (order) order.status = status;
    const outcome = await this.send({
      kind: 'status',
      method: 'PUT',
      path: '/v2/orders/{id}/status',
      body: { status: toServerStatus(status) },
      id,
      record: order,
      label: `Status of ${order?.order_number ?? `order ${id}`} → ${status}`,
    });
    if (outcome.state === 'refused') {
      if (order && before !== undefined) order.status = before;
      return { refused: outcome.message };
    }
    return { refused: null };
  }

  /**
   * Records a payment. Only the back end issues the invoice: the result is "settled" with its
   * invoice once the payments (and points redeemed) cover the total, "partly_paid" while an
   * amount is still due and "queued" while the payment waits in the outbox. Throws
   * `OrderRefusedError` with the back end's text when it refuses the payment (points beyond
   * the balance, more than the amount due).
   */
  async recordPayment(orderId: number, input: PaymentInput): Promise<RecordPaymentResult> {
    await this.restored;
    const now = Date.now();
    const payment: Payment = {
      id: now,
      order_id: orderId,
      invoice_id: 0,
      method: input.method,
      amount: input.amount,
      status: 'completed',
      transaction_reference: input.transaction_ref || `TXN-${lastSix(now)}`,
      created_at: new Date(now).toISOString(),
    };
    if (input.card_last4) payment.card_last4 = input.card_last4;
    if (input.cash_tendered !== undefined) payment.cash_tendered = input.cash_tendered;
    if (input.change_amount !== undefined) payment.change_amount = input.change_amount;

    const body: Record<string, unknown> = {
      order_id: orderId,
      payment_method_id: paymentMethodId(input.method),
      method: input.method,
      amount: input.amount,
      transaction_reference: payment.transaction_reference,
    };
    if (input.card_last4) body.card_last4 = input.card_last4;
    if (input.method === 'cash' && input.cash_tendered !== undefined) {
      body.cash_tendered = input.cash_tendered;
    }
    if ((input.loyalty_points_redeemed ?? 0) > 0) {
      body.loyalty_points_redeemed = input.loyalty_points_redeemed;
    }
    // The register the money was taken at, fixed when the payment is taken (it may wait in the
    // outbox); without one the server counts it in the outlet's only open shift.
    const shift = terminalShiftId();
    if (shift !== undefined) body.shift_id = shift;

    this.keepPayment(orderId, payment);
    const order = this.findLocal(orderId);
    const before = order?.status;
    // A payment of the whole bill shows the order completed while it waits in the outbox; the
    // back end's answer has the last word (a refusal or a balance still due undo it).
    const covered = input.amount + (input.loyalty_points_redeemed ?? 0);
    if (order && covered >= order.total_amount) order.status = 'completed';
    await this.cache.invalidate(ORDERS_PATTERN);
    const outcome = await this.send({
      kind: 'payment',
      method: 'POST',
      path: '/v2/payments',
      body,
      id: orderId,
      record: order,
      links: { order_id: this.writer.ref(orderId) },
      label: `Payment ${formatRupees(input.amount)} for ${order?.order_number ?? `order ${orderId}`}`,
      meta: { payment: clone(payment) },
    });
    const refused = refusal(outcome);
    if (refused) {
      this.dropPayment(orderId, payment.id);
      if (order && before !== undefined) order.status = before;
      throw refused;
    }
    if (outcome.state !== 'accepted') {
      return { success: true, outcome: 'queued', invoice: null, payment };
    }
    const data = isRecord(outcome.data) ? outcome.data : {};
    // Taken, but no invoice and no word on the order: a balance is still due.
    if (!isRecord(data.invoice) && !isRecord(data.order) && order && before !== undefined) {
      order.status = before;
    }
    if (isRecord(data.payment)) Object.assign(payment, serverPaymentFields(data.payment));
    const invoice = this.localInvoices.get(this.writer.resolve(orderId))?.[0] ?? null;
    const facts = isRecord(data.order) ? orderFacts(data.order) : {};
    const result: RecordPaymentResult = {
      success: true,
      outcome: isRecord(data.invoice) && invoice ? 'settled' : 'partly_paid',
      invoice: isRecord(data.invoice) ? invoice : null,
      payment,
    };
    if (facts.amount_due !== undefined) result.amount_due = facts.amount_due;
    return result;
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

  private keepPayment(orderId: number, payment: Payment): void {
    this.localPayments.set(orderId, [payment, ...(this.localPayments.get(orderId) ?? [])]);
  }

  private dropPayment(orderId: number, paymentId: number): void {
    const kept = (this.localPayments.get(orderId) ?? []).filter((p) => p.id !== paymentId);
    this.localPayments.set(orderId, kept);
  }

  /** Rebuilds the invoices and payments of payments still queued from earlier runs. */
  private restore(): void {
    for (const entry of [...this.outbox.pending, ...this.outbox.refused]) {
      const meta = (entry.meta ?? {}) as PaymentMeta;
      if (entry.kind === 'payment' && entry.ref && meta.payment) {
        this.keepPayment(this.writer.resolve(entry.ref.id), meta.payment);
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

  /**
   * A payment the back end took, now or from the outbox later: the invoice it issued (once
   * the order is paid in full) is the order's invoice, and the order takes its stated status.
   */
  private paymentAccepted(entry: OutboxEntry, data: unknown): void {
    if (entry.kind !== 'payment' || !entry.ref || !isRecord(data)) return;
    const orderId = this.writer.resolve(entry.ref.id);
    const order = this.findLocal(orderId) ?? this.findLocal(entry.ref.id);
    if (order && isRecord(data.order)) {
      Object.assign(order, orderFacts(data.order));
      if (typeof data.order.status === 'string') order.status = normalizeOrder(data.order).status;
    }
    if (!isRecord(data.invoice) || isMissing(data.invoice.invoice_number)) return;
    const invoice = invoiceFrom(data.invoice, orderId, order);
    this.localInvoices.set(orderId, [invoice, ...(this.localInvoices.get(orderId) ?? [])]);
    if (order) {
      order.invoice_number = invoice.invoice_number;
      order.payment_status = 'paid';
      if (!isRecord(data.order)) order.status = 'completed';
    }
    void this.cache.invalidate(ORDERS_PATTERN);
  }

  private moveKey<T>(map: Map<number, T[]>, from: number, to: number): void {
    const moved = map.get(from);
    if (!moved) return;
    map.delete(from);
    map.set(to, [...moved, ...(map.get(to) ?? [])]);
  }
}

/** The back end's figures of a payment it took: its id, change and card digits. */
function serverPaymentFields(raw: Record<string, unknown>): Partial<Payment> {
  const fields: Partial<Payment> = {};
  if (!isMissing(raw.id)) fields.id = toNumber(raw.id);
  if (!isMissing(raw.invoice_id)) fields.invoice_id = toNumber(raw.invoice_id);
  if (raw.change_amount !== undefined && raw.change_amount !== null) {
    fields.change_amount = toNumber(raw.change_amount);
  }
  if (raw.cash_tendered !== undefined && raw.cash_tendered !== null) {
    fields.cash_tendered = toNumber(raw.cash_tendered);
  }
  if (typeof raw.card_last4 === 'string' && raw.card_last4) fields.card_last4 = raw.card_last4;
  return fields;
}

/** The invoice the back end issued, with the order's figures where it left them out. */
function invoiceFrom(raw: Record<string, unknown>, orderId: number, order?: Order): Invoice {
  const issuedAt = typeof raw.created_at === 'string' ? raw.created_at : new Date().toISOString();
  return {
    id: toNumber(raw.id),
    order_id: orderId,
    invoice_number: String(raw.invoice_number),
    invoice_date: typeof raw.invoice_date === 'string' ? raw.invoice_date : issuedAt,
    subtotal: isMissing(raw.subtotal) ? (order?.subtotal ?? 0) : toNumber(raw.subtotal),
    discount_amount: toNumber(raw.discount_amount ?? order?.discount_amount),
    tax_amount: isMissing(raw.tax_amount) ? (order?.tax_amount ?? 0) : toNumber(raw.tax_amount),
    grand_total: isMissing(raw.grand_total)
      ? (order?.total_amount ?? 0)
      : toNumber(raw.grand_total),
    status: typeof raw.status === 'string' ? raw.status : 'paid',
    hsn_sac_code: HSN_SAC_RESTAURANT,
    created_at: issuedAt,
  };
}

export const orderService = new OrderService(
  withOutboxNudge(apiClient, sharedOutbox),
  tenantCache,
  sharedOutbox,
);
