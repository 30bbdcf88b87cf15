import { profitAndLoss } from './finance-mapping';
import type { Expense, Gstr1Report, SalesInsights, TaxGroup, TaxRate } from './finance-types';

export const SAMPLE_GSTR1_FIGURES = {
  total_b2b_sales: 125000,
  total_b2c_sales: 720000,
  total_taxable_value: 845000,
  total_cgst: 21125,
  total_sgst: 21125,
} as const;

export function sampleGstr1Report(month: string): Gstr1Report {
  return {
    month,
    ...SAMPLE_GSTR1_FIGURES,
    total_igst: 0,
    total_cess: 0,
    hsn_summary: [
      {
        hsn_sac_code: '996331',
        description: 'Restaurant & Catering Services',
        uqc: 'OTH',
        total_quantity: 1420,
        total_value: 887250,
        taxable_value: 845000,
        integrated_tax: 0,
        central_tax: 21125,
        state_tax: 21125,
      },
    ],
  };
}

export const builtInTaxRates = (): TaxRate[] => [
  { id: 1, name: 'CGST 2.5%', rate: 2.5, type: 'cgst' },
  { id: 2, name: 'SGST 2.5%', rate: 2.5, type: 'sgst' },
  { id: 3, name: 'IGST 5%', rate: 5, type: 'igst' },
];

export const builtInTaxGroups = (): TaxGroup[] => [
  { id: 1, name: 'GST 5% (Restaurant Services)', is_inclusive: false },
  { id: 2, name: 'GST 18% (Alcohol & Bar)', is_inclusive: true },
  { id: 3, name: 'Exempted / Zero GST', is_inclusive: false },
];

export const sampleExpenses = (): Expense[] => [
  {
    id: 1,
    category_id: 1,
    category_name: 'Raw Material & Ingredients',
    amount: 14500,
    expense_date: '2026-08-12',
    notes: 'Weekly vegetable and dairy supply',
  },
  {
    id: 2,
    category_id: 2,
    category_name: 'Utilities (Electricity & Gas)',
    amount: 8200,
    expense_date: '2026-08-10',
    notes: 'Commercial LPG cylinders',
  },
  {
    id: 3,
    category_id: 3,
    category_name: 'Packaging & Disposables',
    amount: 3400,
    expense_date: '2026-08-11',
    notes: 'Takeaway containers and bags',
  },
];

/** The demo's sales of a month: a fixed shape over the month's days, nothing from a server. */
export function sampleInsights(from: string, to: string, expenses: number): SalesInsights {
  const days: SalesInsights['revenue_by_day'] = [];
  for (let d = new Date(`${from}T00:00:00Z`), i = 0; d.toISOString().slice(0, 10) <= to; i++) {
    const orders = 38 + ((i * 7) % 13);
    days.push({ date: d.toISOString().slice(0, 10), revenue: orders * 640, orders });
    d = new Date(d.getTime() + 86_400_000);
  }
  const revenue = days.reduce((s, d) => s + d.revenue, 0);
  const orderCount = days.reduce((s, d) => s + d.orders, 0);
  const shape = [0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 9, 12, 8, 4, 3, 4, 7, 11, 13, 10, 6, 2];
  const weight = shape.reduce((s, w) => s + w, 0);
  const foodCost = Math.round(revenue * 0.286);
  return {
    from,
    to,
    order_count: orderCount,
    revenue,
    average_order_value: orderCount ? Math.round((revenue / orderCount) * 100) / 100 : 0,
    revenue_by_day: days,
    orders_by_hour: shape.map((w, hour) => ({
      hour,
      orders: Math.round((orderCount * w) / weight),
      revenue: Math.round((revenue * w) / weight),
    })),
    top_dishes_by_revenue: [
      { menu_item_id: 1, name: 'Butter Chicken', quantity: 310, revenue: 139500 },
      { menu_item_id: 2, name: 'Paneer Tikka', quantity: 280, revenue: 89600 },
      { menu_item_id: 3, name: 'Garlic Naan', quantity: 720, revenue: 43200 },
    ],
    top_dishes_by_count: [
      { menu_item_id: 3, name: 'Garlic Naan', quantity: 720, revenue: 43200 },
      { menu_item_id: 1, name: 'Butter Chicken', quantity: 310, revenue: 139500 },
      { menu_item_id: 2, name: 'Paneer Tikka', quantity: 280, revenue: 89600 },
    ],
    payment_mix: [
      { method: 'upi', amount: Math.round(revenue * 0.55), count: Math.round(orderCount * 0.55) },
      { method: 'card', amount: Math.round(revenue * 0.3), count: Math.round(orderCount * 0.3) },
      { method: 'cash', amount: Math.round(revenue * 0.15), count: Math.round(orderCount * 0.15) },
    ],
    pnl: {
      revenue,
      food_cost: foodCost,
      uncosted_quantity: 0,
      expenses,
      ...profitAndLoss(revenue, foodCost, expenses),
    },
  };
}
