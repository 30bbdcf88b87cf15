export interface OrderItem {
  id: number;
  menu_item_id: number;
  variant_id?: number;
  item_name: string;
  quantity: number;
  unit_price: number;
  total_price: number;
}

/** Whether a locally made order still waits for the back end ("pending") or was refused. */
export type OrderSyncStatus = 'pending' | 'refused';

export interface Order {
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
  addons: unknown[];
}

export interface OrderKitchenTicketItem {
  name: string;
  quantity: number;
  notes?: string;
  variant_name?: string;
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

export interface OrderDetail {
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
  change_amount?: number;
}

/** The fields of a POS cart line that an order is built from. */
export interface OrderLineInput {
  menu_item_id: number;
  variant_id?: number | null;
  name: string;
  variant_name?: string | null;
  unit_price: number;
  quantity: number;
  selected_addons?: readonly { price: number }[] | null;
}

/** Cart adjustments applied to a new order, in rupees: the discount and the extra charge. */
export interface OrderAdjustments {
  discount?: number;
  charge?: number;
}

export interface RecordPaymentResult {
  success: true;
  invoice: Invoice;
  payment: Payment;
}
