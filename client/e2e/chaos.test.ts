// Four terminals take 1,000 orders and their payments through the client's real outbox, over a
// network that cuts connections at random, while the back end is killed every few seconds and
// started again. Afterwards every order and payment is on the back end exactly once, the invoice
// serials run without a gap or a repeat, and every bill is the one the terminal worked out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './support/back-end';
import { startCuttingProxy, type CuttingProxy } from './support/cutting-proxy';
import { openHarness, type Harness, type HarnessRun } from './support/harness';

const kTerminals = 4;
const kOrdersEach = 250;

type Dish = { id: number; name: string; price: number };
type ServerOrder = {
  id: number;
  customer_name: string;
  total_amount: number;
  payment_status: string;
};

describe('orders and payments under network cuts and back-end kills', () => {
  let run: HarnessRun;
  let backEnd: BackEnd;
  let session: Session;
  let proxy: CuttingProxy;
  const terminals: Page[] = [];

  beforeAll(async () => {
    run = await openHarness();
    ({ backEnd, session } = run);
    proxy = await startCuttingProxy(backEnd.port, 0.05);
    const origin = new URL(run.page.url()).origin;
    const config = { ...session, baseUrl: `http://127.0.0.1:${proxy.port}` };
    const browser = run.page.context().browser()!;
    for (let t = 0; t < kTerminals; t++) {
      const page = await browser.newPage();
      await page.goto(`${origin}/e2e/data/harness.html`);
      await page.evaluate((c) => localStorage.setItem('e2e_api_config', JSON.stringify(c)), config);
      await page.reload();
      await page.waitForFunction(() => 'zm' in window);
      terminals.push(page);
    }
  }, 120_000);

  afterAll(async () => {
    await proxy?.close();
    await run?.close();
  });

  it('loses nothing, doubles nothing and keeps the invoice serials whole', async () => {
    const menu = (await backEnd.request('GET', '/v2/menu', undefined, session)).data as {
      categories: { items: (Dish & { is_available?: boolean })[] }[];
    };
    const dishes = menu.categories
      .flatMap((c) => c.items)
      .filter((d) => d.is_available !== false)
      .map(({ id, name, price }) => ({ id, name, price }));
    expect(dishes.length).toBeGreaterThan(2);

    // The back end dies every 2–4 s while the terminals work.
    let killing = true;
    let kills = 0;
    const killer = (async () => {
      while (killing) {
        await new Promise((r) => setTimeout(r, 2000 + Math.random() * 2000));
        if (!killing) break;
        await backEnd.kill();
        kills++;
        await backEnd.start();
      }
    })();

    const expected = await Promise.all(
      terminals.map((page, t) =>
        page.evaluate(
          async ({ t, count, dishes }) => {
            const { orderService, outbox } = (window as unknown as { zm: Harness }).zm;
            const totals: Record<string, number> = {};
            for (let i = 0; i < count; i++) {
              const lines = [];
              const n = 1 + ((i * 7 + t) % 3);
              for (let k = 0; k < n; k++) {
                const d = dishes[(i * 5 + k * 3 + t) % dishes.length];
                lines.push({
                  menu_item_id: d.id,
                  name: d.name,
                  unit_price: d.price,
                  quantity: 1 + ((i + k) % 3),
                });
              }
              const name = `Chaos ${t}-${i}`;
              const order = await orderService.createOrder(lines, 'takeaway', null, name, '');
              totals[name] = order.total_amount;
              await orderService.recordPayment(order.id, {
                method: 'cash',
                amount: order.total_amount,
              });
            }
            // Sends until nothing is left; a refused write would be a lost sale.
            for (let round = 0; round < 2000; round++) {
              const { pending, refused } = outbox.getSnapshot();
              if (refused.length > 0) throw new Error(`refused: ${JSON.stringify(refused[0])}`);
              if (pending.length === 0) return totals;
              await outbox.flush();
              await new Promise((r) => setTimeout(r, 100));
            }
            throw new Error(`still pending: ${outbox.getSnapshot().pending.length}`);
          },
          { t, count: kOrdersEach, dishes },
        ),
      ),
    );
    killing = false;
    await killer;
    expect(kills).toBeGreaterThan(3);
    expect(proxy.cuts()).toBeGreaterThan(10);

    const listed = (await backEnd.request('GET', '/v2/orders', undefined, session)).data as
      ServerOrder[] | { orders: ServerOrder[] };
    const orders = (Array.isArray(listed) ? listed : listed.orders).filter((o) =>
      o.customer_name.startsWith('Chaos '),
    );
    const want = Object.assign({}, ...expected) as Record<string, number>;
    expect(orders.length).toBe(kTerminals * kOrdersEach);
    expect(new Set(orders.map((o) => o.customer_name)).size).toBe(orders.length);
    for (const o of orders) {
      expect(o.total_amount, o.customer_name).toBe(want[o.customer_name]);
      expect(o.payment_status, o.customer_name).toBe('paid');
    }

    // One payment and one invoice each, serials consecutive from the first.
    const serials: number[] = [];
    for (const o of orders) {
      const detail = (await backEnd.request('GET', `/v2/orders/${o.id}`, undefined, session))
        .data as { order?: { payments?: unknown[]; invoices?: { invoice_number: string }[] } } & {
        payments?: unknown[];
        invoices?: { invoice_number: string }[];
      };
      const payments = detail.order?.payments ?? detail.payments ?? [];
      const invoices = detail.order?.invoices ?? detail.invoices ?? [];
      expect(payments.length, o.customer_name).toBe(1);
      expect(invoices.length, o.customer_name).toBe(1);
      serials.push(Number(invoices[0].invoice_number.match(/(\d+)$/)![1]));
    }
    serials.sort((a, b) => a - b);
    expect(serials.at(-1)! - serials[0] + 1).toBe(serials.length);
    expect(new Set(serials).size).toBe(serials.length);
  }, 900_000);
});
