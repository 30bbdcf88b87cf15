// Finance in the built client in Chromium against the real back end: a dish sold and settled at
// the terminal shows on the GSTR-1 tab exactly as the server reports it, both exports download
// as the server writes them, an expense moves the P&L, and the insight charts are drawn.
import { readFile } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { openPage as openModulePage } from './support/navigate';
import { startStack, type Stack } from './support/stack';
import { amountOf, expectGstr1Tab, sellInCash } from './support/till';

type Summary = Record<string, unknown> & {
  total_taxable_value: number;
  total_cgst: number;
  total_sgst: number;
  total_b2c_sales: number;
};
type Pnl = { revenue: number; food_cost: number; expenses: number; margin: number };
type Insights = { average_order_value: number; order_count: number; pnl: Pnl };

/** The outlet's date in India, "YYYY-MM-DD". */
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);

describe('finance against the real back end', () => {
  let stack: Stack;
  let page: Page;
  const month = istToday().slice(0, 7);

  const get = async <T>(path: string): Promise<T> => {
    const { data } = await stack.backEnd.request('GET', path, undefined, stack.session);
    return data as T;
  };
  const figure = (label: string) => page.getByTestId(`figure-${label}`);
  const openPage = (label: string) => openModulePage(page, 'finance_ai', label);
  const download = async (button: string) => {
    const [file] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: button }).click(),
    ]);
    return { name: file.suggestedFilename(), text: await readFile((await file.path())!, 'utf8') };
  };

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    page = await openSignedIn(stack, { acceptDownloads: true });
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('sells and settles a dish at the terminal', async () => {
    await sellInCash(page, 'Belgian Molten Chocolate Lava Cake');
    for (let i = 0; i < 100 && (await get<unknown[]>('/v2/invoices')).length === 0; i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect((await get<unknown[]>('/v2/invoices')).length).toBe(1);
  });

  it('shows the GSTR-1 figures of the server to the paisa and downloads both files', async () => {
    const report = (
      await get<{ gstr1_report: Summary }>(`/v2/tax/gstr1-report?period_month=${month}`)
    ).gstr1_report;
    expect(report.total_taxable_value).toBeGreaterThan(0);
    await expectGstr1Tab(page, month, report);

    const summary = await download('Export GST JSON');
    expect(summary.name).toBe(`GSTR1_Report_${month}.json`);
    const exported = await get<Summary>(`/v2/tax/gstr1-report/export?period_month=${month}`);
    expect(summary.text).toBe(JSON.stringify(exported, null, 2));
    expect(Object.keys(JSON.parse(summary.text) as object)).toEqual(Object.keys(exported));

    const returned = await download('Export GSTR-1 Return File');
    expect(returned.name).toBe(`GSTR1_Return_${month}.json`);
    expect(JSON.parse(returned.text)).toEqual(
      await get<unknown>(`/v2/tax/gstr1-return?period_month=${month}`),
    );
  });

  it('adds an expense and sees the P&L change; a negative amount and a future date are refused', async () => {
    const insightsPath = `/v2/finance/insights?from=${month}-01&to=${istToday()}`;
    await openPage('Expenses & P&L');
    const before = (await get<Insights>(insightsPath)).pnl;
    await expect
      .poll(async () => amountOf(await figure('Revenue').textContent()))
      .toBe(before.revenue);
    expect(amountOf(await figure('Expenses').textContent())).toBe(before.expenses);

    await page.getByRole('button', { name: /Add Expense Entry/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Log Operational Expense' });
    await dialog.getByLabel('Amount (₹)').fill('-5');
    await dialog.getByRole('button', { name: 'Save Expense Entry' }).click();
    await dialog.getByRole('alert').getByText('amount: must be an amount of at least 0').waitFor();
    await dialog.getByLabel('Amount (₹)').fill('10');
    await dialog.getByLabel('Expense Date').fill('2099-01-01');
    await dialog.getByRole('button', { name: 'Save Expense Entry' }).click();
    await dialog.getByRole('alert').getByText('expense_date: is in the future').waitFor();
    await dialog.getByLabel('Expense Date').fill(istToday());
    await dialog.getByLabel('Expense Category').selectOption('Commercial Electricity & Utilities');
    await dialog.getByLabel('Amount (₹)').fill('1500.50');
    await dialog.getByLabel('Notes / Description').fill('Gas bill');
    await dialog.getByRole('button', { name: 'Save Expense Entry' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('Gas bill').waitFor();

    const after = (await get<Insights>(insightsPath)).pnl;
    expect(after.expenses).toBeCloseTo(before.expenses + 1500.5, 2);
    await expect
      .poll(async () => amountOf(await figure('Expenses').textContent()))
      .toBe(after.expenses);
    const margin = (await figure('Margin').textContent()) ?? '';
    expect(amountOf(margin.split(' ')[0])).toBe(after.margin);
  });

  it('opens the insights with both charts drawn from the server figures', async () => {
    await openPage('Gemini AI Insights');
    const insights = await get<Insights>(`/v2/finance/insights?from=${month}-01&to=${istToday()}`);
    expect(insights.order_count).toBe(1);
    await expect
      .poll(async () => amountOf(await figure('Average Order Value (AOV)').textContent()))
      .toBe(insights.average_order_value);
    for (const chart of ['Revenue by day', 'Orders by hour of day']) {
      const box = page.getByRole('img', { name: chart });
      await expect.poll(() => box.getAttribute('data-drawn')).toBe('true');
      expect(await box.locator('canvas').count()).toBe(1);
    }
  });
});
