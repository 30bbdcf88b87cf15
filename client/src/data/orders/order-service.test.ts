import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { normalizeOrder, OrderService, type OrderLineInput } from './order-service';
import { sampleOrders } from './order-samples';
import { Outbox } from '../outbox/outbox';
import { MemoryOutboxStore } from '../outbox/outbox-store';
import { FakeApi, fail, memoryCache, ok } from '../test-fakes';

function makeService(api: FakeApi) {
  const outbox = new Outbox(api, new MemoryOutboxStore());
  return { service: new OrderService(api, memoryCache(), outbox), outbox };
}

/** A service that has read the outlet's orders (the sample orders, as the server's) once. */
async function seededService(api: FakeApi) {
  api.on('GET', '/v2/orders', ok(sampleOrders()));
  const made = makeService(api);
  await made.service.getOrders();
  return made;
}

const cart: OrderLineInput[] = [
  {
    menu_item_id: 1,
    variant_id: 11,
    name: 'Truffle Mushroom Arancini',
    variant_name: '4 Pieces',
    unit_price: 349,
    quantity: 2,
    selected_addons: [{ id: 7, name: 'Truffle Oil', price: 60 }],
    notes: 'No Onion / Garlic',
  },
  { menu_item_id: 3, name: 'Quattro Formaggi Sourdough Pizza', unit_price: 700, quantity: 1 },
];

describe('normalizeOrder', () => {
  it.each([
    [
      'placed, tax as text, no number',
      { id: 77, status: 'placed', tax_total: '52.50' },
      { status: 'pending', tax_amount: 52.5, order_number: 'ORD-77' },
    ],
    ['preparing reads as cooking', { id: 5, status: 'preparing' }, { status: 'cooking' }],
    ['table 7 without label', { id: 1, table_id: 7 }, { table_number: 'T-07' }],
    ['table 12 without label', { id: 1, table_id: 12 }, { table_number: 'T-12' }],
    [
      'missing fields take defaults',
      { id: 2 },
      {
        business_id: 1,
        customer_name: 'Walk-in Guest',
        order_type: 'dine_in',
        status: 'pending',
        items: [],
      },
    ],
    [
      'alternative money and line fields',
      {
        id: 3,
        grand_total: '105',
        discount_total: 5,
        items: [{ id: 9, item_id: 4, name: 'Espresso', price: '50', total: 100, quantity: '2' }],
      },
      {
        total_amount: 105,
        discount_amount: 5,
        items: [
          {
            id: 9,
            menu_item_id: 4,
            item_name: 'Espresso',
            quantity: 2,
            unit_price: 50,
            total_price: 100,
          },
        ],
      },
    ],
    [
      'lines as JSON text',
      { id: 4, items_json: '[{"item_name":"Tea"}]' },
      { items: [{ item_name: 'Tea' }] },
    ],
  ])('%s', (_name, raw, expected) => {
    expect(normalizeOrder(raw)).toMatchObject(expected);
  });
});

describe('OrderService reads', () => {
  let api: FakeApi;
  beforeEach(() => {
    api = new FakeApi();
  });

  afterEach(() => setDemoMode(false));

  it('shows no invented orders live: an empty answer or an unreachable server with nothing kept is an empty list', async () => {
    expect(await makeService(api).service.getOrders()).toEqual([]);
    api.on('GET', '/v2/orders', ok({ orders: [] }));
    expect(await makeService(api).service.getOrders('all', true)).toEqual([]);
  });

  it('shows the sample orders only in the demo, without asking any server', async () => {
    setDemoMode(true);
    expect((await makeService(api).service.getOrders()).map((o) => o.id)).toEqual([
      1001, 1002, 1003,
    ]);
    expect(api.calls).toHaveLength(0);
  });

  it('shows the last orders the server gave while it cannot be reached', async () => {
    const cache = memoryCache();
    const outbox = new Outbox(api, new MemoryOutboxStore());
    api.on('GET', '/v2/orders', ok([{ id: 7, status: 'placed' }]));
    await new OrderService(api, cache, outbox).getOrders();
    api.on('GET', '/v2/orders', { success: false, status: 0, message: 'down' });
    const later = new OrderService(api, cache, outbox);
    expect((await later.getOrders('all', true)).map((o) => o.id)).toEqual([7]);
  });

  it('filters pending as pending or placed and any other status exactly', async () => {
    api.on(
      'GET',
      '/v2/orders',
      ok([
        { id: 1, status: 'placed' },
        { id: 2, status: 'pending' },
        { id: 3, status: 'cooking' },
        { id: 4, status: 'served' },
      ]),
    );
    const { service } = makeService(api);
    expect((await service.getOrders('pending')).map((o) => o.id)).toEqual([1, 2]);
    expect((await service.getOrders('cooking')).map((o) => o.id)).toEqual([3]);
    // The second read came from the cache.
    expect(api.callsTo('GET', '/v2/orders')).toHaveLength(1);
  });

  it('builds the local detail of the completed delivery sample order', async () => {
    setDemoMode(true);
    const detail = await makeService(api).service.getOrderById(1003);
    expect(detail).toMatchObject({
      channel_name: 'Direct Counter POS',
      payment_status: 'paid',
      delivery: { delivery_address: '' },
      invoices: [],
      payments: [{ method: 'cash', amount: 546, cash_tendered: 600, change_amount: 54 }],
      kitchen_tickets: [],
    });
    expect(detail?.payments).toHaveLength(1);
    const dineIn = await makeService(api).service.getOrderById(1001);
    expect(dineIn).toMatchObject({ channel_name: 'POS Terminal (Table)', payments: [] });
    expect(await makeService(api).service.getOrderById(999)).toBeNull();
  });

  it('builds the detail from the server answer with its defaults', async () => {
    api.on(
      'GET',
      '/v2/orders/5',
      ok({
        order: {
          id: 5,
          order_type: 'delivery',
          status: 'completed',
          table_id: 3,
          tax_total: 10,
          grand_total: 210,
          subtotal: 200,
          items: [{ id: 1, item_name: 'Tea', quantity: 2 }],
          invoices: [{ id: 8, invoice_number: 'INV/25-26/1' }],
        },
      }),
    );
    expect(await makeService(api).service.getOrderById(5)).toMatchObject({
      channel_name: 'POS Counter',
      table_number: 'T-03',
      guest_count: 2,
      payment_status: 'unpaid',
      items: [{ status: 'pending', addons: [] }],
      invoices: [{ order_id: 5, tax_amount: 10, grand_total: 210, hsn_sac_code: '996331' }],
      kitchen_tickets: [],
      delivery: { delivery_address: '' },
    });
    api.on(
      'GET',
      '/v2/orders/6',
      ok({
        order: {
          id: 6,
          order_type: 'delivery',
          status: 'completed',
          kot_number: 'KOT-0006',
          delivery_address: '12 CMH Road',
          items: [
            { id: 1, item_name: 'Tea', quantity: 2, addons: [{ id: 1, name: 'Honey', price: 10 }] },
          ],
        },
      }),
    );
    expect(await makeService(api).service.getOrderById(6)).toMatchObject({
      kot_number: 'KOT-0006',
      kitchen_tickets: [
        {
          ticket_number: 'KOT-0006',
          status: 'delivered',
          items: [{ name: 'Tea', addons: [{ name: 'Honey' }] }],
        },
      ],
      delivery: { delivery_address: '12 CMH Road' },
    });
  });
});

describe('OrderService writes', () => {
  it('prices a cart with add-ons and keeps the local id while the server is down', async () => {
    const api = new FakeApi();
    const { service } = makeService(api);
    const order = await service.createOrder(cart, 'dine_in', 4, '', '');
    expect(order).toMatchObject({
      subtotal: 1518,
      tax_amount: 75.9,
      total_amount: 1593.9,
      table_number: 'T-04',
      customer_name: 'Walk-in Guest',
      status: 'pending',
      sync_status: 'pending',
    });
    expect(order.items[0]).toMatchObject({
      id: 1,
      item_name: 'Truffle Mushroom Arancini (4 Pieces)',
      total_price: 818,
      notes: 'No Onion / Garlic',
      addons: [{ id: 7, name: 'Truffle Oil', price: 60 }],
    });
    expect(order.order_number).toBe(`ORD-${String(order.id).slice(-6)}`);
    expect((await service.getOrders())[0]).toBe(order);
  });

  it('taxes the discounted and charged amount the way the bill does and sends both', async () => {
    const api = new FakeApi().on('POST', '/v2/orders', ok({ id: 5001 }, 201));
    const { service } = makeService(api);
    // taxable 1518 − 100 + 50 = 1468; CGST = SGST = 36.70.
    const order = await service.createOrder(cart, 'takeaway', null, 'Asha', '98', {
      discount: 100,
      charge: 50,
    });
    expect(order).toMatchObject({
      id: 5001,
      discount_amount: 100,
      charge_amount: 50,
      tax_amount: 73.4,
      total_amount: 1541.4,
    });
    expect(order.sync_status).toBeUndefined();
    const [call] = api.callsTo('POST', '/v2/orders');
    expect(call.body).toMatchObject({
      table_id: null,
      discount_amount: 100,
      charge_amount: 50,
      tax_amount: 73.4,
      total_amount: 1541.4,
      items: [
        { menu_item_id: 1, variant_id: 11, quantity: 2, unit_price: 349 },
        { menu_item_id: 3, variant_id: null, quantity: 1, unit_price: 700 },
      ],
    });
    expect(call.headers?.['Idempotency-Key']).toMatch(/.+/);
    expect((await service.getOrderById(5001))?.charge_total).toBe(50);
  });

  it.each([
    ['cooking', 'preparing'],
    ['pending', 'placed'],
    ['served', 'served'],
  ])('sends status %s as %s', async (status, sent) => {
    const api = new FakeApi().on('PUT', '/v2/orders/1001/status', ok({}));
    const { service } = await seededService(api);
    await service.updateOrderStatus(1001, status);
    expect(api.callsTo('PUT')[0].body).toEqual({ status: sent });
    expect((await service.getOrderById(1001))?.status).toBe(status);
  });

  it('records a cash payment, completes the order and takes the issued invoice number', async () => {
    const api = new FakeApi().on(
      'POST',
      '/v2/payments',
      ok({ payment: { id: 3 }, invoice: { id: 9, invoice_number: 'INV/2026-27/000001' } }),
    );
    const { service } = await seededService(api);
    const result = await service.recordPayment(1002, {
      method: 'cash',
      amount: 546,
      cash_tendered: 600,
      change_amount: 54,
    });
    expect(result.payment).toMatchObject({ method: 'cash', cash_tendered: 600, change_amount: 54 });
    expect(api.callsTo('POST', '/v2/payments')[0].body).toMatchObject({
      order_id: 1002,
      payment_method_id: 1,
      amount: 546,
    });
    expect(result.outcome).toBe('settled');
    expect(result.invoice?.invoice_number).toBe('INV/2026-27/000001');
    const detail = await service.getOrderById(1002);
    expect(detail?.status).toBe('completed');
    expect(detail?.invoices[0].invoice_number).toBe('INV/2026-27/000001');
  });

  it('issues no invoice of its own while the payment is unsynced', async () => {
    const api = new FakeApi();
    const { service } = await seededService(api);
    api.on('GET', '/v2/orders', { success: false, status: 0, message: 'down' });
    const result = await service.recordPayment(1002, { method: 'upi', amount: 716.5 });
    expect(result).toMatchObject({ outcome: 'queued', invoice: null });
    expect((await service.getOrderById(1002))?.invoices).toEqual([]);
  });

  it('reports a cancellation as taken only when the server took it', async () => {
    const api = new FakeApi();
    const { service } = await seededService(api);
    expect(await service.cancelOrder(1001, 'guest left')).toBe(false);
    api.on('POST', '/v2/orders/1001/cancel', ok({})).on('POST', '/v2/orders/1002/cancel', ok({}));
    expect(await service.cancelOrder(1002, 'duplicate')).toBe(true);
    for (const id of [1001, 1002]) {
      expect((await service.getOrderById(id))?.status).toBe('cancelled');
    }
  });
});

describe('OrderService against the till contract', () => {
  it('sends what the cashier typed: line notes, priced add-ons, guests, note, address, customer', async () => {
    const api = new FakeApi().on('POST', '/v2/orders', ok({ id: 77, kot_number: 'KOT-0042' }, 201));
    const { service } = makeService(api);
    await service.createOrder(cart, 'delivery', 4, 'Asha', '9820012345', undefined, {
      guest_count: 3,
      notes: 'Ring twice',
      delivery_address: '12 CMH Road',
      customer_id: 15,
    });
    const body = api.callsTo('POST', '/v2/orders')[0].body as Record<string, unknown>;
    expect(body).toMatchObject({
      order_type: 'delivery',
      table_id: null,
      guest_count: 3,
      notes: 'Ring twice',
      delivery_address: '12 CMH Road',
      customer_id: 15,
      customer_name: 'Asha',
      subtotal: 1518,
      items: [
        {
          notes: 'No Onion / Garlic',
          selected_addons: [{ id: 7, name: 'Truffle Oil', price: 60 }],
        },
        { selected_addons: [] },
      ],
    });
    expect(Date.parse(String(body.created_at))).not.toBeNaN();
  });

  it('keeps the time the order was taken when the outbox sends it later', async () => {
    const api = new FakeApi();
    const { service, outbox } = makeService(api);
    const order = await service.createOrder(cart, 'takeaway', null, '', '');
    api.on('POST', '/v2/orders', ok({ id: 78 }, 201));
    await new Promise((r) => setTimeout(r, 5));
    await outbox.flush();
    expect(api.callsTo('POST', '/v2/orders').at(-1)?.body).toMatchObject({
      created_at: order.created_at,
    });
  });

  it('refuses a dine-in order without a table and sends none for takeaway', async () => {
    const api = new FakeApi().on('POST', '/v2/orders', ok({ id: 79 }, 201));
    const { service } = makeService(api);
    await expect(service.createOrder(cart, 'dine_in', null, '', '')).rejects.toThrow(
      'Choose a table',
    );
    expect(api.callsTo('POST')).toHaveLength(0);
    await service.createOrder(cart, 'takeaway', 4, '', '');
    expect(api.callsTo('POST', '/v2/orders')[0].body).toMatchObject({ table_id: null });
  });

  it.each([
    ['an unavailable dish', 409, 'Truffle Mushroom Arancini is not available right now'],
    ['a table of another outlet', 400, 'table_id: choose a table of this outlet'],
  ])("shows the server's refusal of %s", async (_name, status, message) => {
    const api = new FakeApi().on('POST', '/v2/orders', fail(status, message));
    const { service } = makeService(api);
    await expect(service.createOrder(cart, 'dine_in', 4, '', '')).rejects.toThrow(message);
  });

  it("reads the server's order: ticket number, invoice, payment state, next statuses, add-ons", () => {
    const order = normalizeOrder({
      id: 5,
      status: 'served',
      kot_number: 'KOT-0042',
      invoice_number: null,
      payment_status: 'partly_paid',
      amount_paid: 500,
      amount_due: 295.9,
      next_statuses: ['completed', 'cancelled'],
      business_date: '2026-12-16',
      items: [
        {
          item_name: 'Arancini',
          quantity: 2,
          unit_price: 349,
          total_price: 758,
          notes: 'No Onion / Garlic',
          addons: [{ id: 3, name: 'Truffle Oil', price: 30 }],
        },
      ],
    });
    expect(order).toMatchObject({
      kot_number: 'KOT-0042',
      invoice_number: null,
      payment_status: 'partly_paid',
      amount_due: 295.9,
      next_statuses: ['completed', 'cancelled'],
      business_date: '2026-12-16',
      items: [{ notes: 'No Onion / Garlic', addons: [{ id: 3, name: 'Truffle Oil', price: 30 }] }],
    });
  });

  it('sends tender, card digits and points, and shows the change the server worked out', async () => {
    const api = new FakeApi().on(
      'POST',
      '/v2/payments',
      ok(
        {
          payment: { id: 3, cash_tendered: 1000, change_amount: 254.1 },
          invoice: { id: 9, invoice_number: 'KV/2627/000001' },
          order_id: 1002,
          order: { id: 1002, status: 'completed', payment_status: 'paid', amount_due: 0 },
        },
        201,
      ),
    );
    const { service } = makeService(api);
    const result = await service.recordPayment(1002, {
      method: 'cash',
      amount: 745.9,
      cash_tendered: 1000,
      change_amount: 250,
      loyalty_points_redeemed: 50,
    });
    expect(api.callsTo('POST', '/v2/payments')[0].body).toMatchObject({
      method: 'cash',
      cash_tendered: 1000,
      loyalty_points_redeemed: 50,
    });
    expect(result).toMatchObject({ outcome: 'settled', payment: { change_amount: 254.1 } });
    const card = new FakeApi().on(
      'POST',
      '/v2/payments',
      ok({ payment: { id: 4 }, invoice: null }),
    );
    await makeService(card).service.recordPayment(1002, {
      method: 'card',
      amount: 100,
      card_last4: '4829',
    });
    const cardBody = card.callsTo('POST', '/v2/payments')[0].body as Record<string, unknown>;
    expect(cardBody).toMatchObject({ method: 'card', card_last4: '4829' });
    expect(cardBody).not.toHaveProperty('cash_tendered');
  });

  it('reports a partly paid order as such, without an invoice or completion', async () => {
    const api = new FakeApi().on(
      'POST',
      '/v2/payments',
      ok({
        payment: { id: 3 },
        invoice: null,
        order: { id: 1002, status: 'served', payment_status: 'partly_paid', amount_due: 216.5 },
      }),
    );
    const { service } = await seededService(api);
    const result = await service.recordPayment(1002, { method: 'upi', amount: 500 });
    expect(result).toMatchObject({ outcome: 'partly_paid', invoice: null, amount_due: 216.5 });
    // The next read of the list is the server's, which holds the part payment.
    api.on(
      'GET',
      '/v2/orders',
      ok(
        sampleOrders().map((o) =>
          o.id === 1002 ? { ...o, status: 'served', payment_status: 'partly_paid' } : o,
        ),
      ),
    );
    const order = (await service.getOrders()).find((o) => o.id === 1002);
    expect(order).toMatchObject({ status: 'served', payment_status: 'partly_paid' });
  });

  it.each([
    ['payments', 'POST', '/v2/payments', 'loyalty_points_redeemed: more than the balance of 20'],
    ['status', 'PUT', '/v2/orders/1001/status', 'Settle the bill before completing the order'],
  ])('gives the refusal text of a %s write', async (kind, method, path, message) => {
    const api = new FakeApi().on(method, path, fail(409, message));
    const { service } = await seededService(api);
    if (kind === 'payments') {
      await expect(
        service.recordPayment(1002, { method: 'cash', amount: 10, loyalty_points_redeemed: 99 }),
      ).rejects.toThrow(message);
    } else {
      expect(await service.updateOrderStatus(1001, 'completed')).toEqual({ refused: message });
      expect((await service.getOrders()).find((o) => o.id === 1001)?.status).toBe('cooking');
    }
  });
});
