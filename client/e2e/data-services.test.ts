// The menu, the floor and the customers come from the real back end when it answers, from its
// last answers kept in the browser when it does not, and never from the built-in samples.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './support/back-end';
import { openHarness, type Harness, type HarnessRun } from './support/harness';

describe('data services in Chromium', () => {
  let run: HarnessRun;
  let backEnd: BackEnd;
  let page: Page;
  let session: Session;

  beforeAll(async () => {
    run = await openHarness();
    ({ backEnd, page, session } = run);
  });

  afterAll(() => run?.close());

  const read = () =>
    page.evaluate(async () => {
      const { menuService, tableService, customerService } = (window as unknown as { zm: Harness })
        .zm;
      return {
        items: (await menuService.getMenuItems(0, '', 'all', 0, true)).map((i) => i.name),
        tables: (await tableService.getTables(true)).map((t) => t.table_number),
        customers: (await customerService.getCustomers(true)).map((c) => c.name),
      };
    });

  it('reads what the back end holds while it is up', async () => {
    const menu = await backEnd.request('GET', '/v2/menu', undefined, session);
    const data = menu.data as { categories?: { id: number }[] } | { id: number }[];
    const categories = Array.isArray(data) ? data : (data.categories ?? []);
    await backEnd.request(
      'POST',
      '/v2/menu/items',
      { name: 'E2E Masala Dosa', category_id: categories[0].id, price: 99, is_available: 1 },
      session,
    );
    await backEnd.request('POST', '/v2/tables', { table_number: 'T-E2E', capacity: 2 }, session);
    await backEnd.request(
      'POST',
      '/v2/customers',
      { name: 'E2E Guest', phone: '7012345678' },
      session,
    );
    const seen = await read();
    expect(seen.items).toContain('E2E Masala Dosa');
    expect(seen.tables).toContain('T-E2E');
    expect(seen.customers).toContain('E2E Guest');
  });

  it('shows the last answers while the back end is down, and never the samples', async () => {
    await backEnd.stop();
    // A fresh client: nothing in memory, but the last answers are still in the browser's cache.
    await run.reopen();
    const kept = await read();
    expect(kept.items).toContain('E2E Masala Dosa');
    expect(kept.tables).toContain('T-E2E');
    expect(kept.customers).toContain('E2E Guest');

    // With nothing kept either, the lists are empty: a real session never shows samples.
    await page.evaluate(() => localStorage.clear());
    await run.reopen();
    expect(await read()).toEqual({ items: [], tables: [], customers: [] });
  });
});
