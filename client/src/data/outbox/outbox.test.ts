import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiResult } from '@/core/api-client';
import type { OutboxMethod } from './outbox-types';
import { sampleOrders } from '../orders/order-samples';
import { OrderService, type OrderLineInput } from '../orders/order-service';
import { Outbox, withOutboxNudge } from './outbox';
import {
  LocalStorageOutboxStore,
  MemoryOutboxStore,
  MirroredOutboxStore,
  OUTBOX_DAMAGED_KEY,
  OUTBOX_STORAGE_KEY,
} from './outbox-store';
import { FakeApi, FakeBackEnd, fail, memoryCache, offline, ok } from '../test-fakes';

const line: OrderLineInput = { menu_item_id: 6, name: 'Lava Cake', unit_price: 280, quantity: 1 };

/** The back end of the order tests: ids from 9001, an issued invoice for each payment. */
class FakeServer extends FakeBackEnd {
  constructor() {
    super(9001, (call, server) =>
      call.path === '/v2/payments'
        ? { invoice: { invoice_number: `INV/26-27/${server.accepted.length}` } }
        : { id: server.nextId++ },
    );
    this.api.on('GET', '/v2/orders', () =>
      this.up
        ? ok(
            this.accepted
              .filter((c) => c.path === '/v2/orders')
              .map((c, i) => ({ ...(c.body as object), id: 9001 + i, status: 'placed' })),
          )
        : offline,
    );
  }
}

function start(server: FakeServer, store: MemoryOutboxStore) {
  const outbox = new Outbox(server.api, store);
  return { outbox, orders: new OrderService(server.api, memoryCache(), outbox) };
}

describe('outbox', () => {
  afterEach(() => localStorage.clear());

  it('delivers offline orders and a payment exactly once, in order, across a restart', async () => {
    const server = new FakeServer();
    const store = new MemoryOutboxStore();
    const first = start(server, store);
    const a = await first.orders.createOrder([line], 'takeaway', null, 'A', '');
    const b = await first.orders.createOrder([line], 'takeaway', null, 'B', '');
    const c = await first.orders.createOrder([line], 'takeaway', null, 'C', '');
    await first.orders.recordPayment(b.id, { method: 'cash', amount: 294 });
    expect(first.outbox.pending.map((e) => e.kind)).toEqual([
      'create_order',
      'create_order',
      'create_order',
      'payment',
    ]);

    // Restart with the server still down: the unsynced orders are listed with local numbers.
    const second = start(server, store);
    const listed = await second.orders.getOrders();
    expect(listed.slice(0, 3).map((o) => o.order_number)).toEqual(
      [c, b, a].map((o) => o.order_number),
    );
    expect(listed.find((o) => o.id === b.id)?.status).toBe('completed');

    server.up = true;
    await second.outbox.flush();
    expect(
      server.accepted.map((call) => (call.body as { customer_name?: string }).customer_name),
    ).toEqual(['A', 'B', 'C', undefined]);
    expect(server.accepted[3].body).toMatchObject({ order_id: 9002, amount: 294 });
    expect(second.outbox.pending).toHaveLength(0);

    // A resend of the same writes (a lost answer) is recognised by its key, not doubled.
    const keys = new Set(server.api.calls.map((call) => call.headers?.['Idempotency-Key']));
    expect(server.accepted).toHaveLength(4);
    expect(keys.size).toBe(4 + 1); // the four writes plus the GET without a key

    const synced = await second.orders.getOrders('all', true);
    expect(synced.map((o) => o.id)).toEqual([9001, 9002, 9003]);
    expect((await second.orders.getOrderById(9002))?.invoices[0].invoice_number).toBe(
      'INV/26-27/4',
    );
  });

  it('keeps a refused write out of the loop, shows it, and sends the writes behind it', async () => {
    const api = new FakeApi()
      .on('PUT', '/v2/orders/1001/status', fail(422, 'Unknown status'))
      .on('PUT', '/v2/orders/1002/status', ok({}))
      .on('GET', '/v2/orders', ok(sampleOrders()));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    const orders = new OrderService(api, memoryCache(), outbox);
    await orders.getOrders();
    await orders.updateOrderStatus(1001, 'weird');
    await orders.updateOrderStatus(1002, 'served');
    expect(outbox.refused).toMatchObject([
      {
        label: 'Status of ORD-849102 → weird',
        refused: { status: 422, message: 'Unknown status' },
      },
    ]);
    expect(outbox.pending).toHaveLength(0);
    await outbox.flush();
    expect(api.callsTo('PUT', '/v2/orders/1001/status')).toHaveLength(1);
    // Only the user drops it, or sends it again.
    api.on('PUT', '/v2/orders/1001/status', ok({}));
    await outbox.retry(outbox.refused[0].key);
    expect(outbox.refused).toHaveLength(0);
  });

  it.each<[string, string, ApiResult, OutboxMethod?]>([
    ['network failure', 'pending', offline],
    ['server error', 'pending', fail(503)],
    ['expired session', 'pending', fail(401)],
    ['rate limit', 'pending', fail(429)],
    ['not found', 'refused', fail(404)],
    ['invalid', 'refused', fail(400)],
    ['removal already done', 'done', fail(404), 'DELETE'],
    ['removal refused', 'refused', fail(409), 'DELETE'],
  ])('%s leaves the write %s', async (_name, where, answer, method = 'POST') => {
    const api = new FakeApi().on(method, '/v2/orders/1/cancel', answer);
    const outbox = new Outbox(api, new MemoryOutboxStore());
    await outbox.enqueue({
      kind: 'cancel',
      method,
      path: '/v2/orders/1/cancel',
      body: null,
      label: 'x',
    });
    await outbox.flush();
    const lists = { pending: outbox.pending.length, refused: outbox.refused.length };
    expect(lists).toEqual({
      pending: where === 'pending' ? 1 : 0,
      refused: where === 'refused' ? 1 : 0,
    });
  });

  it('sends the queue after any successful request of a data service', async () => {
    let up = false;
    const api = new FakeApi()
      .on('POST', '/v2/orders/1/cancel', () => (up ? ok({}) : offline))
      .on('GET', '/v2/tables', () => (up ? ok([]) : offline));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    const nudged = withOutboxNudge(api, outbox);
    await outbox.enqueue({
      kind: 'cancel',
      method: 'POST',
      path: '/v2/orders/1/cancel',
      body: null,
      label: 'x',
    });
    await nudged.get('/v2/tables');
    expect(api.callsTo('POST')).toHaveLength(0);
    up = true;
    await nudged.get('/v2/tables');
    await vi.waitFor(() => expect(outbox.pending).toHaveLength(0));
    expect(api.callsTo('POST')).toHaveLength(1);
  });

  it('resends with the same key and the tenant headers of the time of the write', async () => {
    let up = false;
    const api = Object.assign(new FakeApi(), {
      getHeaders: () => ({ 'X-Business-ID': '1', 'X-Location-ID': '2', Authorization: 'B t' }),
    });
    api.on('POST', '/v2/waitlist', () => (up ? ok({}) : offline));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    await outbox.enqueue({ kind: 'w', method: 'POST', path: '/v2/waitlist', body: {}, label: 'w' });
    await outbox.flush();
    up = true;
    await outbox.flush();
    const [one, two] = api.calls;
    expect(two.headers).toEqual(one.headers);
    expect(one.headers).toMatchObject({ 'X-Business-ID': '1', 'X-Location-ID': '2' });
    expect(one.headers).not.toHaveProperty('Authorization');
  });

  it('reads an outbox stored when writes named only orders, by orderRef', async () => {
    const order = { id: 111, order_number: 'ORD-000111', status: 'pending', items: [] };
    const legacy = (kind: string, path: string, body: object, meta?: object) => ({
      key: kind,
      kind,
      method: 'POST',
      path,
      body,
      orderRef: 111,
      adoptsId: kind === 'create_order' || undefined,
      label: kind,
      meta,
      createdAt: '2026-12-01T10:00:00.000Z',
      attempts: 1,
    });
    localStorage.setItem(
      OUTBOX_STORAGE_KEY,
      JSON.stringify({
        revision: 3,
        pending: [
          legacy('create_order', '/v2/orders', { customer_name: 'Old' }, { order }),
          legacy('cancel', '/v2/orders/{order}/cancel', { reason: 'x' }),
          legacy('payment', '/v2/payments', { order_id: 111, amount: 10 }),
        ],
        refused: [],
        idMap: {},
      }),
    );
    const server = new FakeServer();
    server.api.on('POST', '/v2/orders/9001/cancel', (call) => {
      server.accepted.push(call);
      return ok({});
    });
    const outbox = new Outbox(server.api, new LocalStorageOutboxStore());
    const orders = new OrderService(server.api, memoryCache(), outbox);
    expect((await orders.getOrders()).map((o) => o.order_number)).toContain('ORD-000111');
    server.up = true;
    await outbox.flush();
    expect(server.accepted.map((c) => c.path)).toEqual([
      '/v2/orders',
      '/v2/orders/9001/cancel',
      '/v2/payments',
    ]);
    expect(server.accepted[2].body).toMatchObject({ order_id: 9001 });
  });

  it('moves an unreadable stored outbox aside instead of overwriting it', async () => {
    localStorage.setItem(OUTBOX_STORAGE_KEY, '{"pending": [oops');
    const outbox = new Outbox(new FakeApi(), new LocalStorageOutboxStore());
    await outbox.ready;
    expect(outbox.pending).toHaveLength(0);
    expect(localStorage.getItem(OUTBOX_DAMAGED_KEY)).toBe('{"pending": [oops');
  });

  it('mirrored copies: the newest revision wins and one cleared store loses nothing', async () => {
    const disk = new MemoryOutboxStore();
    const local = new MemoryOutboxStore();
    const outbox = new Outbox(new FakeApi(), new MirroredOutboxStore([disk, local]));
    await outbox.enqueue({ kind: 'k', method: 'POST', path: '/v2/x', body: null, label: 'one' });
    disk.state = { revision: 0, pending: [], refused: [], idMap: {} }; // logout cleared the disk
    const reloaded = new Outbox(new FakeApi(), new MirroredOutboxStore([disk, local]));
    await reloaded.ready;
    expect(reloaded.pending.map((e) => e.label)).toEqual(['one']);
  });
});
