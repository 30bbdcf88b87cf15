// The menu, the floor and the customers come from the real back end when it answers and
// from the built-in samples when it does not.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import type { ViteDevServer } from 'vite';
import type { Harness } from './data/harness';
import {
  BackEnd,
  freePort,
  launchChromium,
  openHarness,
  startHarness,
  type Session,
} from './data/setup';

describe('data services in Chromium', () => {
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
    browser = await launchChromium();
    page = await browser.newPage();
    await openHarness(page, origin, session);
  });

  afterAll(async () => {
    await browser?.close();
    await backEnd?.dispose();
    await vite?.close();
  });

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

  it('falls back to the samples when the back end is down', async () => {
    await backEnd.stop();
    // A fresh client: nothing from the earlier answers in memory or in the browser's cache.
    await page.evaluate(() => localStorage.clear());
    await openHarness(page, new URL(page.url()).origin, session);
    const seen = await read();
    expect(seen.items).toHaveLength(7);
    expect(seen.items).toContain('Belgian Molten Chocolate Lava Cake');
    expect(seen.tables).toEqual(['T-01', 'T-02', 'T-03', 'T-04', 'T-05', 'T-06']);
    expect(seen.customers).toHaveLength(4);
    expect(seen.items).not.toContain('E2E Masala Dosa');
  });
});
