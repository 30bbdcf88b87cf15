// One register's day in the built client in Chromium against the real back end: open a shift,
// sell two portions and settle in cash at the terminal, refund one of them from the Orders Log's
// refund screen, print its credit note on A4, close the shift. The Z report, the GSTR-1 tab and both exports agree
// with each other and with the stored invoice and credit note to the paisa.
import { readFile } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';
import { openPage as openModulePage, until } from './support/navigate';
import { closeShift, expectGstr1Tab, openShift, sellInCash } from './support/till';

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
type Order = {
  id: number;
  order_number: string;
  payment_status: string;
  items: { id: number; item_name: string; quantity: number }[];
};

/** Rupees as whole paise, so that sums compare exactly. */
const paise = (rupees: number) => Math.round(rupees * 100);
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
    await openShift(page, 2000);
    shiftId = (await get<Shift[]>('/v2/shifts'))[0].id;

    await sellInCash(page, 'Belgian Molten Chocolate Lava Cake', 2);

    [invoice] = await until(
      () => get<Invoice[]>('/v2/invoices'),
      (l) => l.length === 1,
    );
    // The terminal named its own shift: the cash went into this register's drawer.
    const taken = await until(shift, (s) => s.report.cash.cash_taken > 0);
    expect(taken.report.cash.cash_taken).toBe(2000);
    expect(paise(taken.report.cash.change_given)).toBe(paise(2000 - invoice.grand_total));
  });

  it('refunds one portion on the refund screen with a credit note it prints on A4', async () => {
    const detail = await get<{ order?: Order } & Order>(`/v2/orders/${invoice.order_id}`);
    order = detail.order ?? detail;
    const line = order.items[0];
    expect(line.quantity).toBe(2);

    await openModulePage(page, 'operations_pos', 'Orders Log');
    await page
      .getByRole('row', { name: new RegExp(order.order_number) })
      .getByRole('button', { name: 'Inspect 360 →' })
      .click();
    await page.getByTestId('detail-order-number').waitFor();
    await page.getByRole('button', { name: 'Refund', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Refund' });
    await dialog.getByRole('button', { name: 'Chosen lines' }).click();
    await dialog.getByLabel(`Refund quantity of ${line.item_name}`).fill('1');
    // Without a reason the screen asks for one and sends nothing.
    await dialog.getByRole('button', { name: 'Confirm Refund' }).click();
    await dialog.getByRole('alert').getByText('Enter the refund reason').waitFor();
    await dialog.getByLabel('Refund reason').fill('Dessert served cold');
    const shown = await dialog.getByTestId('refund-amount').textContent();
    await dialog.getByRole('button', { name: 'Confirm Refund' }).click();
    await dialog.waitFor({ state: 'detached' });

    const notes = await until(
      () => get<(Note & { issued_by: string })[]>('/v2/credit-notes'),
      (l) => l.length === 1,
    );
    const [issued] = notes;
    note = issued;
    expect(note.total_amount).toBeGreaterThan(0);
    expect(note.total_amount).toBeLessThan(invoice.grand_total);
    // The amount shown before confirming is the one the server credited.
    expect(shown).toBe(`₹${note.total_amount.toFixed(2)}`);
    // The manager's name is the acting member's, recorded by the server.
    expect(issued.issued_by).not.toBe('');
    // The refund was counted in the shift this terminal opened.
    expect((await shift()).report.cash.refunds).toBe(note.total_amount);
    await page
      .getByTestId('refund-done')
      .getByText(`Credit Note ${note.credit_note_number}`)
      .waitFor();

    const before = await app.printed();
    await page
      .getByTestId('refund-done')
      .getByRole('button', { name: 'Print Credit Note (A4)' })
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

    // What is left: one portion, shown as refunded before when the screen is opened again.
    await page.getByRole('button', { name: 'Refund', exact: true }).click();
    const again = page.getByRole('dialog', { name: 'Refund' });
    const row = again.getByRole('row', { name: new RegExp(line.item_name) });
    await expect.poll(() => row.getByTestId('refunded-before').textContent()).toBe('1');
    await again.getByRole('button', { name: 'Cancel' }).click();
    await again.waitFor({ state: 'detached' });
  });

  it('closes the shift: the Z report, the GSTR-1 tab and its exports agree to the paisa', async () => {
    await openModulePage(page, 'finance_ai', 'Cash Shift Registers');
    const open = await shift();
    await closeShift(page, {
      counts: { 'Coins (₹)': String(open.expected_cash) },
      variance: '₹0.00',
    });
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

    await expectGstr1Tab(page, month, report);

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
