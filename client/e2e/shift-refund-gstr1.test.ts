// One register's day in the built client in Chromium against the real back end: open a shift,
// sell two portions and settle in cash at the terminal, refund one of them with a credit note,
// print that note on A4, close the shift. The Z report, the GSTR-1 tab and both exports agree
// with each other and with the stored invoice and credit note to the paisa.
import { readFile } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';
import { openPage as openModulePage, until } from './support/navigate';

type Report = {
  kind: string;
  cash: { cash_taken: number; change_given: number; refunds: number; expected: number };
  net_sales: number;
  total_refunds: number;
};
type Shift = { id: number; status: string; expected_cash: number; report: Report };
type Invoice = {
  order_id: number;
  invoice_number: string;
  taxable_value: number;
  cgst_amount: number;
  sgst_amount: number;
  igst_amount: number;
  grand_total: number;
};
type Note = {
  credit_note_number: string;
  taxable_value: number;
  cgst_amount: number;
  sgst_amount: number;
  igst_amount: number;
  total_amount: number;
};
type Summary = {
  total_taxable_value: number;
  total_cgst: number;
  total_sgst: number;
  total_igst: number;
  total_b2c_sales: number;
};
type Order = { id: number; order_number: string; items: { id: number; quantity: number }[] };

/** Rupees as whole paise, so that sums compare exactly. */
const paise = (rupees: number) => Math.round(rupees * 100);
const amountOf = (text: string | null) => Number((text ?? '').replace(/[₹,]/g, ''));
const istMonth = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 7);

describe('a shift with a sale and a refund against the real back end', () => {
  let app: App;
  let page: Page;
  const month = istMonth();
  let shiftId = 0;
  let invoice: Invoice;
  let note: Note;
  let order: Order;

  const get = async <T>(path: string): Promise<T> =>
    (await app.backEnd.request('GET', path, undefined, app.session)).data as T;
  const shift = () => get<Shift>(`/v2/shifts/${shiftId}`);
  const register = () => page.getByRole('row', { name: 'Counter 1 (Main POS)' });

  beforeAll(async () => {
    app = await openApp();
    page = app.page;
    await page.getByRole('button', { name: 'Dashboard', exact: true }).first().waitFor();
  });

  afterAll(async () => {
    await app?.close();
  });

  it('opens the shift and sells two portions in cash at the terminal', async () => {
    await openModulePage(page, 'finance_ai', 'Cash Shift Registers');
    await page.getByRole('button', { name: 'Open Shift' }).click();
    const open = page.getByRole('dialog', { name: 'Open Register Shift' });
    await open.getByLabel('Register Counter').fill('Counter 1 (Main POS)');
    await open.getByLabel('Opening Float (₹)').fill('2000');
    await open.getByRole('button', { name: 'Open Shift' }).click();
    await open.waitFor({ state: 'detached' });
    shiftId = (await get<Shift[]>('/v2/shifts'))[0].id;

    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    const dish = page.getByRole('button', {
      name: 'Belgian Molten Chocolate Lava Cake',
      exact: true,
    });
    await dish.click();
    await dish.click();
    await page.getByRole('button', { name: /Pay & Settle/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '₹2000' }).click();
    await dialog.getByRole('button', { name: /Confirm & Settle/ }).click();
    await dialog.getByText('Payment Settled Successfully').waitFor();
    await dialog.getByRole('button', { name: 'Next Customer / New Order' }).click();

    [invoice] = await until(
      () => get<Invoice[]>('/v2/invoices'),
      (l) => l.length === 1,
    );
    // The terminal named its own shift: the cash went into this register's drawer.
    const taken = await until(shift, (s) => s.report.cash.cash_taken > 0);
    expect(taken.report.cash.cash_taken).toBe(2000);
    expect(paise(taken.report.cash.change_given)).toBe(paise(2000 - invoice.grand_total));
  });

  it('refunds one portion in cash from the register with a credit note it prints on A4', async () => {
    const detail = await get<{ order?: Order } & Order>(`/v2/orders/${invoice.order_id}`);
    order = detail.order ?? detail;
    const refund = await app.backEnd.request(
      'POST',
      `/v2/orders/${order.id}/refund`,
      {
        reason: 'Dessert served cold',
        shift_id: shiftId,
        lines: [{ order_item_id: order.items[0].id, quantity: 1 }],
      },
      app.session,
    );
    note = (refund.data as { credit_note: Note }).credit_note;
    expect(note.total_amount).toBeGreaterThan(0);
    expect(note.total_amount).toBeLessThan(invoice.grand_total);

    await openModulePage(page, 'operations_pos', 'Orders Log');
    await page
      .getByRole('row', { name: new RegExp(order.order_number) })
      .getByRole('button', { name: 'Inspect 360 →' })
      .click();
    await page.getByTestId('detail-order-number').waitFor();
    await page.getByRole('button', { name: /Invoice & Print/ }).click();
    const dialog = page.getByRole('dialog');
    const before = await app.printed();
    await dialog
      .getByRole('button', { name: `Print Credit Note ${note.credit_note_number} (A4)` })
      .click();
    await page.waitForFunction(
      (n) => (window as unknown as { printed: number }).printed > n,
      before,
    );
    const printed = (await page.locator('#zelmora-print-root').textContent()) ?? '';
    expect(printed).toContain(`Credit Note No: ${note.credit_note_number}`);
    expect(printed).toContain(`Invoice No: ${invoice.invoice_number}`);
    expect(printed).toContain('Reason: Dessert served cold');
    expect(printed).toContain(`TOTAL CREDIT:₹${note.total_amount.toFixed(2)}`);
    await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();
  });

  it('closes the shift: the Z report, the GSTR-1 tab and its exports agree to the paisa', async () => {
    await openModulePage(page, 'finance_ai', 'Cash Shift Registers');
    const open = await shift();
    await register()
      .getByRole('button', { name: /Close Shift & Drop/ })
      .click();
    const close = page.getByRole('dialog', { name: 'Close Shift & Drop' });
    await close.getByLabel('Coins (₹)').fill(String(open.expected_cash));
    await close.getByTestId('cash-variance').getByText('₹0.00').waitFor();
    await close.getByRole('button', { name: 'Close Shift & Drop' }).click();
    await close.waitFor({ state: 'detached' });
    const z = (await until(shift, (s) => s.status === 'closed')).report;
    expect(z.kind).toBe('Z');

    // The drawer: float + the bill − the cash refund, all of it this register's.
    expect(paise(z.cash.refunds)).toBe(paise(note.total_amount));
    expect(paise(z.cash.expected)).toBe(
      paise(2000) + paise(invoice.grand_total) - paise(note.total_amount),
    );
    expect(paise(z.net_sales)).toBe(paise(invoice.grand_total) - paise(note.total_amount));

    const report = (
      await get<{ gstr1_report: Summary }>(`/v2/tax/gstr1-report?period_month=${month}`)
    ).gstr1_report;
    const gstr1Value =
      paise(report.total_taxable_value) +
      paise(report.total_cgst) +
      paise(report.total_sgst) +
      paise(report.total_igst);
    // The month's supplies net of the credit note are the shift's net takings.
    expect(gstr1Value).toBe(paise(z.net_sales));
    expect(paise(report.total_taxable_value)).toBe(
      paise(invoice.taxable_value) - paise(note.taxable_value),
    );
    expect(paise(report.total_cgst)).toBe(paise(invoice.cgst_amount) - paise(note.cgst_amount));
    expect(paise(report.total_sgst)).toBe(paise(invoice.sgst_amount) - paise(note.sgst_amount));

    await openModulePage(page, 'finance_ai', 'GST Reports');
    await page.getByLabel('GST period').fill(month);
    const figure = (label: string) => page.getByTestId(`figure-${label}`);
    await expect
      .poll(async () => amountOf(await figure('Total Taxable Value').textContent()))
      .toBe(report.total_taxable_value);
    expect(amountOf(await figure('CGST Collected (2.5%)').textContent())).toBe(report.total_cgst);
    expect(amountOf(await figure('SGST Collected (2.5%)').textContent())).toBe(report.total_sgst);
    expect(amountOf(await figure('B2C Small Supplies').textContent())).toBe(report.total_b2c_sales);

    const [file] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Export GST JSON' }).click(),
    ]);
    const exported = JSON.parse(await readFile((await file.path())!, 'utf8')) as Summary;
    expect(exported.total_taxable_value).toBe(report.total_taxable_value);
    expect(exported.total_cgst).toBe(report.total_cgst);
    expect(exported.total_sgst).toBe(report.total_sgst);
  });
});
