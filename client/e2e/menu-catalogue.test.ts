// The menu catalogue pages in the built client in Chromium against the real back end: a
// delivery price set in the pricing matrix is stored, a bulk −5 % reaches every selected dish,
// and a catalogue exported as CSV and as an .xlsx workbook imports again without changing a row.
import { readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { openPage as openModulePage } from './support/navigate';
import { startStack, type Stack } from './support/stack';

type Variant = { id: number; name: string; price: number; sku: string };
type Dish = { id: number; name: string; price: number; variants: Variant[] };
type Tree = { categories: { name: string; items: Dish[] }[] };
type Price = {
  item_id: number;
  variant_id: number;
  location_id: number;
  channel: string;
  price: number;
};

describe('menu catalogue against the real back end', () => {
  let stack: Stack;
  let page: Page;
  let outlet: { id: number; name: string };

  const call = async <T>(method: string, path: string, body?: unknown): Promise<T> =>
    (await stack.backEnd.request(method, path, body, stack.session)).data as T;
  const dishes = async () =>
    (await call<Tree>('GET', '/v2/menu')).categories.flatMap((c) => c.items);
  const dish = async (name: string) => (await dishes()).find((d) => d.name === name)!;
  const until = async <T>(read: () => Promise<T>, check: (v: T) => boolean): Promise<T> => {
    for (let i = 0; i < 100; i++) {
      const value = await read();
      if (check(value)) return value;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`the server never reached the expected state: ${JSON.stringify(await read())}`);
  };
  const openPage = (label: string) => openModulePage(page, 'menu_management', label);

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    const login = await stack.backEnd.request('POST', '/v2/auth/login', {
      email: stack.backEnd.email,
      password: 'e2e-password-1234',
    });
    outlet = (login.data as { locations: { id: number; name: string }[] }).locations[0];
    const mains = await call<{ id: number }>('POST', '/v2/menu/categories', { name: 'Mains' });
    await call('POST', '/v2/menu/items', {
      name: 'Paneer Butter Masala',
      category_id: mains.id,
      price: 349,
      sku: 'PBM',
      description: 'Cottage cheese, tomato, butter, cream',
      variants: [
        { name: 'Half', price: 249 },
        { name: 'Full', price: 349, is_default: true },
      ],
    });
    await call('POST', '/v2/menu/items', {
      name: 'Paneer Tikka',
      category_id: mains.id,
      price: 280,
      dietary_type: 'veg',
      variants: [{ name: 'Regular', price: 280 }],
    });
    page = await openSignedIn(stack, { acceptDownloads: true });
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('stores a delivery price set in the pricing matrix', async () => {
    await openPage('Pricing Matrix');
    await page.getByText('Multi-Location Pricing Matrix').waitFor();
    await page.getByLabel('Search dish or category').fill('paneer butter');
    const row = page.getByRole('table', { name: 'Pricing Matrix' }).getByRole('row', {
      name: /Full/,
    });
    await row.getByRole('button', { name: 'Quick Edit' }).click();
    await row
      .getByLabel(`${outlet.name} Online Delivery price of Paneer Butter Masala Full`)
      .fill('389');
    await row.getByRole('button', { name: 'Save prices' }).click();
    await row.getByText('₹389.00').waitFor();
    const full = (await dish('Paneer Butter Masala')).variants.find((v) => v.name === 'Full')!;
    const stored = await call<Price[]>('GET', '/v2/menu/prices');
    expect(stored).toEqual([
      expect.objectContaining({
        variant_id: full.id,
        location_id: outlet.id,
        channel: 'delivery',
        price: 389,
      }),
    ]);
  });

  it('lowers the selected dishes by 5 % from the item master', async () => {
    await openPage('Item Master');
    await page.getByLabel('Search dishes').fill('paneer');
    await page.getByText('2 Dishes').waitFor();
    await page.getByRole('checkbox', { name: 'Select all dishes' }).click();
    await page.getByRole('button', { name: 'Update Prices' }).click();
    const dialog = page.getByRole('dialog', { name: 'Bulk Price Update Calculator' });
    await dialog.getByLabel('Percentage Value (%)').fill('-5');
    await dialog.getByRole('button', { name: 'Update 2 Prices' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('₹331.55').waitFor();
    const paneer = async () => (await dishes()).filter((d) => d.name.startsWith('Paneer'));
    await until(
      paneer,
      (two) =>
        two
          .map((d) => d.price)
          .sort()
          .join() === '266,331.55',
    );
  });

  for (const format of ['csv', 'excel'] as const) {
    it(`exports the catalogue as ${format} and imports it again without a change`, async () => {
      const before = await call<Tree>('GET', '/v2/menu');
      await openPage('Bulk Operations');
      await page.getByRole('button', { name: 'Export Catalog' }).click();
      const exporting = page.getByRole('dialog', { name: 'Export Data to CSV / Excel' });
      await exporting.getByLabel('File Format').selectOption(format);
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        exporting.getByRole('button', { name: 'Download Export' }).click(),
      ]);
      const name = download.suggestedFilename();
      expect(name).toMatch(format === 'csv' ? /^zelmora_items_export_\d+\.csv$/ : /\.xlsx$/);
      const file = await download.path();
      if (format === 'csv') {
        const text = readFileSync(file, 'utf8');
        expect(text.split('\n')[0]).toMatch(/^Dish Name,Category,Base Price \(INR\),HSN Code,/);
        expect(text).toContain('Paneer Butter Masala,Mains,331.55,996331,veg,PBM,');
      }

      await page.getByRole('button', { name: 'Import Catalog' }).click();
      const importing = page.getByRole('dialog', { name: 'Import Menu Catalog' });
      await importing.getByLabel('Catalogue file').setInputFiles({
        name,
        mimeType: 'application/octet-stream',
        buffer: readFileSync(file),
      });
      await importing.getByRole('button', { name: 'Import File' }).click();
      // The demo seed holds a variant without an SKU, which the server's write path never
      // leaves empty: the first import of such a dish fills the SKU in and changes nothing else.
      const all = before.categories.flatMap((c) => c.items);
      const count = all.length;
      const filled = all.filter((d) => d.variants.some((v) => v.sku === '')).length;
      await importing
        .getByText(
          `Successfully imported ${count} catalog records! ` +
            `(0 created, ${filled} updated, ${count - filled} unchanged)`,
        )
        .waitFor();
      const after = await call<Tree>('GET', '/v2/menu');
      for (const [c, category] of after.categories.entries()) {
        for (const [i, item] of category.items.entries()) {
          for (const [v, variant] of item.variants.entries()) {
            if (before.categories[c].items[i].variants[v].sku === '') variant.sku = '';
          }
        }
      }
      expect(after).toEqual(before);
    });
  }
});
