import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { catalogPrice, MenuService, normalizeCatalog, pricedFor, slugify } from './menu-service';
import { fail, FakeApi, memoryCache, offline, ok } from '../test-fakes';

/** The demo's menu: the sample catalogue and local book, no server. */
const demoMenu = () => {
  setDemoMode(true);
  return new MenuService(new FakeApi(), memoryCache());
};

/** A live outlet whose server gave this catalogue once and then went away. */
async function liveMenu(api: FakeApi) {
  api.on(
    'GET',
    '/v2/menu',
    ok({
      categories: [
        { id: 1, name: 'Starters', items: [{ id: 1, name: 'Arancini', price: 349 }] },
        { id: 4, name: 'Beverages & Cocktails', items: [] },
      ],
    }),
  );
  const menu = new MenuService(api, memoryCache());
  await menu.getMenuItems();
  api.on('GET', '/v2/menu', offline);
  return menu;
}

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
  afterEach(() => setDemoMode(false));

  it('shows no sample dishes, categories or menus in a real session', async () => {
    const menu = new MenuService(new FakeApi(), memoryCache());
    expect(await menu.getMenuItems()).toEqual([]);
    expect(await menu.getCategories()).toEqual([]);
    expect(await menu.getMenus()).toEqual([]);
    expect(await menu.getAuditLogs()).toEqual([]);
  });

  it('filters categories by menu, falling back to all when the menu has none', async () => {
    const menu = demoMenu();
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
    const items = await demoMenu().getMenuItems(
      filter.category ?? 0,
      filter.search ?? '',
      filter.diet ?? 'all',
      filter.menu ?? 0,
    );
    expect(items.map((i) => i.id)).toEqual(ids);
  });

  it('bulk price update by 10 % rounds to 383.9, skips unknown ids and audits', async () => {
    const api = new FakeApi();
    const menu = await liveMenu(api);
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
    const matrix = await demoMenu().getPricingMatrix();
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
    expect((await menu.getMenuItems(0, '', 'all', 1)).map((i) => i.id)).toEqual([10]);
    expect((await menu.getCategories(1)).map((c) => c.menu_ids)).toEqual([[1]]);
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
    const menu = await liveMenu(api);
    const item = await menu.createMenuItem({ name: '  Masala Dosa ', category_id: 4, price: 120 });
    expect(item).toMatchObject({
      id: 44,
      name: 'Masala Dosa',
      slug: 'masala-dosa',
      category_name: 'Beverages & Cocktails',
      variants: [{ name: 'Regular', price: 120, is_default: 1 }],
      taxes: [],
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
    expect(await demoMenu().getMenuItemById(999)).toBeNull();
  });
});

describe('MenuService on the server', () => {
  afterEach(() => setDemoMode(false));

  it('reads menus, add-on groups, tags, tax groups, settings and the audit trail', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/menus', ok([{ id: 3, name: 'Brunch', category_ids: [7], item_count: 2 }]))
      .on(
        'GET',
        '/v2/menu/addon-groups',
        ok([
          {
            id: 4,
            name: 'Dips',
            min_selection: 0,
            max_selection: 2,
            options: [{ id: 1, name: 'Mayo', price: 40 }],
            item_ids: [9],
          },
        ]),
      )
      .on(
        'GET',
        '/v2/menu/tags',
        ok([{ id: 5, name: 'Hot', badge_color: '#ef4444', item_count: 3 }]),
      )
      .on(
        'GET',
        '/v2/menu/tax-groups',
        ok([{ id: 1, name: 'GST 5%', is_inclusive: 0, rates: [{ name: 'CGST', rate: 2.5 }] }]),
      )
      .on(
        'GET',
        '/v2/menu/settings',
        ok({ default_hsn_sac_code: '996332', allow_zero_prices: true }),
      )
      .on(
        'GET',
        '/v2/menu/audit?limit=500&entity_type=item&entity_id=9',
        ok([
          {
            id: 77,
            entity_id: 9,
            entity_type: 'item',
            entity_name: 'Dosa',
            action: 'update',
            user_name: 'Asha',
          },
        ]),
      );
    const menu = new MenuService(api, memoryCache());
    expect(await menu.getMenus()).toMatchObject([{ id: 3, category_ids: [7], category_count: 1 }]);
    expect(await menu.getAddonGroups()).toMatchObject([
      { id: 4, max_selection: 2, options: [{ name: 'Mayo', price: 40 }], item_ids: [9] },
    ]);
    expect(await menu.getTags()).toEqual([
      { id: 5, name: 'Hot', badge_color: '#ef4444', item_count: 3 },
    ]);
    expect(await menu.getTaxGroups()).toEqual([
      { id: 1, name: 'GST 5%', is_inclusive: false, rates: [{ name: 'CGST', rate: 2.5 }] },
    ]);
    expect(await menu.getSettings()).toMatchObject({
      default_hsn_sac_code: '996332',
      allow_zero_prices: true,
      default_prep_time_min: 15,
    });
    expect(await menu.getAuditLogs({ entity_type: 'item', entity_id: 9 })).toMatchObject([
      { id: 77, entity_id: 9, user_name: 'Asha', old_values: {} },
    ]);
  });

  it('sends a settings default the form leaves out when it creates a dish', async () => {
    const api = new FakeApi()
      .on(
        'GET',
        '/v2/menu/settings',
        ok({
          default_hsn_sac_code: '996332',
          default_prep_time_min: 25,
          auto_generate_slugs: false,
        }),
      )
      .on('POST', '/v2/menu/items', ok({ id: 45 }));
    const menu = await liveMenu(api);
    const item = await menu.createMenuItem({ name: 'Upma', category_id: 1, price: 60 });
    expect(item).toMatchObject({ hsn_sac_code: '996332', preparation_time_min: 25, slug: '' });
    expect(api.callsTo('POST', '/v2/menu/items')[0].body).toMatchObject({
      hsn_sac_code: '996332',
      preparation_time_min: 25,
    });
  });

  it('writes add-on groups and tags to the server and rejects with its refusal text', async () => {
    const api = new FakeApi()
      .on('POST', '/v2/menu/addon-groups', (call) =>
        ok({ id: 8, ...(call.body as object), max_selection: 1 }, 201),
      )
      .on(
        'POST',
        '/v2/menu/tags',
        fail(400, 'badge_color: must be # and six hexadecimal digits (#RRGGBB)'),
      );
    const menu = new MenuService(api, memoryCache());
    const group = await menu.createAddonGroup({
      name: 'Crust',
      max_selection: 0,
      options: [{ id: 1, name: 'Thin', price: 45 }],
    });
    expect(group).toMatchObject({
      id: 8,
      max_selection: 1,
      options: [{ name: 'Thin', price: 45 }],
    });
    expect(api.callsTo('POST', '/v2/menu/addon-groups')[0]).toMatchObject({
      body: {
        name: 'Crust',
        min_selection: 0,
        max_selection: 0,
        options: [{ name: 'Thin', price: 45 }],
      },
      headers: { 'Idempotency-Key': expect.any(String) },
    });
    await expect(menu.createTag({ name: 'Hot', badge_color: 'red' })).rejects.toThrow(
      'badge_color: must be',
    );
  });

  it('sends the ids of the options a group has when it edits the group, none for new ones', async () => {
    const group = {
      id: 8,
      name: 'Dips',
      options: [
        { id: 101, name: 'Mayo', price: 40 },
        { id: 102, name: 'Peri', price: 35 },
      ],
    };
    const api = new FakeApi()
      .on('GET', '/v2/menu/addon-groups', ok([group]))
      .on('PUT', '/v2/menu/addon-groups/8', ok(group));
    const menu = new MenuService(api, memoryCache());
    await menu.getAddonGroups();
    await menu.updateAddonGroup(8, {
      options: [
        { id: 102, name: 'Peri Peri', price: 35 },
        { id: 1765950000000, name: 'Salsa', price: 30 },
      ],
    });
    expect(api.callsTo('PUT', '/v2/menu/addon-groups/8')[0].body).toEqual({
      options: [
        { id: 102, name: 'Peri Peri', price: 35 },
        { name: 'Salsa', price: 30 },
      ],
    });
  });

  it('keeps a group maximum of 0 as 1 in the demo and sends nothing', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const menu = new MenuService(api, memoryCache());
    expect((await menu.createAddonGroup({ name: 'X', max_selection: 0 })).max_selection).toBe(1);
    expect((await menu.getAuditLogs())[0]).toMatchObject({
      entity_type: 'addon',
      entity_name: 'X',
    });
    expect(api.calls).toEqual([]);
  });

  it('makes a bulk change in one request and leaves the dishes alone when it is refused', async () => {
    const api = new FakeApi().on('POST', '/v2/menu/items/bulk', ok({ updated: 1 }));
    const menu = await liveMenu(api);
    const payload = { type: 'percentage', value: -5 };
    expect(await menu.bulkUpdateItems([1, 999], 'update_price', payload)).toBe(1);
    expect(api.callsTo('POST', '/v2/menu/items/bulk')[0].body).toEqual({
      item_ids: [1],
      action: 'update_price',
      payload,
    });
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.price).toBe(331.55);
    expect(api.callsTo('PUT')).toEqual([]);

    api.on(
      'POST',
      '/v2/menu/items/bulk',
      fail(400, 'value: the new price would fall below ₹0.00 for Arancini'),
    );
    await expect(
      menu.bulkUpdateItems([1], 'update_price', { type: 'fixed', value: -400 }),
    ).rejects.toThrow('Arancini');
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.price).toBe(331.55);
  });

  it("sends a category's dish order to the server and keeps the places it was given", async () => {
    const api = new FakeApi()
      .on('PUT', '/v2/menu/categories/1/item-order', ok({ id: 1, item_ids: [1] }))
      .on('PUT', '/v2/menu/categories/2/item-order', fail(400, 'item_ids[0]: 9 is not a dish'));
    const menu = await liveMenu(api);
    await menu.reorderItems(1, [1]);
    expect(api.callsTo('PUT', '/v2/menu/categories/1/item-order')[0].body).toEqual({
      item_ids: [1],
    });
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.sort_order).toBe(1);
    await expect(menu.reorderItems(2, [9])).rejects.toThrow('item_ids[0]');
  });

  it("writes prices through its one price client and refuses with the server's reason", async () => {
    const api = new FakeApi().on('PUT', '/v2/menu/prices', fail(400, 'prices[0].price: negative'));
    const menu = await liveMenu(api);
    const row = { item_id: 1, variant_id: 0, location_id: 2, channel: 'delivery', price: -1 };
    await expect(menu.setPrices([row])).rejects.toThrow('prices[0].price');
    expect(await menu.prices.save([row])).toEqual({
      ok: false,
      error: 'prices[0].price: negative',
    });
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.prices ?? []).toEqual([]);
  });

  it('lists a dish without variants once in the pricing matrix and sets its prices', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/outlets', ok([{ id: 2, name: 'Indiranagar' }]))
      .on('PUT', '/v2/menu/prices', ok([]));
    const menu = await liveMenu(api);
    const matrix = await menu.getPricingMatrix();
    expect(
      matrix.items.map((r) => [r.item_id, r.variant_id, r.variant_name, r.base_price]),
    ).toEqual([[1, 0, 'Regular', 349]]);
    expect(matrix.locations).toEqual([{ id: 2, name: 'Indiranagar' }]);
    expect(matrix.channels).toEqual(['dine_in', 'takeaway', 'delivery']);
    const row = { item_id: 1, variant_id: 0, location_id: 2, channel: 'delivery', price: 389 };
    await menu.setPrices([row]);
    expect(api.callsTo('PUT', '/v2/menu/prices')[0].body).toEqual({ prices: [row] });
    expect((await menu.getPricingMatrix()).items[0].prices).toMatchObject([
      { location_id: 2, channel: 'delivery', price: 389 },
    ]);
  });
});

describe('catalogPrice', () => {
  const dish = {
    price: 300,
    variants: [{ id: 1, price: 349 }],
    prices: [
      { id: 1, variant_id: 1, location_id: 2, channel: 'delivery', price: 389 },
      { id: 2, variant_id: 0, location_id: 2, channel: 'takeaway', price: 290 },
    ],
  };
  it.each([
    [1, 2, 'delivery', 389],
    [1, 2, 'dine_in', 349],
    [1, 3, 'delivery', 349],
    [0, 2, 'takeaway', 290],
    [0, 2, 'delivery', 300],
  ])('variant %i at outlet %i on %s costs %d', (variant, outlet, channel, price) => {
    expect(catalogPrice(dish, variant, outlet, channel)).toBe(price);
  });

  it('prices dishes and their variants for the outlet and channel', () => {
    const [priced] = pricedFor([dish], 2, 'delivery');
    expect([priced.price, priced.variants?.[0].price]).toEqual([300, 389]);
  });
});

describe('dish pictures', () => {
  afterEach(() => setDemoMode(false));

  it('sends the file as it is and refuses one over 5 MB without sending it', async () => {
    const api = new FakeApi().on(
      'PUT',
      '/v2/menu/items/1/image',
      ok({ id: 1, image_url: '/v2/menu/items/1/image?v=7' }),
    );
    const menu = await liveMenu(api);
    const file = new Blob([new Uint8Array([0x89, 0x50])], { type: 'image/png' });
    expect((await menu.uploadItemImage(1, file)).image_url).toBe('/v2/menu/items/1/image?v=7');
    expect(api.callsTo('PUT', '/v2/menu/items/1/image')[0]).toMatchObject({
      body: file,
      headers: { 'Content-Type': 'image/png' },
    });
    expect((await menu.getMenuItems()).find((i) => i.id === 1)?.image_url).toBe(
      '/v2/menu/items/1/image?v=7',
    );
    const big = new Blob([new Uint8Array(5 * 1024 * 1024 + 1)]);
    await expect(menu.uploadItemImage(1, big)).rejects.toThrow('larger than 5 MB');
    api.on(
      'PUT',
      '/v2/menu/items/1/image',
      fail(400, 'The picture must be a PNG, JPEG or WebP image'),
    );
    await expect(menu.uploadItemImage(1, file)).rejects.toThrow('must be a PNG, JPEG or WebP');
    expect(api.callsTo('PUT', '/v2/menu/items/1/image')).toHaveLength(2);
  });

  it('fetches a stored picture once and passes other addresses through', async () => {
    const api = new FakeApi().on('GET', '/v2/menu/items/1/image?v=7', ok(new Blob(['png'])));
    const menu = new MenuService(api, memoryCache());
    const src = await menu.imageSource('/v2/menu/items/1/image?v=7');
    expect(src).toMatch(/^blob:/);
    expect(await menu.imageSource('/v2/menu/items/1/image?v=7')).toBe(src);
    expect(api.callsTo('GET')).toHaveLength(1);
    expect(await menu.imageSource('https://cdn.example/p.jpg')).toBe('https://cdn.example/p.jpg');
    expect(await menu.imageSource('/v2/menu/items/2/image?v=1')).toBe('');
  });
});
