// Orders and a payment, a guest, a waitlist party and an expense added while the back end is
// down survive a restart of the client and reach the real back end exactly once, in order; a
// refused write is shown and not retried.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './support/back-end';
import { openHarness, type Harness, type HarnessRun } from './support/harness';

type ServerOrder = { id: number; customer_name: string; order_number: string };

describe('outbox against the real back end', () => {
  let run: HarnessRun;
  let backEnd: BackEnd;
  let page: Page;
  let session: Session;

  beforeAll(async () => {
    run = await openHarness({ backEndUp: false });
    ({ backEnd, page, session } = run);
  });

  afterAll(() => run?.close());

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

    await run.restart();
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

  it('delivers a guest and a waitlist party added offline once, after a restart', async () => {
    await backEnd.stop();
    await page.evaluate(async () => {
      const { customerService, tableService } = (window as unknown as { zm: Harness }).zm;
      await customerService.createOrUpdateCustomer({ name: 'Outbox Guest', phone: '7012300001' });
      await tableService.addToWaitlist({
        customer_name: 'Outbox Party',
        customer_phone: '7012300002',
        party_size: 3,
      });
    });
    await expect.poll(() => page.getByText('2 unsynced').count()).toBe(1);

    await run.restart();
    const listed = await page.evaluate(async () => {
      const { customerService, tableService } = (window as unknown as { zm: Harness }).zm;
      return {
        guests: (await customerService.getCustomers(true)).map((c) => c.name),
        party: (await tableService.getWaitlist(true)).map((w) => w.customer_name),
      };
    });
    expect(listed.guests).toContain('Outbox Guest');
    expect(listed.party).toEqual(['Outbox Party']);

    await backEnd.start();
    await page.getByRole('button', { name: 'Sync now' }).first().click();
    await expect.poll(() => page.getByText(/\d+ unsynced/).count()).toBe(0);

    const named = async (path: string, member: string, name: string) => {
      const answer = await backEnd.request('GET', path, undefined, session);
      const data = answer.data as Record<string, unknown>[] | Record<string, unknown>;
      const list = (Array.isArray(data) ? data : data[member]) as { id: number; name?: string }[];
      return list.filter((r) => Object.values(r).includes(name));
    };
    const guests = await named('/v2/customers', 'customers', 'Outbox Guest');
    const parties = await named('/v2/waitlist', 'waitlist', 'Outbox Party');
    expect(guests).toHaveLength(1);
    expect(parties).toHaveLength(1);

    const inClient = await page.evaluate(async () => {
      const { customerService, tableService } = (window as unknown as { zm: Harness }).zm;
      const guest = await customerService.lookupByPhone('7012300001');
      const party = (await tableService.getWaitlist(true)).filter(
        (w) => w.customer_name === 'Outbox Party',
      );
      return { guest: guest?.id, party: party.map((w) => w.id) };
    });
    expect(inClient).toEqual({ guest: guests[0].id, party: [parties[0].id] });
  });

  it('delivers an expense logged offline once, after a restart', async () => {
    await backEnd.stop();
    const logged = await page.evaluate(async () => {
      const { financeService } = (window as unknown as { zm: Harness }).zm;
      return financeService.createExpense({ amount: 321.5, category_id: 2, notes: 'Outbox Gas' });
    });
    expect(logged.ok).toBe(true);
    await expect.poll(() => page.getByText('1 unsynced').count()).toBe(1);

    await run.restart();
    const expenses = () =>
      page.evaluate(async () => {
        const { financeService } = (window as unknown as { zm: Harness }).zm;
        return (await financeService.getExpenses(true))
          .filter((e) => e.notes === 'Outbox Gas')
          .map((e) => ({ id: e.id, amount: e.amount }));
      });
    expect((await expenses()).map((e) => e.amount)).toEqual([321.5]);

    await backEnd.start();
    await page.getByRole('button', { name: 'Sync now' }).first().click();
    await expect.poll(() => page.getByText(/\d+ unsynced/).count()).toBe(0);

    const answer = await backEnd.request('GET', '/v2/finance/expenses', undefined, session);
    const onServer = (answer.data as { id: number; notes: string }[]).filter(
      (e) => e.notes === 'Outbox Gas',
    );
    expect(onServer).toHaveLength(1);
    expect(await expenses()).toEqual([{ id: onServer[0].id, amount: 321.5 }]);
  });
});
