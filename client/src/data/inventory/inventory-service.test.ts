import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { FakeApi, fail, memoryCache, ok } from '../test-fakes';
import { InventoryService } from './inventory-service';
import { convertQuantity, unitId, unitsLike } from './inventory-units';

const service = (api: FakeApi) => new InventoryService(api, memoryCache());

// Shapes as the server writes them (server/src/api/inventory.cc).
const serverItem = {
  id: 12,
  name: 'Tomatoes',
  sku: '',
  category_id: 2,
  category_name: 'Fresh Produce',
  unit_id: 1,
  unit: 'kg',
  current_stock: 12.75,
  min_stock_alert: 12.75,
  cost_price: 120,
  stock_value: 1530,
  status: 'low_stock',
  stores: [{ store_id: 4, store_name: 'Main Store', quantity: 12.75 }],
};

const serverRecipe = {
  id: 3,
  menu_item_id: 9,
  menu_item_name: 'Paneer Tikka',
  variant_id: 91,
  variant_name: 'Full',
  name: 'Paneer Tikka (Full) Formulation',
  yield_quantity: 4,
  ingredients: [
    {
      id: 1,
      inventory_item_id: 12,
      inventory_item_name: 'Tomatoes',
      quantity: 500,
      unit: 'g',
      cost_per_unit: 0.12,
      cost_contribution: 60,
    },
    {
      id: 2,
      inventory_item_id: 13,
      inventory_item_name: 'Paneer',
      quantity: 0.8,
      unit: 'kg',
      cost_per_unit: 400,
      cost_contribution: 320,
    },
  ],
  batch_cost: 380,
  total_bom_cost: 95,
  selling_price: 380,
  food_cost_percentage: 25,
};

describe('InventoryService reads', () => {
  afterEach(() => setDemoMode(false));

  it('maps the server answers: ingredient balances, the ledger, and recipes per portion', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/inventory/items', ok([serverItem]))
      .on('GET', '/v2/recipes', ok([serverRecipe]))
      .on(
        'GET',
        '/v2/inventory/adjustments',
        ok([
          {
            id: 7,
            movement_type: 'out',
            kind: 'wastage',
            quantity: 2,
            unit: 'kg',
            unit_cost: 120,
            value: 240,
            reference_type: 'WASTAGE',
            created_by_name: 'Asha',
          },
        ]),
      );
    const s = service(api);
    const [item] = await s.getInventoryItems();
    expect(item).toMatchObject({
      sku: 'INV-012',
      current_stock: 12.75,
      min_stock_level: 12.75,
      cost_per_unit: 120,
      stock_value: 1530,
      status: 'low_stock',
    });
    expect(item.stores).toEqual([{ store_id: 4, store_name: 'Main Store', quantity: 12.75 }]);

    const [recipe] = await s.getRecipes();
    // A batch of four portions: the server's per-portion figures stand, not the lines' sum.
    expect(recipe).toMatchObject({
      batch_cost: 380,
      total_bom_cost: 95,
      food_cost_percentage: 25,
      variant_id: 91,
    });
    expect(recipe.ingredients[0]).toMatchObject({
      ingredient_name: 'Tomatoes',
      quantity_required: 500,
      unit: 'g',
    });

    const [movement] = await s.getStockMovements();
    expect(movement).toMatchObject({
      kind: 'wastage',
      movement_type: 'out',
      value: 240,
      created_by_name: 'Asha',
    });
  });

  it('shows a live empty answer as empty and never the samples', async () => {
    const api = new FakeApi().otherwise(ok([]));
    const s = service(api);
    expect(await s.getInventoryItems()).toEqual([]);
    expect(await s.getPurchaseOrders()).toEqual([]);
    expect(await s.getRecipes()).toEqual([]);
  });

  it('serves the samples in the demo without asking the server', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const s = service(api);
    expect((await s.getInventoryItems()).map((i) => i.sku)).toContain('INV-TOM-04');
    expect(await s.getRecipes()).toHaveLength(2);
    expect(api.calls).toHaveLength(0);
  });
});

describe('InventoryService writes', () => {
  afterEach(() => setDemoMode(false));

  it.each([
    [
      'an ingredient in ml',
      (s: InventoryService) =>
        s.createInventoryItem({
          name: 'Cream',
          unit: 'ml',
          min_stock_level: 0,
          opening_stock: 500,
        }),
      '/v2/inventory/items',
      { name: 'Cream', unit_id: 4, min_stock_alert: 5, opening_stock: 500, category_id: 1 },
    ],
    [
      'wastage',
      (s: InventoryService) =>
        s.logStockMovement({
          inventory_item_id: 12,
          movement_type: 'out',
          kind: 'wastage',
          quantity: 250,
          unit: 'g',
          reason: 'Spoiled',
        }),
      '/v2/inventory/adjustments',
      {
        inventory_item_id: 12,
        movement_type: 'out',
        kind: 'wastage',
        quantity: 250,
        unit: 'g',
        reason: 'Spoiled',
      },
    ],
    [
      'a purchase order',
      (s: InventoryService) =>
        s.createPurchaseOrder({
          supplier_id: 3,
          items: [{ inventory_item_id: 12, quantity: 10, unit_price: 118 }],
        }),
      '/v2/inventory/purchase-orders',
      {
        supplier_id: 3,
        status: 'draft',
        items: [{ inventory_item_id: 12, quantity: 10, unit_price: 118 }],
      },
    ],
    [
      'a partial receipt',
      (s: InventoryService) =>
        s.receivePurchaseOrder(8, {
          items: [{ inventory_item_id: 12, quantity: 4, unit_cost: 125 }],
        }),
      '/v2/inventory/purchase-orders/8/receive',
      { items: [{ inventory_item_id: 12, quantity: 4, unit_cost: 125 }] },
    ],
    [
      'a recipe in ml',
      (s: InventoryService) =>
        s.createRecipe({
          menu_item_id: 9,
          variant_id: 91,
          yield_quantity: 4,
          ingredients: [{ inventory_item_id: 2, quantity_required: 30, unit: 'ml' }],
        }),
      '/v2/recipes',
      {
        menu_item_id: 9,
        variant_id: 91,
        yield_quantity: 4,
        ingredients: [{ inventory_item_id: 2, quantity: 30, unit_id: 4 }],
      },
    ],
  ])(
    'sends %s straight to the server with its own idempotency key',
    async (_name, act, path, body) => {
      const api = new FakeApi().otherwise(ok({ id: 1 }, 201));
      const result = await act(service(api));
      expect(result.ok).toBe(true);
      const [call] = api.callsTo('POST', path);
      expect(call.body).toMatchObject(body);
      expect(call.headers?.['Idempotency-Key']).toMatch(/.{8,}/);
    },
  );

  it('answers the server refusal text as given and changes nothing locally', async () => {
    const refusal = 'Not enough Tomatoes in Main Store: 12.75 kg held, 100 kg asked';
    const api = new FakeApi()
      .on('GET', '/v2/inventory/items', ok([serverItem]))
      .on('POST', '/v2/inventory/adjustments', fail(409, refusal));
    const s = service(api);
    await s.getInventoryItems();
    const result = await s.logStockMovement({
      inventory_item_id: 12,
      movement_type: 'out',
      quantity: 100,
    });
    expect(result).toEqual({ ok: false, error: refusal });
    expect((await s.getInventoryItems())[0].current_stock).toBe(12.75);
  });

  it('in the demo applies a receipt and wastage to the samples and sends nothing', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const s = service(api);
    const received = await s.receivePurchaseOrder(2, {
      items: [{ inventory_item_id: 4, quantity: 5 }],
    });
    expect(received.ok && received.value.status).toBe('partially_received');
    const wasted = await s.logStockMovement({
      inventory_item_id: 4,
      movement_type: 'out',
      kind: 'wastage',
      quantity: 500,
      unit: 'g',
    });
    expect(wasted.ok && wasted.value).toMatchObject({ quantity: 0.5, unit: 'kg', value: 60 });
    const tomatoes = (await s.getInventoryItems()).find((i) => i.id === 4);
    expect(tomatoes?.current_stock).toBe(12.5);
    const refused = await s.logStockMovement({
      inventory_item_id: 4,
      movement_type: 'out',
      quantity: 1,
      unit: 'ml',
    });
    expect(refused).toEqual({
      ok: false,
      error: 'unit: Cannot convert ml to kg (San Marzano Tomatoes is kept in kg)',
    });
    expect(api.calls).toHaveLength(0);
  });
});

describe('units', () => {
  it.each([
    [1, 'kg', 'g', 1000],
    [250, 'g', 'kg', 0.25],
    [2, 'ltr', 'ml', 2000],
    [3, 'dozen', 'pcs', 36],
    [1, 'g', 'ml', undefined],
    [1, 'pcs', 'kg', undefined],
  ])('%s %s is %s %s', (quantity, from, to, expected) => {
    expect(convertQuantity(quantity, from, to)).toBe(expected);
  });

  it('offers the units of the same dimension and knows the server ids', () => {
    expect(unitsLike('ltr').map((u) => u.abbreviation)).toEqual(['ltr', 'ml']);
    expect(['kg', 'g', 'ltr', 'ml', 'pcs', 'dozen', 'bag'].map(unitId)).toEqual([
      1, 2, 3, 4, 5, 6, 1,
    ]);
  });
});
