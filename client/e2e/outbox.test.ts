// Orders and a payment placed while the back end is down survive a restart of the client and
// reach the real back end exactly once, in order; a refused write is shown and not retried.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import type { ViteDevServer } from 'vite';
import type { Harness } from './data/harness';
import {
  BackEnd,
  freePort,
  launchChromium,
  openHarness,
  restartClient,
  startHarness,
  type Session,
} from './data/setup';

type ServerOrder = { id: number; customer_name: string; order_number: string };

describe('outbox against the real back end', () => {
  let vite: ViteDevServer;
  let backEnd: BackEnd;
  let browser: Browser;
  let page: Page;
  let session: Session;

  beforeAll(async () => {
    const vitePort = await freePort();
    const origin = `http://127.0.0.1:${vitePort}`;
    vite = await startHarness(vitePort);
    backEnd = new BackEnd(await freePort(), origin);
    backEnd.prepare();
    await backEnd.start();
    session = await backEnd.login();
    await backEnd.stop();
    browser = await launchChromium();
    page = await browser.newPage();
    await openHarness(page, origin, session);
  });

  afterAll(async () => {
    await browser?.close();
    await backEnd?.dispose();
    await vite?.close();
  });

  const serverOrders = async (): Promise<ServerOrder[]> => {
    const answer = await backEnd.request('GET', '/v2/orders', undefined, session);
    const data = answer.data as ServerOrder[] | { orders: ServerOrder[] };
    const list = Array.isArray(data) ? data : data.orders;
    return list.filter((o) => o.customer_name.startsWith('Outbox ')).sort((a, b) => a.id - b.id);
  };

  it('delivers three offline orders and a payment once, in order, after a restart', async () => {
    const placed = await page.evaluate(async () => {
      const { orderService } = (window as unknown as { zm: Harness }).zm;
      const line = { menu_item_id: 6, name: 'Belgian Molten Chocolate Lava Cake', unit_price: 280 };
      const made = [];
      for (const name of ['Outbox A', 'Outbox B', 'Outbox C']) {
        made.push(
          await orderService.createOrder([{ ...line, quantity: 1 }], 'takeaway', null, name, ''),
        );
      }
      await orderService.recordPayment(made[1].id, { method: 'cash', amount: 294 });
      return made.map((o) => ({ id: o.id, number: o.order_number, sync: o.sync_status }));
    });
    expect(placed.map((o) => o.sync)).toEqual(['pending', 'pending', 'pending']);
    await expect.poll(() => page.getByText('4 unsynced').count()).toBe(1);

    await restartClient(page);
    const listed = await page.evaluate(async () => {
      const { orderService } = (window as unknown as { zm: Harness }).zm;
      return (await orderService.getOrders()).slice(0, 3).map((o) => o.order_number);
    });
    expect(listed).toEqual(placed.map((o) => o.number).reverse());
    await expect.poll(() => page.getByText('4 unsynced').count()).toBe(1);

    await backEnd.start();
    await page.getByRole('button', { name: 'Sync now' }).first().click();
    await expect.poll(() => page.getByTestId('outbox-indicator').count()).toBe(0);

    const onServer = await serverOrders();
    expect(onServer.map((o) => o.customer_name)).toEqual(['Outbox A', 'Outbox B', 'Outbox C']);
    const detail = await backEnd.request('GET', `/v2/orders/${onServer[1].id}`, undefined, session);
    const paid = detail.data as { order: { payments?: unknown[] }; payments?: unknown[] };
    expect((paid.order.payments ?? paid.payments ?? []).length).toBe(1);

    const inClient = await page.evaluate(async (bId) => {
      const { orderService } = (window as unknown as { zm: Harness }).zm;
      const orders = (await orderService.getOrders('all', true)).filter((o) =>
        o.customer_name.startsWith('Outbox '),
      );
      const b = await orderService.getOrderById(bId);
      return {
        ids: orders.map((o) => o.id),
        unsynced: orders.filter((o) => o.sync_status).length,
        invoice: b?.invoices[0]?.invoice_number,
      };
    }, onServer[1].id);
    expect(inClient.ids.sort()).toEqual(onServer.map((o) => o.id).sort());
    expect(inClient.unsynced).toBe(0);
    expect(inClient.invoice).toBeTruthy();
    expect(inClient.invoice).not.toMatch(/^INV-\d{6}$/);
  });

  it('shows a refused write and keeps it out of the retry loop', async () => {
    const after = await page.evaluate(async () => {
      const { orderService, outbox } = (window as unknown as { zm: Harness }).zm;
      await orderService.updateOrderStatus(987654321, 'served');
      await orderService.createOrder(
        [{ menu_item_id: 5, name: 'Mojito', unit_price: 210, quantity: 1 }],
        'takeaway',
        null,
        'Outbox D',
        '',
      );
      await outbox.flush();
      return {
        pending: outbox.pending.length,
        refused: outbox.refused.map((e) => ({ attempts: e.attempts, status: e.refused?.status })),
      };
    });
    expect(after).toEqual({ pending: 0, refused: [{ attempts: 1, status: 404 }] });
    expect((await serverOrders()).map((o) => o.customer_name)).toContain('Outbox D');

    await page.getByRole('button', { name: 'Show unsynced changes' }).click();
    const refused = page.getByRole('region', { name: 'Refused by the server' });
    await expect
      .poll(() => refused.getByText('Status of order 987654321 → served').count())
      .toBe(1);
  });
});
