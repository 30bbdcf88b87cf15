import { roundMoney } from '@/core/money';
import {
  asList,
  asRecord as record,
  isRecord,
  numberOr,
  readFields,
  textOr,
  toNumber,
} from '../normalize';
import type {
  BankAccount,
  CreditNote,
  DishFigure,
  Expense,
  FinanceInvoice,
  Gstr1Report,
  HsnRow,
  Ledger,
  ProfitAndLoss,
  SalesInsights,
  TaxGroup,
  TaxRate,
} from './finance-types';

/** The current UTC date, "YYYY-MM-DD". */
export const utcToday = (now = Date.now()) => new Date(now).toISOString().slice(0, 10);

export function normalizeInvoice(raw: unknown, now = Date.now()): FinanceInvoice {
  const r = record(raw);
  const tax = numberOr(0, r.tax_amount);
  return {
    id: toNumber(r.id),
    invoice_number: textOr('', r.invoice_number),
    order_id: toNumber(r.order_id),
    customer_name: textOr('Guest Customer', r.customer_name),
    subtotal: toNumber(r.subtotal),
    taxable_value: numberOr(toNumber(r.subtotal), r.taxable_value),
    cgst_amount: numberOr(tax / 2, r.cgst_amount),
    sgst_amount: numberOr(tax / 2, r.sgst_amount),
    igst_amount: numberOr(0, r.igst_amount),
    total_tax: tax,
    grand_total: toNumber(r.grand_total),
    payment_status: textOr('paid', r.status),
    payment_method: textOr('upi', r.payment_method),
    created_at: textOr(new Date(now).toISOString(), r.invoice_date, r.created_at),
    customer_gstin: textOr('', r.customer_gstin),
    place_of_supply: textOr('', r.place_of_supply),
    supply_type: textOr('b2c', r.supply_type),
  };
}

/** The members of a list of objects, each read as a record. */
const listOf = (value: unknown) => asList(value).map(record);

export function normalizeCreditNote(raw: unknown): CreditNote {
  const r = record(raw);
  return {
    id: toNumber(r.id),
    credit_note_number: textOr('', r.credit_note_number),
    order_id: toNumber(r.order_id),
    order_number: textOr('', r.order_number),
    invoice_number: textOr('', r.invoice_number),
    invoice_date: textOr('', r.invoice_date),
    note_date: textOr('', r.note_date, r.created_at),
    reason: textOr('', r.reason),
    issued_by: textOr('', r.issued_by),
    customer_gstin: textOr('', r.customer_gstin),
    customer_name: textOr('', r.customer_name),
    place_of_supply: textOr('', r.place_of_supply),
    lines: listOf(r.lines).map((l) => ({
      order_item_id: toNumber(l.order_item_id),
      item_name: textOr('', l.item_name),
      quantity: toNumber(l.quantity),
      amount: toNumber(l.amount),
    })),
    taxable_value: toNumber(r.taxable_value),
    cgst_amount: toNumber(r.cgst_amount),
    sgst_amount: toNumber(r.sgst_amount),
    igst_amount: toNumber(r.igst_amount),
    total_amount: toNumber(r.total_amount),
    refunds: listOf(r.refunds).map((p) => ({
      method: textOr('', p.method),
      amount: toNumber(p.amount),
    })),
  };
}

/** The invoice the service lists after generating one: from the answer, else from defaults. */
export function generatedInvoice(
  orderId: number,
  method: string,
  data: unknown,
  now = Date.now(),
): FinanceInvoice {
  const r = record(data);
  const g = r.grand_total;
  const hasTotal = g !== undefined && g !== null && g !== '';
  const grand = hasTotal ? toNumber(g) : 525;
  return {
    id: numberOr(now, r.invoice_id),
    invoice_number: textOr(`INV/2026/${orderId}`, r.invoice_number),
    order_id: orderId,
    customer_name: 'Customer',
    subtotal: hasTotal ? grand / 1.05 : 500,
    cgst_amount: hasTotal ? roundMoney(grand * 0.025) : 12.5,
    sgst_amount: hasTotal ? roundMoney(grand * 0.025) : 12.5,
    igst_amount: 0,
    total_tax: hasTotal ? roundMoney(grand * 0.05) : 25,
    grand_total: grand,
    payment_status: 'paid',
    payment_method: method,
    created_at: new Date(now).toISOString(),
    customer_gstin: textOr('', r.customer_gstin),
    place_of_supply: textOr('', r.place_of_supply),
    supply_type: textOr('b2c', r.supply_type),
  };
}

export function normalizeExpense(raw: unknown, now = Date.now()): Expense {
  const r = record(raw);
  const expense: Expense = {
    id: toNumber(r.id),
    category_id: numberOr(1, r.category_id),
    category_name: textOr('General Expense', r.category_name),
    amount: numberOr(0, r.amount),
    expense_date: textOr(utcToday(now), r.expense_date),
  };
  if (typeof r.notes === 'string' && r.notes) expense.notes = r.notes;
  return expense;
}

/** The answer's rates and groups; each list replaces the built-in one only when non-empty. */
export function taxTables(
  data: unknown,
  builtIn: { rates: TaxRate[]; groups: TaxGroup[] },
): { rates: TaxRate[]; groups: TaxGroup[] } {
  const r = record(data);
  const rates = (Array.isArray(r.tax_rates) ? r.tax_rates : []).map((raw) => {
    const t = record(raw);
    return {
      id: toNumber(t.id),
      name: textOr('', t.name),
      rate: numberOr(0, t.rate),
      type: textOr('gst', t.type),
    };
  });
  const groups = (Array.isArray(r.tax_groups) ? r.tax_groups : []).map((raw) => {
    const t = record(raw);
    return {
      id: toNumber(t.id),
      name: textOr('', t.name),
      is_inclusive:
        typeof t.is_inclusive === 'number' ? t.is_inclusive !== 0 : t.is_inclusive === true,
    };
  });
  return {
    rates: rates.length ? rates : builtIn.rates,
    groups: groups.length ? groups : builtIn.groups,
  };
}

function hsnRow(raw: unknown): HsnRow {
  const { hsn_sac_code, description, uqc, ...figures } = readFields(
    raw,
    [
      'total_quantity',
      'total_value',
      'taxable_value',
      'integrated_tax',
      'central_tax',
      'state_tax',
    ] as const,
    ['hsn_sac_code', 'description', 'uqc'] as const,
  );
  return { hsn_sac_code, description, uqc, ...figures };
}

/** The summary's figures, in the order the exported file lists them. */
const GSTR1_TOTALS = [
  'total_b2b_sales',
  'total_b2c_sales',
  'total_taxable_value',
  'total_cgst',
  'total_sgst',
  'total_igst',
  'total_cess',
] as const;

/**
 * The server's GSTR-1 summary for `period`: the answer's `gstr1_report`, else its `summary`,
 * else the answer itself. Every figure is the server's: a 0 (or a missing figure) stays 0, and a
 * month without supplies has no HSN rows. Undefined when the answer is no object at all.
 */
export function gstr1FromAnswer(data: unknown, period: string): Gstr1Report | undefined {
  if (!isRecord(data)) return undefined;
  const r = isRecord(data.gstr1_report)
    ? data.gstr1_report
    : isRecord(data.summary)
      ? data.summary
      : data;
  return {
    month: textOr(period, r.month),
    ...readFields(r, GSTR1_TOTALS, []),
    hsn_summary: Array.isArray(r.hsn_summary) ? r.hsn_summary.map(hsnRow) : [],
  };
}

/** The exported summary file: the report as JSON indented by two spaces, members in order. */
export function gstr1File(report: Gstr1Report): string {
  const ordered: Gstr1Report = {
    month: report.month,
    total_b2b_sales: report.total_b2b_sales,
    total_b2c_sales: report.total_b2c_sales,
    total_taxable_value: report.total_taxable_value,
    total_cgst: report.total_cgst,
    total_sgst: report.total_sgst,
    total_igst: report.total_igst,
    total_cess: report.total_cess,
    hsn_summary: report.hsn_summary,
  };
  return JSON.stringify(ordered, null, 2);
}

export function normalizeLedger(raw: unknown): Ledger {
  return readFields(raw, ['id', 'business_id'], ['code', 'name', 'type']);
}

export function normalizeBankAccount(raw: unknown): BankAccount {
  const r = record(raw);
  return {
    ...readFields(r, ['id', 'business_id'], ['bank_name', 'account_number']),
    ifsc_code: textOr('', r.ifsc_code, r.ifsc),
  };
}

/**
 * Margin and the shares of revenue, all from the three figures: margin = revenue − food cost −
 * expenses; each percentage to two decimals, 0 without revenue.
 */
export function profitAndLoss(
  revenue: number,
  foodCost: number,
  expenses: number,
): Pick<ProfitAndLoss, 'margin' | 'margin_percent' | 'food_cost_percent'> {
  const margin = roundMoney(revenue - foodCost - expenses);
  const share = (x: number) => (revenue > 0 ? roundMoney((x / revenue) * 100) : 0);
  return { margin, margin_percent: share(margin), food_cost_percent: share(foodCost) };
}

/**
 * The month's revenue if the days still to come sell like the average day so far: revenue of
 * the days through `today` ÷ those days × the days of the month. The period's revenue when it
 * lies wholly before today; 0 when it has not started.
 */
export function projectedRevenue(days: SalesInsights['revenue_by_day'], today: string): number {
  const past = days.filter((d) => d.date <= today);
  if (past.length === 0) return 0;
  const sum = past.reduce((s, d) => s + d.revenue, 0);
  return roundMoney((sum / past.length) * days.length);
}

function dish(raw: unknown): DishFigure {
  const { menu_item_id, name, ...figures } = readFields(
    raw,
    ['menu_item_id', 'quantity', 'revenue'],
    ['name'],
  );
  return { menu_item_id, name, ...figures };
}

/** The insights answer; undefined when it is no object. */
export function normalizeInsights(data: unknown): SalesInsights | undefined {
  if (!isRecord(data)) return undefined;
  const byHour = new Map(
    asList(data.orders_by_hour).map((raw) => {
      const h = record(raw);
      return [toNumber(h.hour), { orders: toNumber(h.orders), revenue: toNumber(h.revenue) }];
    }),
  );
  const list = (member: string) => asList(data[member]);
  return {
    from: textOr('', data.from),
    to: textOr('', data.to),
    order_count: toNumber(data.order_count),
    revenue: toNumber(data.revenue),
    average_order_value: toNumber(data.average_order_value),
    revenue_by_day: list('revenue_by_day').map((raw) => {
      const { date, ...figures } = readFields(raw, ['revenue', 'orders'], ['date']);
      return { date, ...figures };
    }),
    orders_by_hour: Array.from({ length: 24 }, (_, hour) => ({
      hour,
      ...(byHour.get(hour) ?? { orders: 0, revenue: 0 }),
    })),
    top_dishes_by_revenue: list('top_dishes_by_revenue').map(dish),
    top_dishes_by_count: list('top_dishes_by_count').map(dish),
    payment_mix: list('payment_mix').map((raw) => {
      const { method, ...figures } = readFields(raw, ['amount', 'count'], ['method']);
      return { method, ...figures };
    }),
    pnl: readFields(
      data.pnl,
      [
        'revenue',
        'food_cost',
        'food_cost_percent',
        'uncosted_quantity',
        'expenses',
        'margin',
        'margin_percent',
      ],
      [],
    ),
  };
}

/** The first and last day of a month written "YYYY-MM". */
export function monthRange(month: string): { from: string; to: string } {
  const [y, m] = month.split('-').map(Number);
  const last = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return { from: `${month}-01`, to: `${month}-${String(last).padStart(2, '0')}` };
}
