import { describe, expect, it } from 'vitest';
import { CustomerService } from '../customers/customer-service';
import { sampleCategories, sampleItems } from '../menu/menu-samples';
import { MenuService } from '../menu/menu-service';
import { Outbox } from './outbox';
import { MemoryOutboxStore } from './outbox-store';
import { sampleFloor } from '../tables/table-samples';
import { TableService } from '../tables/table-service';
import { FakeApi, FakeBackEnd, fail, memoryCache, offline, ok } from '../test-fakes';

/**
 * The three services on one outbox, as in the application, each holding the outlet's floor
 * and catalogue (the sample ones) as read from the server earlier.
 */
async function start(api: FakeApi, store = new MemoryOutboxStore()) {
  const outbox = new Outbox(api, store);
  const tableCache = memoryCache();
  await tableCache.set('dining_tables', sampleFloor());
  const menuCache = memoryCache();
  await menuCache.set('menu_catalog_data', {
    categories: sampleCategories(),
    items: sampleItems(),
  });
  const services = {
    outbox,
    customers: new CustomerService(api, memoryCache(), outbox),
    tables: new TableService(api, tableCache, outbox),
    menu: new MenuService(api, menuCache, outbox),
  };
  await services.tables.getTables();
  await services.menu.getMenuItems();
  return services;
}
type Services = Awaited<ReturnType<typeof start>>;

const writes: [string, (s: Services) => Promise<unknown>][] = [
  [
    'save_customer',
    (s) => s.customers.createOrUpdateCustomer({ name: 'Ira', phone: '7000011111' }),
  ],
  ['update_customer', (s) => s.customers.createOrUpdateCustomer({ id: 2, name: 'Priya S.' })],
  ['create_table', (s) => s.tables.createTable({ table_number: 'T-20' })],
  ['update_table', (s) => s.tables.updateTable(2, { capacity: 3 })],
  ['delete_table', (s) => s.tables.deleteTable(6)],
  ['create_reservation', (s) => s.tables.createReservation({ customer_name: 'Ira' })],
  ['add_to_waitlist', (s) => s.tables.addToWaitlist({ customer_name: 'Ira', party_size: 3 })],
  ['waitlist_status', (s) => s.tables.updateWaitlistStatus(5, 'seated')],
  ['create_category', (s) => s.menu.createCategory({ name: 'Soups' })],
  ['update_category', (s) => s.menu.updateCategory(2, { name: 'Mains' })],
  ['delete_category', (s) => s.menu.deleteCategory(6)],
  ['create_item', (s) => s.menu.createMenuItem({ name: 'Rasam', category_id: 1, price: 90 })],
  ['update_item', (s) => s.menu.toggleItemAvailability(4, false)],
  ['delete_item', (s) => s.menu.deleteMenuItem(7)],
];

describe('customer, table and menu writes through the outbox', () => {
  it.each(writes)('%s is kept when the back end cannot be reached', async (kind, write) => {
    const api = new FakeApi();
    const s = await start(api);
    await write(s);
    expect(s.outbox.pending.map((e) => e.kind)).toEqual([kind]);
    expect(api.calls.filter((c) => c.method !== 'GET')).toHaveLength(1);
    expect(api.calls.at(-1)?.headers?.['Idempotency-Key']).toBe(s.outbox.pending[0].key);

    api.otherwise(fail(503));
    await s.outbox.flush();
    expect(s.outbox.pending).toHaveLength(1);
  });

  it.each(writes)('%s refused by the back end is listed and not resent', async (kind, write) => {
    const api = new FakeApi().otherwise((call) =>
      call.method === 'GET' ? fail(503) : fail(422, 'Invalid'),
    );
    const s = await start(api);
    await write(s);
    expect(s.outbox.refused.map((e) => [e.kind, e.refused?.status])).toEqual([[kind, 422]]);
    expect(s.outbox.pending).toHaveLength(0);
    const sent = api.calls.length;
    await s.outbox.flush();
    expect(api.calls).toHaveLength(sent);
  });

  it.each([
    [
      'customer',
      async (s: Services) => {
        const c = await s.customers.createOrUpdateCustomer({ name: 'Ira', phone: '7000011111' });
        await s.customers.createOrUpdateCustomer({ id: c.id, name: 'Ira K' });
        return async () => (await s.customers.searchCustomers('ira k'))[0].id;
      },
      ['POST /v2/customers', 'PUT /v2/customers/501'],
    ],
    [
      'table',
      async (s: Services) => {
        const t = await s.tables.createTable({ table_number: 'T-20' });
        await s.tables.updateTable(t.id, { capacity: 6 });
        return async () => (await s.tables.getTables()).find((x) => x.table_number === 'T-20')?.id;
      },
      ['POST /v2/tables', 'PUT /v2/tables/501'],
    ],
    [
      'waitlist entry',
      async (s: Services) => {
        await s.tables.addToWaitlist({ customer_name: 'Ira', party_size: 3 });
        const [entry] = await s.tables.getWaitlist(true);
        await s.tables.updateWaitlistStatus(entry.id, 'seated');
        return async () => 501;
      },
      ['POST /v2/waitlist', 'PUT /v2/waitlist/501/status'],
    ],
    [
      'category and dish',
      async (s: Services) => {
        const c = await s.menu.createCategory({ name: 'Soups' });
        const i = await s.menu.createMenuItem({ name: 'Rasam', category_id: c.id, price: 90 });
        await s.menu.updateMenuItem(i.id, { price: 95 });
        return async () => (await s.menu.getMenuItems(501)).map((x) => [x.id, x.price]);
      },
      ['POST /v2/menu/categories', 'POST /v2/menu/items', 'PUT /v2/menu/items/502'],
    ],
  ])(
    'a %s created offline takes the issued id, and the writes queued behind follow it',
    async (_name, act, expected) => {
      const server = new FakeBackEnd(501);
      const s = await start(server.api);
      const read = await act(s);
      server.up = true;
      await s.outbox.flush();
      expect(server.writes()).toEqual(expected);
      expect(s.outbox.pending).toHaveLength(0);
      if (expected.length === 3) {
        expect(server.accepted[1].body).toMatchObject({ category_id: 501 });
        expect(await read()).toEqual([[502, 95]]);
      } else {
        expect(await read()).toBe(501);
      }
    },
  );

  it('lists unsynced records across fetches and a restart, then with their issued ids', async () => {
    const server = new FakeBackEnd(501);
    server.api.on('GET', '/v2/customers', () =>
      server.up ? ok([{ id: 9, name: 'Server Guest', phone: '7000099999' }]) : offline,
    );
    const store = new MemoryOutboxStore();
    const first = await start(server.api, store);
    await first.customers.createOrUpdateCustomer({ name: 'Ira', phone: '7000011111' });
    await first.tables.addToWaitlist({ customer_name: 'Dev', customer_phone: '1', party_size: 4 });
    await first.tables.createReservation({ customer_name: 'Noor', guest_count: 5 });
    await first.menu.createMenuItem({ name: 'Rasam', category_id: 1, price: 90 });

    const second = await start(server.api, store);
    const names = async (s: Services) => ({
      customers: (await s.customers.getCustomers(true)).map((c) => c.name),
      waitlist: (await s.tables.getWaitlist(true)).map((w) => [w.customer_name, w.party_size]),
      reservations: (await s.tables.getReservations(true)).map((r) => r.customer_name),
      items: (await s.menu.getMenuItems(0, 'rasam', 'all', 0, true)).map((i) => i.name),
    });
    const unsynced = await names(second);
    const [noor] = await second.tables.getReservations();
    expect(unsynced.customers).toContain('Ira');
    expect(unsynced).toMatchObject({
      waitlist: [['Dev', 4]],
      reservations: ['Noor'],
      items: ['Rasam'],
    });
    expect(await second.customers.lookupByPhone('7000011111')).toMatchObject({ name: 'Ira' });

    // The back end answers lists without them until the queued writes arrive.
    server.up = true;
    expect(await names(second)).toEqual({ ...unsynced, customers: ['Server Guest', 'Ira'] });
    await second.outbox.flush();
    expect(server.writes()).toEqual([
      'POST /v2/customers',
      'POST /v2/waitlist',
      'POST /v2/reservations',
      'POST /v2/menu/items',
    ]);
    expect((await second.customers.searchCustomers('Ira'))[0].id).toBe(501);
    expect(noor).toMatchObject({ id: 503, customer_name: 'Noor' });
  });

  it('a create whose answer was lost is sent again with its key and done once', async () => {
    const server = new FakeBackEnd(501);
    server.up = true;
    server.loseAnswers = 1;
    const s = await start(server.api);
    const party = await s.tables.createReservation({ customer_name: 'Noor', guest_count: 5 });
    await s.tables.updateTable(2, { capacity: 3 });
    await s.outbox.flush();
    expect(server.writes()).toEqual(['POST /v2/reservations', 'PUT /v2/tables/2']);
    const keys = server.api.calls.map((c) => c.headers?.['Idempotency-Key']);
    expect(keys[0]).toBe(keys[1]);
    expect(party.id).toBe(501);
  });

  it('a record deleted before its create was sent is not listed after a restart', async () => {
    const store = new MemoryOutboxStore();
    const first = await start(new FakeApi(), store);
    const table = await first.tables.createTable({ table_number: 'T-20' });
    await first.tables.updateTable(table.id, { capacity: 8 });
    await first.tables.deleteTable(table.id);
    const second = await start(new FakeApi(), store);
    expect((await second.tables.getTables()).map((t) => t.table_number)).not.toContain('T-20');
    expect(second.outbox.pending.map((e) => e.kind)).toEqual([
      'create_table',
      'update_table',
      'delete_table',
    ]);
  });
});
