/** A tax invoice as the finance service lists it (amounts in rupees). */
export interface FinanceInvoice {
  id: number;
  invoice_number: string;
  order_id: number;
  customer_name: string;
  subtotal: number;
  /** Subtotal − discount + charge, as the server taxed it; absent on a demo invoice. */
  taxable_value?: number;
  cgst_amount: number;
  sgst_amount: number;
  igst_amount: number;
  total_tax: number;
  grand_total: number;
  payment_status: string;
  payment_method: string;
  created_at: string;
  /** The registered buyer's GSTIN ("" for a consumer's invoice) and the buyer's name. */
  customer_gstin: string;
  /** Two-digit state code of the place of supply. */
  place_of_supply: string;
  /** "b2b", "b2c" or a supply through an e-commerce operator. */
  supply_type: string;
}

/** A credit note the server issued on a refund (amounts in rupees). */
export interface CreditNote {
  id: number;
  credit_note_number: string;
  order_id: number;
  order_number: string;
  invoice_number: string;
  invoice_date: string;
  note_date: string;
  reason: string;
  issued_by: string;
  customer_gstin: string;
  customer_name: string;
  place_of_supply: string;
  /** The order lines taken back (`order_item_id` names the line of the order). */
  lines: { order_item_id: number; item_name: string; quantity: number; amount: number }[];
  taxable_value: number;
  cgst_amount: number;
  sgst_amount: number;
  igst_amount: number;
  total_amount: number;
  refunds: { method: string; amount: number }[];
}

export interface Expense {
  id: number;
  category_id: number;
  category_name: string;
  amount: number;
  /** "YYYY-MM-DD". */
  expense_date: string;
  notes?: string;
}

export interface ExpenseFields {
  amount: number;
  category_id?: number;
  expense_date?: string;
  notes?: string;
}

export interface ExpenseCategory {
  id: number;
  name: string;
}

export interface TaxRate {
  id: number;
  name: string;
  rate: number;
  type: string;
}

export interface TaxGroup {
  id: number;
  name: string;
  is_inclusive: boolean;
}

export interface HsnRow {
  hsn_sac_code: string;
  description: string;
  uqc: string;
  total_quantity: number;
  total_value: number;
  taxable_value: number;
  integrated_tax: number;
  central_tax: number;
  state_tax: number;
}

/** The monthly GSTR-1 summary; also the exported file, members in this order. */
export interface Gstr1Report {
  month: string;
  total_b2b_sales: number;
  total_b2c_sales: number;
  total_taxable_value: number;
  total_cgst: number;
  total_sgst: number;
  total_igst: number;
  total_cess: number;
  hsn_summary: HsnRow[];
}

export interface Ledger {
  id: number;
  business_id: number;
  code: string;
  name: string;
  type: string;
}

export interface BankAccount {
  id: number;
  business_id: number;
  bank_name: string;
  account_number: string;
  ifsc_code: string;
}

export interface DishFigure {
  menu_item_id: number;
  name: string;
  quantity: number;
  revenue: number;
}

export interface ProfitAndLoss {
  revenue: number;
  food_cost: number;
  food_cost_percent: number;
  /** Portions sold of dishes without a recipe (their food cost is not known). */
  uncosted_quantity: number;
  expenses: number;
  margin: number;
  margin_percent: number;
}

/** What the outlet's sales of a period say (rupees; revenue net of GST and refunds). */
export interface SalesInsights {
  from: string;
  to: string;
  order_count: number;
  revenue: number;
  average_order_value: number;
  revenue_by_day: { date: string; revenue: number; orders: number }[];
  /** 24 entries, hour 0 to 23 of the outlet's day. */
  orders_by_hour: { hour: number; orders: number; revenue: number }[];
  top_dishes_by_revenue: DishFigure[];
  top_dishes_by_count: DishFigure[];
  payment_mix: { method: string; amount: number; count: number }[];
  pnl: ProfitAndLoss;
}

/** A refund asked of the server: the order, why, and which lines (none: all that is left). */
export interface RefundRequest {
  orderId: number;
  reason: string;
  lines?: { order_item_id: number; quantity: number }[];
  /**
   * The note as the screen expects it (number empty): listed with the order's notes while the
   * refund waits in the outbox, until the server issues the real one.
   */
  expected: Omit<CreditNote, 'id'>;
}

export type WriteResult<T> = { ok: true; value: T } | { ok: false; error: string };
