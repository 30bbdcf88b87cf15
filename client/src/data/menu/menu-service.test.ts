import { describe, expect, it } from 'vitest';
import { MenuService, normalizeCatalog, slugify } from './menu-service';
import { FakeApi, memoryCache, ok } from '../test-fakes';

const offlineMenu = () => new MenuService(new FakeApi(), memoryCache());

describe('slugify', () => {
  it.each([
    ['Soups & Salads', 'soups-salads'],
    ["Chef's Picks!", 'chef-s-picks-'],
    ['  Café 24x7 ', '-caf-24x7-'],
  ])('%s → %s', (name, slug) => expect(slugify(name)).toBe(slug));
});

describe('catalogue normalisation', () => {
  const { categories, items } = normalizeCatalog([
    {
      id: '7',
      name: 'Soups & Salads',
      sort_order: '3',
      items: [
        { id: 1, name: 'A', price: 100 },
        { id: 2, name: 'B', price: 100, is_available: 1 },
        { id: 3, name: 'C', price: 100, is_available: '1' },
        { id: 4, name: 'D', price: 100, is_available: '0' },
        {
          id: 5,
          name: 'Bowl',
          price: 0,
          variants: [
            { variant_id: 51, variant_name: 'Half', price: 200, is_default: 0 },
            { variant_id: 52, variant_name: 'Full', price: '320', is_default: '1' },
          ],
          images: [{ image_url: 'x.jpg' }],
          addon_groups: [{ group_id: 9, group_name: 'Dips', options: [{ option_id: 1 }] }],
        },
      ],
    },
    { id: 8, name: "Chef's Picks!", slug: '' },
  ]);

  it('fills category defaults and slugs', () => {
    expect(categories[0]).toMatchObject({
      id: 7,
      slug: 'soups-salads',
      sort_order: 3,
      display_order: 3,
      menu_ids: [1],
      item_count: 5,
    });
    expect(categories[1]).toMatchObject({ slug: 'chef-s-picks-', item_count: 0 });
  });

  it('reads availability as a non-zero number, missing meaning not available', () => {
    expect(items.slice(0, 4).map((i) => i.is_available)).toEqual([false, true, true, false]);
  });

  it('prices an item at its default variant when its own price is 0', () => {
    expect(items[4]).toMatchObject({
      price: 320,
      category_id: 7,
      category_name: 'Soups & Salads',
      image_url: 'x.jpg',
      variants: [{ id: 51, name: 'Half', sku: '' }, { is_default: 1 }],
      addon_groups: [{ id: 9, name: 'Dips', max_selection: 1, options: [{ id: 1, price: 0 }] }],
    });
  });
});

describe('MenuService', () => {
  it('filters categories by menu, falling back to all when the menu has none', async () => {
    const menu = offlineMenu();
    expect((await menu.getCategories(2)).map((c) => c.id)).toEqual([1, 4]);
    expect(await menu.getCategories(9)).toHaveLength(6);
    const orphan = (await menu.getCategories()).find((c) => c.id === 6);
    expect(orphan).toMatchObject({ is_orphaned: true, item_count: 0 });
  });

  type Filter = { search?: string; diet?: string; category?: number; menu?: number };
  it.each<[Filter, number[]]>([
    [{ search: 'LAVA' }, [6]],
    [{ diet: 'vegan' }, [4, 5]],
    [{ category: 5 }, [6, 7]],
    [{ menu: 2, diet: 'veg' }, [1]],
    [{ search: 'molten centre' }, [6]],
  ])('filters items offline: %o', async (filter, ids) => {
    const items = await offlineMenu().getMenuItems(
      filter.category ?? 0,
      filter.search ?? '',
      filter.diet ?? 'all',
      filter.menu ?? 0,
    );
    expect(items.map((i) => i.id)).toEqual(ids);
  });

  it('bulk price update by 10 % rounds to 383.9, skips unknown ids and audits', async () => {
    const api = new FakeApi();
    const menu = new MenuService(api, memoryCache());
    const count = await menu.bulkUpdateItems([1, 999], 'update_price', {
      type: 'percentage',
      value: 10,
    });
    expect(count).toBe(1);
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.price).toBe(383.9);
    expect(api.callsTo('PUT', '/v2/menu/items/1')[0].body).toEqual({ price: 383.9 });
    const [bulk, single] = await menu.getAuditLogs();
    expect(bulk).toMatchObject({
      entity_name: 'Bulk (1 items)',
      action: 'bulk_update',
      change_summary: 'Executed bulk action: update_price',
    });
    expect(single).toMatchObject({ action: 'update', old_values: { price: 349 } });
  });

  it('yields 11 pricing rows on the sample data', async () => {
    const matrix = await offlineMenu().getPricingMatrix();
    expect(matrix.items).toHaveLength(11);
    expect(matrix.items.slice(8).map((r) => [r.variant_id, r.variant_name, r.base_price])).toEqual([
      [50, 'Regular', 210],
      [60, 'Regular', 280],
      [70, 'Regular', 310],
    ]);
    expect(matrix.items[1].prices).toHaveLength(2);
    expect(matrix.locations.map((l) => l.name)).toEqual([
      'Downtown Flagship',
      'Airport Terminal 3',
      'Express Cloud Kitchen',
    ]);
  });

  it('puts everything on menu 1 after a catalogue fetch', async () => {
    const api = new FakeApi().on(
      'GET',
      '/v2/menu',
      ok({
        categories: [{ id: 1, name: 'Mains', items: [{ id: 10, name: 'Thali', price: 200 }] }],
      }),
    );
    const menu = new MenuService(api, memoryCache());
    expect((await menu.getMenuItems()).map((i) => i.id)).toEqual([10]);
    const counts = (await menu.getMenus()).map((m) => [m.id, m.category_count, m.item_count]);
    expect(counts).toEqual([
      [1, 1, 1],
      [2, 0, 0],
      [3, 0, 0],
      [4, 0, 0],
    ]);
  });

  it('raises the named errors for unknown records after sending the request', async () => {
    const api = new FakeApi();
    const menu = new MenuService(api, memoryCache());
    await expect(menu.updateMenuItem(999, { price: 1 })).rejects.toThrow('Item not found');
    await expect(menu.updateCategory(999, { name: 'x' })).rejects.toThrow('Category not found');
    await expect(menu.updateMenu(999, {})).rejects.toThrow('Menu not found');
    await expect(menu.cloneMenuItem(999, 'x')).rejects.toThrow('Original item not found');
    expect(api.callsTo('PUT')).toHaveLength(2);
  });

  it('creates an item with a Regular variant, adopting the server id', async () => {
    const api = new FakeApi().on('POST', '/v2/menu/items', ok({ id: 44 }));
    const menu = new MenuService(api, memoryCache());
    const item = await menu.createMenuItem({ name: '  Masala Dosa ', category_id: 4, price: 120 });
    expect(item).toMatchObject({
      id: 44,
      name: 'Masala Dosa',
      slug: 'masala-dosa',
      category_name: 'Beverages & Cocktails',
      variants: [{ name: 'Regular', price: 120, is_default: 1 }],
      taxes: [{ id: 1 }],
    });
    expect((await menu.getAuditLogs())[0].change_summary).toBe("Created item 'Masala Dosa'");
  });

  it('looks up one item from the server with its taxes and tags', async () => {
    const api = new FakeApi().on(
      'GET',
      '/v2/menu/items/3',
      ok({
        item: {
          id: 3,
          name: 'Pizza',
          is_available: true,
          taxes: [{ tax_group_id: 2, tax_group_name: 'GST 18%', is_inclusive: '1' }],
          tags: [{ id: 4, name: 'New' }],
        },
      }),
    );
    const menu = new MenuService(api, memoryCache());
    expect(await menu.getMenuItemById(3)).toMatchObject({
      category_id: 1,
      category_name: 'General Category',
      is_available: true,
      taxes: [{ id: 2, name: 'GST 18%', is_inclusive: true, rates: [] }],
      tags: [{ badge_color: '#3b82f6' }],
    });
    expect(await offlineMenu().getMenuItemById(999)).toBeNull();
  });
});
