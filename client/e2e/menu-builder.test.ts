// The menu builder in the built client in Chromium against the real back end: a dish made in
// quick create, given a variant, a tag and an add-on group in the full editor, kept across a
// reload; and a menu unpublished and published again from the builder.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { until } from './support/navigate';
import { startStack, type Stack } from './support/stack';

type Named = { id: number; name: string };
type Item = Named & {
  variants: (Named & { sku: string; price: number; is_default: number })[];
  tags: Named[];
  addon_groups: Named[];
  tax_group_id: number;
};
type Menu = Named & { status: string };

describe('menu builder against the real back end', () => {
  let stack: Stack;
  let page: Page;

  const request = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const { data } = await stack.backEnd.request(method, path, body, stack.session);
    return data as T;
  };
  const dishNamed = async (name: string) => {
    const { categories } = await request<{ categories: { items: Item[] }[] }>('GET', '/v2/menu');
    return categories.flatMap((c) => c.items).find((i) => i.name === name);
  };
  const openBuilder = async () => {
    const module = page.locator('[data-module="menu_management"]');
    const toggle = module.locator('> button');
    if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
    await module.getByRole('button', { name: 'Menu Builder', exact: true }).click();
    await page.getByRole('heading', { name: /All-Day Main Menu/ }).waitFor();
  };
  const tab = (name: string) => page.getByRole('tab', { name });

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    await request('POST', '/v2/menu/tags', { name: 'Spicy', badge_color: '#f97316' });
    await request('POST', '/v2/menu/addon-groups', {
      name: 'Dips',
      min_selection: 0,
      max_selection: 2,
      options: [{ name: 'Mint Chutney', price: 20 }],
    });
    const menu = await request<Menu>('POST', '/v2/menus', {
      name: 'All-Day Main Menu',
      type: 'all',
      status: 'active',
    });
    expect(menu.id).toBe(1);
    page = await openSignedIn(stack);
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('quick-creates a dish and keeps its variant, tag and add-on group across a reload', async () => {
    await openBuilder();
    await page.getByRole('button', { name: 'Quick Add Item' }).click();
    const quick = page.getByRole('dialog', { name: 'Quick Create Item' });
    await quick.getByLabel('Dish Name *').fill('Paneer Tikka');
    await quick.getByLabel('Base Price (₹) *').fill('280');
    await quick.getByRole('button', { name: 'Save & Open 9-Tab Editor' }).click();
    await quick.waitFor({ state: 'detached' });
    await page.getByText(/Item ID #\d+/).waitFor();
    expect(await page.getByLabel('Dish Name *').inputValue()).toBe('Paneer Tikka');

    await tab('3. Variants & Pricing').click();
    await page.getByLabel('Variant Name (e.g. Medium)').fill('Large');
    await page.getByLabel('Price (₹)').fill('349');
    await page.getByRole('button', { name: 'Add Variant' }).click();
    await page.getByRole('row', { name: /Large/ }).getByText('★ Default').waitFor();
    await tab('6. Tags').click();
    await page.getByRole('button', { name: 'Spicy' }).click();
    await tab('4. Add-ons').click();
    await page
      .getByLabel('Dips', { exact: true })
      .getByRole('button', { name: 'Attach to Dish' })
      .click();
    await page.getByRole('button', { name: 'Save All Changes' }).click();
    await page.getByRole('heading', { name: /All-Day Main Menu/ }).waitFor();

    const saved = await until(
      () => dishNamed('Paneer Tikka'),
      (d) => (d?.tags.length ?? 0) > 0 && (d?.addon_groups.length ?? 0) > 0,
    );
    expect(saved!.variants.map((v) => [v.name, v.sku, v.price, v.is_default])).toEqual([
      ['Large', 'PAN-LAR', 349, 1],
    ]);
    expect(saved!.tags.map((t) => t.name)).toEqual(['Spicy']);
    expect(saved!.addon_groups.map((g) => g.name)).toEqual(['Dips']);

    await page.reload();
    await page.getByRole('button', { name: 'Dashboard', exact: true }).first().waitFor();
    await openBuilder();
    await page.getByLabel('Search categories or dishes...').fill('paneer');
    const tree = page.getByRole('tree', { name: 'Menu hierarchy' });
    await tree.getByRole('treeitem', { name: /Paneer Tikka/ }).click();
    const details = page.getByLabel('Dish details');
    await details.getByText('Configured Variants (1)').waitFor();
    await details.getByText('Spicy').waitFor();
    await details.getByRole('button', { name: 'Open 9-Tab Full Editor' }).click();
    await page.getByText(`Item ID #${saved!.id}`).waitFor();
    await tab('3. Variants & Pricing').click();
    await page.getByRole('row', { name: /Large/ }).getByText('PAN-LAR').waitFor();
    await tab('6. Tags').click();
    expect(await page.getByRole('button', { name: 'Spicy' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    await tab('4. Add-ons').click();
    await page
      .getByLabel('Dips', { exact: true })
      .getByRole('button', { name: 'Attached to Dish' })
      .waitFor();
    await tab('9. History').click();
    await page.getByText(/Created item 'Paneer Tikka'/).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();
  });

  it('unpublishes and publishes the menu', async () => {
    await openBuilder();
    const status = async () => (await request<Menu[]>('GET', '/v2/menus'))[0].status;
    await page.getByRole('button', { name: 'Unpublish' }).click();
    await page.getByRole('button', { name: 'Publish Menu' }).waitFor();
    expect(await until(status, (s) => s === 'inactive')).toBe('inactive');
    await page.getByRole('button', { name: 'Publish Menu' }).click();
    await page.getByRole('button', { name: 'Unpublish' }).waitFor();
    expect(await until(status, (s) => s === 'active')).toBe('active');
  });
});
