import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { normalizeOrder, OrderService, type OrderLineInput } from './order-service';
import { sampleOrders } from './order-samples';
import { Outbox } from '../outbox/outbox';
import { MemoryOutboxStore } from '../outbox/outbox-store';
import { FakeApi, memoryCache, ok } from '../test-fakes';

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
    selected_addons: [{ price: 60 }],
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
      delivery: { delivery_address: '124 Park View Lane, Downtown' },
      invoices: [{ invoice_number: 'INV-849104', status: 'paid', grand_total: 546 }],
      payments: [{ method: 'cash', amount: 546, cash_tendered: 600, change_amount: 54 }],
      kitchen_tickets: [{ ticket_number: 'KOT-1003', status: 'delivered' }],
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
      kitchen_tickets: [{ ticket_number: 'KOT-5', status: 'delivered', items: [{ name: 'Tea' }] }],
      delivery: { delivery_address: '124 Park View Lane, Downtown' },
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
      total_price: 698,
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
    expect(result.invoice.invoice_number).toBe('INV/2026-27/000001');
    const detail = await service.getOrderById(1002);
    expect(detail?.status).toBe('completed');
    expect(detail?.invoices[0].invoice_number).toBe('INV/2026-27/000001');
  });

  it('keeps the local invoice number while the payment is unsynced', async () => {
    const api = new FakeApi();
    const { service } = await seededService(api);
    api.on('GET', '/v2/orders', { success: false, status: 0, message: 'down' });
    const result = await service.recordPayment(1002, { method: 'upi', amount: 716.5 });
    expect(result.invoice.invoice_number).toMatch(/^INV-\d{6}$/);
    expect(result.invoice).toMatchObject({ subtotal: 730, discount_amount: 50, tax_amount: 36.5 });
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
