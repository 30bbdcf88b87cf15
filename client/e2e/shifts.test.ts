// A register's shift in the built client in Chromium against the real back end: open it with a
// float, sell and settle in cash at the terminal, drop cash, close with a count of the drawer.
// The Z report printed from the finance page carries the server's figures to the paisa.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';
import { openPage as openModulePage, until } from './support/navigate';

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

const rupees = (text: string | null) => Number((text ?? '').replace(/[^\d.-]/g, ''));
const money = (x: number) => `₹${x.toFixed(2)}`;

describe('cash register shifts against the real back end', () => {
  let app: App;
  let page: Page;

  const shifts = async (): Promise<Shift[]> => {
    const { data } = await app.backEnd.request('GET', '/v2/shifts', undefined, app.session);
    return data as Shift[];
  };
  const openPage = (moduleId: string, label: string) => openModulePage(page, moduleId, label);
  const register = () => page.getByRole('row', { name: 'Counter 1 (Main POS)' });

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
    await page.getByRole('button', { name: 'Open Shift' }).click();
    const open = page.getByRole('dialog', { name: 'Open Register Shift' });
    await open.getByLabel('Register Counter').fill('Counter 1 (Main POS)');
    await open.getByLabel('Opening Float (₹)').fill('2000');
    await open.getByRole('button', { name: 'Open Shift' }).click();
    await open.waitFor({ state: 'detached' });
    await register().getByText('₹2000.00').first().waitFor();
    const [shift] = await shifts();
    expect(shift.status).toBe('open');
    expect(shift.expected_cash).toBe(2000);
  });

  it('sells and settles in cash at the terminal', async () => {
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    sale = rupees(await page.getByTestId('grand-total').first().textContent());
    expect(sale).toBeGreaterThan(0);
    await page.getByRole('button', { name: /Pay & Settle/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '₹2000' }).click();
    await dialog.getByRole('button', { name: /Confirm & Settle/ }).click();
    await dialog.getByText('Payment Settled Successfully').waitFor();
    await dialog.getByRole('button', { name: 'Next Customer / New Order' }).click();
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
    await register()
      .getByRole('button', { name: /Close Shift & Drop/ })
      .click();
    const close = page.getByRole('dialog', { name: 'Close Shift & Drop' });
    const expectedText = money(before.expected_cash);
    await close.getByTestId('expected-cash').getByText(expectedText).waitFor();
    // One ₹500 note and the rest in coins, ₹10 short.
    await close.getByLabel('₹500 notes').fill('1');
    const coins = Math.round((before.expected_cash - 500 - 10) * 100) / 100;
    await close.getByLabel('Coins (₹)').fill(String(coins));
    await close.getByTestId('cash-variance').getByText('₹-10.00').waitFor();
    await close.getByRole('button', { name: 'Close Shift & Drop' }).click();
    await close.waitFor({ state: 'detached' });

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
