// The road of one order through the Orders Log in Chromium against the real back end: placed on
// the terminal, found in the log, moved to "Served", settled in cash, invoiced with the server's
// invoice number and printed; then the dashboard's figures against the server's orders of the day.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';

type ServerOrder = {
  id: number;
  order_number: string;
  status: string;
  payment_status?: string;
  created_at: string;
  total_amount?: number;
  grand_total?: number;
  invoices?: { invoice_number: string }[];
};

describe('Orders Log against the real back end', () => {
  let app: App;
  let page: Page;
  let placed: ServerOrder;

  beforeAll(async () => {
    app = await openApp();
    page = app.page;
  });

  afterAll(async () => {
    await app?.close();
  });

  const serverOrders = async (): Promise<ServerOrder[]> => {
    const data = (await app.backEnd.request('GET', '/v2/orders', undefined, app.session)).data as
      ServerOrder[] | { orders: ServerOrder[] };
    return Array.isArray(data) ? data : data.orders;
  };
  const serverOrder = async (id: number): Promise<ServerOrder> => {
    const data = (await app.backEnd.request('GET', `/v2/orders/${id}`, undefined, app.session))
      .data as { order?: ServerOrder } & ServerOrder;
    return data.order ?? data;
  };
  /** Polls the server until `check` holds; writes reach it shortly after the screen moves on. */
  const until = async <T>(read: () => Promise<T>, check: (v: T) => boolean): Promise<T> => {
    for (let i = 0; i < 100; i++) {
      const value = await read();
      if (check(value)) return value;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the server never reached the expected state');
  };
  const openInLog = async (orderNumber: string) => {
    await page
      .getByRole('row', { name: new RegExp(orderNumber) })
      .getByRole('button', { name: 'Inspect 360 →' })
      .click();
    await page.getByTestId('detail-order-number').waitFor();
  };

  it('shows an order placed on the terminal in the log', async () => {
    const before = Math.max(0, ...(await serverOrders()).map((o) => o.id));
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Send KOT' }).click();

    const list = await until(serverOrders, (l) => l.some((o) => o.id > before));
    placed = list.find((o) => o.id > before)!;
    await page.getByText('Orders Management & Intelligence').waitFor();
    await page.getByRole('row', { name: new RegExp(placed.order_number) }).waitFor();
  });

  it('moves the order to Served in the log, the detail and on the server', async () => {
    await openInLog(placed.order_number);
    await page.getByRole('combobox', { name: 'Order Status:' }).click();
    await page.getByRole('option', { name: 'Served', exact: true }).click();

    await until(
      () => serverOrder(placed.id),
      (o) => o.status === 'served',
    );
    await page
      .getByRole('combobox', { name: 'Order Status:' })
      .filter({ hasText: 'Served' })
      .waitFor();
    await page.getByRole('button', { name: /Back to Orders List/ }).click();
    const row = page.getByRole('row', { name: new RegExp(placed.order_number) });
    await row.getByText('served', { exact: true }).waitFor();
  });

  it('records a cash settlement on the server and hides the settle buttons', async () => {
    await openInLog(placed.order_number);
    expect(await page.getByTestId('payment-badge').textContent()).toBe('Unpaid / Balance Due');
    await page.getByRole('button', { name: /Settle & Pay Bill/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: /^Settle & Pay ₹/ }).click();
    await dialog.getByText('Payment Settled Successfully').waitFor();
    await dialog.getByRole('button', { name: 'Done & Return to Orders' }).click();

    const paid = await until(
      () => serverOrder(placed.id),
      (o) => o.payment_status === 'paid' && (o.invoices?.length ?? 0) > 0,
    );
    expect(paid.status).toBe('completed');
    await page.getByTestId('payment-badge').filter({ hasText: 'Paid & Settled' }).waitFor();
    expect(await page.getByRole('button', { name: /Settle & Pay Bill/ }).count()).toBe(0);
    placed = paid;
  });

  it("shows the server's invoice number and prints the slip as paid", async () => {
    await page.getByRole('button', { name: /Invoice & Print/ }).click();
    const dialog = page.getByRole('dialog');
    const number = placed.invoices![0].invoice_number;
    expect(await dialog.getByTestId('invoice-number').textContent()).toBe(number);

    const before = await app.printed();
    await dialog.getByRole('button', { name: /58mm Slip/ }).click();
    await page.waitForFunction(
      (n) => (window as unknown as { printed: number }).printed > n,
      before,
    );
    const slip = (await page.locator('#zelmora-print-root').textContent()) ?? '';
    expect(slip).toContain(number);
    expect(slip.toUpperCase()).toContain('PAYMENT: CASH');
    await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();
  });

  it("shows the dashboard's figures for the server's orders of the day", async () => {
    await page.getByRole('button', { name: 'Dashboard', exact: true }).first().click();
    await page.getByText('Operations Dashboard').waitFor();
    const today = new Date().toISOString().slice(0, 10);
    const todays = (await serverOrders()).filter((o) => o.created_at.slice(0, 10) === today);
    const sales = todays
      .filter((o) => o.status === 'completed')
      .reduce((s, o) => s + Number(o.total_amount ?? o.grand_total ?? 0), 0);
    await page
      .getByTestId('figure-Total Orders Today')
      .filter({ hasText: new RegExp(`^${todays.length}$`) })
      .waitFor();
    expect(await page.getByTestId("figure-Today's Sales").textContent()).toBe(
      `₹${sales.toFixed(2)}`,
    );
  });
});
