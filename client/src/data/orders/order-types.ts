/** An add-on chosen for a line, with its price per unit of the line. */
export interface OrderAddon {
  id: number;
  name: string;
  price: number;
}

export interface OrderItem {
  id: number;
  menu_item_id: number;
  variant_id?: number;
  item_name: string;
  quantity: number;
  /** The dish's (or variant's) price per unit, without add-ons. */
  unit_price: number;
  /** Quantity × (unit price + add-on prices). */
  total_price: number;
  /** The line's note for the kitchen ("No Onion / Garlic"). */
  notes?: string;
  addons?: OrderAddon[];
}

/** How far an order is paid, as the back end states it. */
export type PaymentStatus = 'unpaid' | 'partly_paid' | 'paid';

/** What the back end states about an order beyond its lines and amounts; absent when unknown. */
export interface OrderFacts {
  /** The kitchen ticket number the back end issued ("KOT-0042"); shown and printed verbatim. */
  kot_number?: string | null;
  /** The invoice number issued at settlement; null while unpaid. */
  invoice_number?: string | null;
  payment_status?: PaymentStatus | string;
  amount_paid?: number;
  amount_due?: number;
  /** The statuses the order may move to now (in the client's words). */
  next_statuses?: string[];
  /** "YYYY-MM-DD": the outlet's business day of the time the order was taken. */
  business_date?: string;
  /** When the back end received the order (`created_at` is when it was taken). */
  received_at?: string;
  /** The order's own note. */
  notes?: string;
  delivery_address?: string;
  guest_count?: number;
  customer_id?: number | null;
  /** The member of staff who took the order, as the server recorded them. */
  staff_id?: number;
  staff_name?: string;
}

/** Whether a locally made order still waits for the back end ("pending") or was refused. */
export type OrderSyncStatus = 'pending' | 'refused';

export interface Order extends OrderFacts {
  id: number;
  business_id: number;
  location_id: number;
  order_number: string;
  customer_name: string;
  customer_phone: string;
  order_type: string;
  table_id?: number;
  table_number?: string;
  status: string;
  subtotal: number;
  tax_amount: number;
  discount_amount: number;
  /** Service or packaging charge included in the taxable amount; absent means 0. */
  charge_amount?: number;
  total_amount: number;
  items: OrderItem[];
  created_at: string;
  /** Present while the order exists only on this device. */
  sync_status?: OrderSyncStatus;
}

export interface OrderDetailItem {
  id: number;
  order_id: number;
  menu_item_id: number;
  variant_id?: number;
  item_name: string;
  variant_name?: string;
  quantity: number;
  unit_price: number;
  total_price: number;
  status: string;
  notes?: string;
  addons: OrderAddon[];
}

export interface OrderKitchenTicketItem {
  name: string;
  quantity: number;
  notes?: string;
  variant_name?: string;
  addons?: OrderAddon[];
}

export interface OrderKitchenTicket {
  id: number;
  ticket_number: string;
  station_name: string;
  status: 'in_prep' | 'delivered';
  created_at: string;
  items: OrderKitchenTicketItem[];
}

export interface Invoice {
  id: number;
  order_id: number;
  invoice_number: string;
  invoice_date: string;
  subtotal: number;
  discount_amount: number;
  tax_amount: number;
  grand_total: number;
  status: string;
  hsn_sac_code: string;
  created_at: string;
}

export interface Payment {
  id: number;
  order_id: number;
  invoice_id: number;
  method: string;
  amount: number;
  status: string;
  transaction_reference: string;
  card_last4?: string;
  cash_tendered?: number;
  change_amount?: number;
  created_at: string;
}

export interface OrderDetail extends Omit<OrderFacts, 'guest_count'> {
  id: number;
  business_id: number;
  location_id: number;
  order_number: string;
  channel_name: string;
  order_type: string;
  table_id?: number;
  table_number: string | null;
  customer_name: string;
  customer_phone: string;
  customer_email: string;
  guest_count: number;
  status: string;
  subtotal: number;
  discount_total: number;
  tax_total: number;
  charge_total: number;
  grand_total: number;
  payment_status: string;
  created_at: string;
  items: OrderDetailItem[];
  invoices: Invoice[];
  payments: Payment[];
  kitchen_tickets: OrderKitchenTicket[];
  delivery: Record<string, unknown> | null;
  sync_status?: OrderSyncStatus;
}

export interface PaymentInput {
  method: string;
  amount: number;
  transaction_ref?: string;
  card_last4?: string;
  cash_tendered?: number;
  /** Shown until the back end answers with its own figure. */
  change_amount?: number;
  /** Loyalty points spent on this order (1 point = ₹1); they lower the amount due. */
  loyalty_points_redeemed?: number;
}

/** The fields of a POS cart line that an order is built from. */
export interface OrderLineInput {
  menu_item_id: number;
  variant_id?: number | null;
  name: string;
  variant_name?: string | null;
  unit_price: number;
  quantity: number;
  notes?: string | null;
  selected_addons?: readonly OrderAddon[] | null;
}

/** What the cashier typed about a new order beyond its lines. */
export interface OrderDetailsInput {
  guest_count?: number;
  /** The order's note. */
  notes?: string;
  delivery_address?: string;
  customer_id?: number | null;
  customer_email?: string;
  /** A manager's approval (POST /v2/auth/approve) of what the acting member may not do alone. */
  approval_token?: string;
}

/** Cart adjustments applied to a new order, in rupees: the discount and the extra charge. */
export interface OrderAdjustments {
  discount?: number;
  charge?: number;
}

/**
 * What became of a payment: "settled" when the back end issued the invoice, "partly_paid" when
 * it took the payment but an amount is still due (no invoice yet), "queued" when the back end
 * has not answered and the payment waits in the outbox (no invoice yet either).
 */
export type PaymentOutcome = 'settled' | 'partly_paid' | 'queued';

export interface RecordPaymentResult {
  success: true;
  outcome: PaymentOutcome;
  /** The invoice the back end issued; null until the payments cover the total. */
  invoice: Invoice | null;
  payment: Payment;
  /** Still to pay after this payment, when the back end said. */
  amount_due?: number;
}
