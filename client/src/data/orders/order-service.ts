import { apiClient } from '@/core/api-client';
import { billOf, gstOn, linesSubtotal } from '@/core/bill';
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
} from '../outbox/outbox';
import { OutboxWriter, type RecordWrite } from '../outbox/outbox-writer';
import type {
  Invoice,
  Order,
  OrderAdjustments,
  OrderDetail,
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

type PaymentMeta = { invoice?: Invoice; payment?: Payment };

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
  tenantCache,
  sharedOutbox,
);
