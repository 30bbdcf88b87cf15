// A register's shift in the built client in Chromium against the real back end: open it with a
// float, sell and settle in cash at the terminal, drop cash, close with a count of the drawer.
// The Z report printed from the finance page carries the server's figures to the paisa.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';
import { openPage as openModulePage, until } from './support/navigate';
import { closeShift, openShift, registerRow, sellInCash } from './support/till';

type Shift = {
  id: number;
  register_name: string;
  status: string;
  expected_cash: number;
  counted_cash: number | null;
  variance: number | null;
  report: {
    kind: string;
    cash: { cash_taken: number; change_given: number; drops: number; expected: number };
    tenders: { method: string; payments: number; sales: number; net: number }[];
    net_sales: number;
  };
};

const money = (x: number) => `₹${x.toFixed(2)}`;

describe('cash register shifts against the real back end', () => {
  let app: App;
  let page: Page;

  const shifts = async (): Promise<Shift[]> => {
    const { data } = await app.backEnd.request('GET', '/v2/shifts', undefined, app.session);
    return data as Shift[];
  };
  const openPage = (moduleId: string, label: string) => openModulePage(page, moduleId, label);
  const register = () => registerRow(page);

  beforeAll(async () => {
    app = await openApp();
    page = app.page;
    await page.getByRole('button', { name: 'Dashboard', exact: true }).first().waitFor();
  });

  afterAll(async () => {
    await app?.close();
  });

  let sale = 0;

  it('opens a shift on the register with its float', async () => {
    await openPage('finance_ai', 'Cash Shift Registers');
    await page.getByText(/No shifts yet/).waitFor();
    await openShift(page, 2000);
    await register().getByText('₹2000.00').first().waitFor();
    const [shift] = await shifts();
    expect(shift.status).toBe('open');
    expect(shift.expected_cash).toBe(2000);
  });

  it('sells and settles in cash at the terminal', async () => {
    sale = await sellInCash(page, 'Belgian Molten Chocolate Lava Cake');
    expect(sale).toBeGreaterThan(0);
    const [shift] = await until(shifts, ([s]) => s.report.cash.cash_taken > 0);
    // ₹2000 handed over and the change given back: the drawer holds the float and the bill.
    expect(shift.report.cash.cash_taken).toBe(2000);
    expect(shift.report.cash.change_given).toBeCloseTo(2000 - sale, 2);
    expect(shift.expected_cash).toBeCloseTo(2000 + sale, 2);
  });

  it('drops cash to the safe', async () => {
    await openPage('finance_ai', 'Cash Shift Registers');
    await register()
      .getByRole('button', { name: /Drop \/ Pay-out/ })
      .click();
    const drop = page.getByRole('dialog', { name: 'Cash Drop / Pay-out' });
    await drop.getByLabel('Amount (₹)').fill('1500');
    await drop.getByLabel('Reason').fill('Mid-shift safe drop');
    await drop.getByRole('button', { name: 'Record' }).click();
    await drop.waitFor({ state: 'detached' });
    const [shift] = await shifts();
    expect(shift.report.cash.drops).toBe(1500);
  });

  it('closes with a count and prints a Z report that agrees with the server to the paisa', async () => {
    const [before] = await shifts();
    // One ₹500 note and the rest in coins, ₹10 short.
    const coins = Math.round((before.expected_cash - 500 - 10) * 100) / 100;
    await closeShift(page, {
      expected: money(before.expected_cash),
      counts: { '₹500 notes': '1', 'Coins (₹)': String(coins) },
      variance: '₹-10.00',
    });

    const [closed] = await until(shifts, ([s]) => s.status === 'closed');
    expect(closed.report.kind).toBe('Z');
    expect(closed.expected_cash).toBe(before.expected_cash);
    expect(closed.counted_cash).toBeCloseTo(before.expected_cash - 10, 2);
    expect(closed.variance).toBe(-10);

    const printedBefore = await app.printed();
    await register()
      .getByRole('button', { name: /Z Report/ })
      .click();
    await page.waitForFunction(
      (n) => (window as unknown as { printed: number }).printed > n,
      printedBefore,
    );
    const text = (await page.locator('#zelmora-print-root').textContent()) ?? '';
    expect(text).toContain('Z REPORT — SHIFT CLOSE');
    expect(text).toContain(`EXPECTED CASH:${money(closed.expected_cash)}`);
    expect(text).toContain(`COUNTED CASH:${money(closed.counted_cash ?? 0)}`);
    expect(text).toContain(`VARIANCE (SHORT):${money(closed.variance ?? 0)}`);
    expect(text).toContain(`CASH DROPS:-${money(closed.report.cash.drops)}`);
    expect(text).toContain(`NET SALES:${money(closed.report.net_sales)}`);
    const cash = closed.report.tenders.find((t) => t.method === 'cash')!;
    expect(cash.sales).toBeCloseTo(sale, 2);
    expect(text).toContain(`CASH${cash.payments}${money(cash.sales)}`);
  });
});
