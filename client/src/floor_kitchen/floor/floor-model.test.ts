import { describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { TableService, type DiningTable } from '@/data/tables/table-service';
import { FakeApi, memoryCache } from '@/data/test-fakes';
import {
  bookingTime,
  filterTables,
  parseGuestCount,
  slicePage,
  toReservationRow,
  viewFromPage,
} from './floor-model';

async function sampleFloor(): Promise<DiningTable[]> {
  // The demo's floor: the service's sample tables.
  setDemoMode(true);
  try {
    return await new TableService(new FakeApi(), memoryCache()).getTables();
  } finally {
    setDemoMode(false);
  }
}

const billed: DiningTable = {
  id: 7,
  table_number: 'T-07',
  capacity: 2,
  area_name: 'Outdoor Patio',
  status: 'billed',
  pos_x: 50,
  pos_y: 50,
  width: 100,
  height: 100,
  shape: 'rect',
};

describe('filterTables', () => {
  it.each([
    ['all', '', ['T-01', 'T-02', 'T-03', 'T-04', 'T-05', 'T-06', 'T-07']],
    ['all', 'MAIN', ['T-01', 'T-02', 'T-03', 'T-04']],
    ['all', 'lounge', ['T-05']],
    ['all', '   ', ['T-01', 'T-02', 'T-03', 'T-04', 'T-05', 'T-06', 'T-07']],
    ['all', ' t-0 ', ['T-01', 'T-02', 'T-03', 'T-04', 'T-05', 'T-06', 'T-07']],
    ['reserved', '', ['T-03']],
    ['available', 'patio', ['T-06']],
    ['occupied', 'lounge', []],
    ['billed', '', ['T-07']],
  ])('status %s, search "%s"', async (status, search, expected) => {
    const tables = [...(await sampleFloor()), billed];
    expect(filterTables(tables, status, search).map((t) => t.table_number)).toEqual(expected);
  });

  it('matches the guest name and keeps billed tables out of the named filters', async () => {
    const tables = [...(await sampleFloor()), billed];
    const guest = tables[0].guest_name!;
    expect(filterTables(tables, 'all', guest.toUpperCase()).map((t) => t.id)).toEqual([1]);
    for (const status of ['available', 'occupied', 'reserved']) {
      expect(filterTables(tables, status, '').some((t) => t.status === 'billed')).toBe(false);
    }
  });
});

describe('slicePage', () => {
  const list = Array.from({ length: 23 }, (_, i) => i + 1);
  it.each([
    [1, 1, 10, 3],
    [3, 21, 23, 3],
    [9, 21, 23, 3],
  ])('page %i shows %i to %i of %i pages', (page, first, last, pages) => {
    expect(slicePage(list, page)).toMatchObject({ first, last, pages, total: 23 });
  });

  it('shows nothing as 0 to 0 on one page', () => {
    expect(slicePage([], 1)).toMatchObject({ rows: [], first: 0, last: 0, pages: 1, page: 1 });
  });
});

describe('booking input', () => {
  it.each([
    ['4', 4],
    ['12', 12],
    ['0', 2],
    ['abc', 2],
    ['', 2],
    ['-3', 2],
    ['3.7', 3],
  ])('guest count "%s" is stored as %i', (text, count) => {
    expect(parseGuestCount(text)).toBe(count);
  });

  it('books for the moment of saving unless a valid date and time is given', () => {
    const now = new Date('2026-08-13T18:30:00Z');
    expect(bookingTime('', now)).toBe('2026-08-13T18:30:00.000Z');
    expect(bookingTime('2026-08-14T20:00', now)).toBe(new Date(2026, 7, 14, 20, 0).toISOString());
    expect(bookingTime('not a date', now)).toBeUndefined();
  });
});

describe('page helpers', () => {
  it.each([
    ['reservations', 'reservations'],
    ['waitlist', 'waitlist'],
    ['floor_map', 'floor'],
    [undefined, 'floor'],
  ])('sub-page %s opens the %s view', (page, view) => {
    expect(viewFromPage(page)).toBe(view);
  });

  it('labels a back-end reservation with its table number', async () => {
    const tables = await sampleFloor();
    const base = {
      id: 9,
      business_id: 1,
      location_id: 1,
      customer_name: 'A',
      customer_phone: '',
      guest_count: 2,
      reservation_time: '2026-08-13T20:00:00Z',
      status: 'confirmed',
      created_at: '',
    };
    expect(toReservationRow({ ...base, table_id: 4 }, tables).table_number).toBe('T-04');
    expect(toReservationRow({ ...base, table_id: 99 }, tables).table_number).toBe('');
    expect(toReservationRow(base, tables).table_number).toBe('');
  });
});
