import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { FinanceService } from '@/data/finance/finance-service';
import { FakeApi, fail, memoryCache, ok } from '@/data/test-fakes';
import type { ChartLib } from './chart';
import { FinancePage } from './finance-page';

const figure = (label: string) => screen.getByTestId(`figure-${label}`).textContent;

/** Stands in for uPlot: records what each chart was given. */
function fakeCharts() {
  const drawn: { label: string; data: number[][] }[] = [];
  class FakePlot {
    static paths = { bars: () => () => null };
    constructor(opts: { series: { label?: string }[] }, data: number[][]) {
      drawn.push({ label: opts.series[1].label ?? '', data });
    }
    destroy() {}
  }
  return { drawn, loader: () => Promise.resolve(FakePlot as unknown as ChartLib) };
}

const insights = {
  from: '2026-12-01',
  to: '2026-12-31',
  order_count: 3,
  revenue: 1200,
  average_order_value: 400,
  revenue_by_day: [
    { date: '2026-12-01', revenue: 900, orders: 2 },
    { date: '2026-12-02', revenue: 300, orders: 1 },
  ],
  orders_by_hour: [{ hour: 13, orders: 2, revenue: 700 }],
  top_dishes_by_revenue: [{ menu_item_id: 5, name: 'Paneer Tikka', quantity: 3, revenue: 600 }],
  top_dishes_by_count: [{ menu_item_id: 5, name: 'Paneer Tikka', quantity: 3, revenue: 600 }],
  payment_mix: [{ method: 'upi', amount: 525, count: 1 }],
  pnl: {
    revenue: 1200,
    food_cost: 300,
    food_cost_percent: 25,
    uncosted_quantity: 2,
    expenses: 200,
    margin: 700,
    margin_percent: 58.33,
  },
};
const INSIGHTS = '/v2/finance/insights?from=2026-12-01&to=2026-12-31';

function liveService(api: FakeApi) {
  return new FinanceService(api, memoryCache());
}

describe('FinancePage', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('follows the page id: each tab by its id or alias, an unknown id keeps the tab', async () => {
    const api = new FakeApi().otherwise(ok([]));
    const s = liveService(api);
    const { rerender } = render(
      <FinancePage pageId="gstr1_report" service={s} today="2026-12-17" />,
    );
    await screen.findByText('India GST & GSTR-1 Period Summary', { exact: false });
    expect(screen.queryByRole('button', { name: /Add Expense Entry/ })).toBeNull();
    rerender(<FinancePage pageId="pnl" service={s} today="2026-12-17" />);
    await screen.findByText('Monthly Operational Expenses & P&L Ledger');
    expect(screen.getByRole('button', { name: /Add Expense Entry/ })).toBeTruthy();
    rerender(<FinancePage pageId="no_such_page" service={s} today="2026-12-17" />);
    expect(screen.getByText('Monthly Operational Expenses & P&L Ledger')).toBeTruthy();
    rerender(<FinancePage pageId="shifts" service={s} today="2026-12-17" />);
    expect(screen.queryByText('Monthly Operational Expenses & P&L Ledger')).toBeNull();
  });

  it('shows the server GSTR-1 figures live, a reported 0 as ₹0', async () => {
    const api = new FakeApi().on(
      'GET',
      '/v2/tax/gstr1-report?period_month=2026-08',
      ok({
        gstr1_report: {
          month: '2026-08',
          total_b2b_sales: 0,
          total_b2c_sales: 0,
          total_taxable_value: 845000,
          total_cgst: 21125.5,
          total_sgst: 0,
          hsn_summary: [],
        },
      }),
    );
    render(<FinancePage pageId="gst" service={liveService(api)} today="2026-12-17" />);
    await waitFor(() => expect(figure('Total Taxable Value')).toBe('₹8,45,000'));
    expect(figure('CGST Collected (2.5%)')).toBe('₹21,125.50');
    expect(figure('SGST Collected (2.5%)')).toBe('₹0');
    expect(figure('B2C Small Supplies')).toBe('₹0');
    expect(screen.getByText('No taxed supplies in this period.')).toBeTruthy();
  });

  it('shows no invented figures when the live server cannot give the report', async () => {
    const api = new FakeApi().otherwise(fail(500));
    render(<FinancePage pageId="gst" service={liveService(api)} today="2026-12-17" />);
    await screen.findByText('No GSTR-1 report for this period');
    expect(screen.queryByText('₹7,20,000')).toBeNull();
    expect(screen.getByRole('button', { name: /Export GST JSON/ })).toHaveProperty(
      'disabled',
      true,
    );
  });

  it('shows the sample report in the demo', async () => {
    setDemoMode(true);
    render(<FinancePage pageId="gst" service={liveService(new FakeApi())} today="2026-12-17" />);
    await waitFor(() => expect(figure('B2C Small Supplies')).toBe('₹7,20,000'));
    expect(screen.getByText('996331')).toBeTruthy();
  });

  it('logs an expense through the server, shows its refusal, and reloads the P&L', async () => {
    let stored: unknown[] = [];
    let expenses = 200;
    const api = new FakeApi()
      .on('GET', '/v2/finance/expenses', () => ok(stored))
      .on('GET', INSIGHTS, () => ok({ ...insights, pnl: { ...insights.pnl, expenses } }))
      .on('POST', '/v2/finance/expenses', (call) => {
        const body = call.body as { amount: number; category_id: number; notes: string };
        if (body.amount <= 0) return fail(400, 'amount: must be more than 0');
        stored = [
          { id: 9, ...body, category_name: 'Salaries & Wages', expense_date: '2026-12-17' },
        ];
        expenses += body.amount;
        return ok(stored[0], 201);
      })
      .otherwise(ok([]));
    render(<FinancePage pageId="expense_logs" service={liveService(api)} today="2026-12-17" />);
    await waitFor(() => expect(figure('Expenses')).toBe('₹200'));
    expect(figure('Margin')).toBe('₹700 (58.33%)');

    fireEvent.click(screen.getByRole('button', { name: /Add Expense Entry/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Save Expense Entry' }));
    expect(api.callsTo('POST')).toHaveLength(0); // nothing while the amount is empty
    fireEvent.change(screen.getByLabelText('Amount (₹)'), { target: { value: '-5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense Entry' }));
    expect((await screen.findByRole('alert')).textContent).toBe('amount: must be more than 0');

    fireEvent.change(screen.getByLabelText('Expense Category'), {
      target: { value: 'Staff Salaries & Payroll' },
    });
    fireEvent.change(screen.getByLabelText('Amount (₹)'), { target: { value: '1500' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense Entry' }));
    await screen.findByText('Salaries & Wages');
    expect(api.callsTo('POST')[1].body).toMatchObject({
      amount: 1500,
      category_id: 5,
      notes: 'Operational expense',
      expense_date: '2026-12-17',
    });
    await waitFor(() => expect(figure('Expenses')).toBe('₹1,700'));
    expect(screen.getByText('₹1500.00')).toBeTruthy();
  });

  it('draws the insight charts from the server figures', async () => {
    const charts = fakeCharts();
    const api = new FakeApi().on('GET', INSIGHTS, ok(insights));
    render(
      <FinancePage
        pageId="ai_insights"
        service={liveService(api)}
        today="2026-12-02"
        chartLoader={charts.loader}
      />,
    );
    await waitFor(() => expect(figure('Average Order Value (AOV)')).toBe('₹400'));
    expect(figure('Food Cost Percentage')).toBe('25%');
    expect(figure('Projected Monthly Revenue')).toBe('₹1,200');
    await waitFor(() => expect(charts.drawn).toHaveLength(2));
    const byDay = charts.drawn.find((c) => c.label === 'Revenue by day');
    expect(byDay?.data[1]).toEqual([900, 300]);
    const byHour = charts.drawn.find((c) => c.label === 'Orders by hour of day');
    expect(byHour?.data[1][13]).toBe(2);
    expect(screen.getByRole('img', { name: 'Revenue by day' }).dataset.drawn).toBe('true');
    expect(screen.getAllByText('Paneer Tikka')).toHaveLength(2);
    expect(screen.getByText('UPI')).toBeTruthy();
  });
});
