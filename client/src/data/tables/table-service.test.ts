import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { sampleFloor } from './table-samples';
import { normalizeTable, TableService } from './table-service';
import { FakeApi, fail, memoryCache, ok } from '../test-fakes';

describe('normalizeTable', () => {
  it.each([
    ['vacant reads as available', { id: 1, status: 'vacant' }, { status: 'available' }],
    ['no status but occupied flag', { id: 1, is_occupied: true }, { status: 'occupied' }],
    ['billed passes through', { id: 1, status: 'billed' }, { status: 'billed' }],
    [
      'no geometry',
      { id: '9' },
      { id: 9, pos_x: 50, pos_y: 50, width: 100, height: 100, shape: 'rect', table_number: 'T-9' },
    ],
    ['position 0 is kept', { id: 1, pos_x: 0, width: '60' }, { pos_x: 0, width: 60 }],
    ['name as label', { id: 1, name: 'Patio 2' }, { table_number: 'Patio 2' }],
    [
      'section and guest alternatives',
      { id: 1, section: 'Rooftop', customer_name: 'Ravi', capacity: '6' },
      { area_name: 'Rooftop', guest_name: 'Ravi', capacity: 6 },
    ],
  ])('%s', (_name, raw, expected) => expect(normalizeTable(raw)).toMatchObject(expected));
});

describe('TableService', () => {
  afterEach(() => setDemoMode(false));

  it('shows the sample floor only in the demo; a real outlet without tables has none', async () => {
    setDemoMode(true);
    const floor = await new TableService(new FakeApi(), memoryCache()).getTables();
    expect(floor).toHaveLength(6);
    expect(floor.filter((t) => t.status === 'occupied').map((t) => t.id)).toEqual([1]);
    setDemoMode(false);
    const api = new FakeApi();
    const tables = new TableService(api, memoryCache());
    expect(await tables.getTables()).toEqual([]);
    api.on('GET', '/v2/tables', ok({ tables: [] }));
    expect(await tables.getTables(true)).toEqual([]);
  });

  it('labels a new table after the known count and sends available as vacant', async () => {
    const api = new FakeApi()
      .on('POST', '/v2/tables', ok({ id: 70 }))
      .on('PUT', '/v2/tables/2', ok({}))
      .on('DELETE', '/v2/tables/70', ok({}))
      .on('GET', '/v2/tables', ok(sampleFloor()));
    const tables = new TableService(api, memoryCache());
    await tables.getTables();
    const created = await tables.createTable({});
    expect(created).toMatchObject({ id: 70, table_number: 'T-7', status: 'available' });
    await tables.updateTable(2, { status: 'available' });
    expect(api.callsTo('PUT', '/v2/tables/2')[0].body).toEqual({ status: 'vacant' });
    await expect(tables.updateTable(99, { capacity: 2 })).rejects.toThrow('Table not found');
    expect(await tables.deleteTable(created.id)).toBe(true);
    expect(await tables.deleteTable(created.id)).toBe(false);
  });

  it('reads reservations (even an empty list) and the waitlist with defaults', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/reservations', ok({ reservations: [{ id: '3', customer_email: '' }] }))
      .on('GET', '/v2/waitlist', ok([{ id: 5, customer_name: 'Kiran' }]))
      .on('PUT', '/v2/waitlist/5/status', ok({}))
      .on('POST', '/v2/waitlist', fail(422, 'Name and phone are required'));
    const tables = new TableService(api, memoryCache());
    const [reservation] = await tables.getReservations();
    expect(reservation).toMatchObject({ id: 3, guest_count: 2, status: 'confirmed' });
    expect(reservation).not.toHaveProperty('customer_email');
    expect(await tables.getWaitlist()).toMatchObject([
      { id: 5, party_size: 2, estimated_wait_min: 15, status: 'waiting' },
    ]);
    expect(await tables.updateWaitlistStatus(5, 'seated')).toBe(true);
    expect(await tables.addToWaitlist({ customer_name: 'Kiran' })).toBe(false);
    expect(await new TableService(new FakeApi(), memoryCache()).getWaitlist()).toEqual([]);
  });

  it('creates a reservation locally when the server is down', async () => {
    const tables = new TableService(new FakeApi(), memoryCache());
    const made = await tables.createReservation({ customer_phone: '98' });
    expect(made).toMatchObject({ customer_name: 'Guest', guest_count: 2, status: 'confirmed' });
    expect(await tables.getReservations()).toEqual([made]);
  });
});
