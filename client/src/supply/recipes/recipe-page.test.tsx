import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { InventoryService, type Recipe } from '@/data/inventory/inventory-service';
import type { MenuItem } from '@/data/menu/menu-service';
import { FakeApi, fail, memoryCache, ok } from '@/data/test-fakes';
import { RecipePage } from './recipe-page';
import { dishesWithoutRecipe, isHighlyProfitable, recipeFigures } from './recipe-model';

const figure = (label: string) => screen.getByTestId(`figure-${label}`).textContent;

const dish = (id: number, name: string, variants: [number, string, number][]): MenuItem =>
  ({
    id,
    name,
    price: variants[0][2],
    variants: variants.map(([vid, vname, price], i) => ({
      id: vid,
      name: vname,
      price,
      is_default: i === 0 ? 1 : 0,
    })),
  }) as MenuItem;

const menu = {
  getMenuItems: async () => [
    dish(5, 'Truffle Mushroom Arancini', [
      [51, '4 Pieces', 349],
      [52, '6 Pieces', 499],
    ]),
  ],
};

describe('RecipePage', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('shows the demo cards and scales a recipe to a batch', async () => {
    setDemoMode(true);
    const service = new InventoryService(new FakeApi(), memoryCache());
    render(<RecipePage pageId="recipe_dashboard" service={service} menu={menu} />);
    await waitFor(() => expect(figure('Configured Recipes')).toBe('2'));
    expect(figure('Avg. Food Cost %')).toBe('24.6%');
    expect(figure('Avg. BOM Dish Cost')).toBe('₹128.75');
    expect(figure('Profit Margin %')).toBe('75.4%');
    const row = screen.getByText('Smoked Butter Chicken Bowl').closest('tr')!;
    fireEvent.click(within(row).getByRole('button', { name: /Scale Batch/ }));
    expect(screen.getByTestId('batch-cost').textContent).toBe('₹5600.00');
    const chicken = screen.getByText('Fresh Boneless Chicken Breast').closest('tr')!;
    expect(within(chicken).getByText('12.500 kg')).toBeTruthy();
    expect(within(chicken).getByText('₹3250.00')).toBeTruthy();
  });

  it('saves the dialog demo values as the dish and variant of the menu, 18.2% food cost', async () => {
    setDemoMode(true);
    const service = new InventoryService(new FakeApi(), memoryCache());
    render(<RecipePage pageId="recipe_dashboard" service={service} menu={menu} />);
    await waitFor(() => expect(figure('Configured Recipes')).toBe('2'));
    fireEvent.click(screen.getByRole('button', { name: /Create Recipe Formulator/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Create Recipe BOM Formulation' });
    expect(within(dialog).getByTestId('recipe-bom').textContent).toBe('₹63.50');
    expect(within(dialog).getByTestId('recipe-food-cost').textContent).toBe('18.2%');
    // 10 ml of truffle oil costs what 0.01 ltr does.
    fireEvent.change(within(dialog).getByLabelText('Unit', { selector: '#recipe-unit-2' }), {
      target: { value: 'ml' },
    });
    fireEvent.change(within(dialog).getByLabelText('Quantity', { selector: '#recipe-qty-2' }), {
      target: { value: '10' },
    });
    expect(within(dialog).getByTestId('recipe-bom').textContent).toBe('₹63.50');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Formulation' }));
    await waitFor(() => expect(figure('Configured Recipes')).toBe('3'));
    const saved = (await service.getRecipes())[0];
    expect(saved).toMatchObject({
      name: 'Truffle Mushroom Arancini (4 Pieces) Formulation',
      menu_item_id: 5,
      variant_id: 51,
      total_bom_cost: 63.5,
      selling_price: 349,
      food_cost_percentage: 18.19,
    });
  });

  it('sends a live recipe with unit ids and shows the server refusal', async () => {
    const refusal = 'ingredients[0].unit: Cannot convert ml to kg (Paneer is kept in kg)';
    const api = new FakeApi()
      .on(
        'GET',
        '/v2/inventory/items',
        ok([{ id: 13, name: 'Paneer', unit: 'kg', cost_price: 400 }]),
      )
      .on('POST', '/v2/recipes', fail(400, refusal))
      .otherwise(ok([]));
    render(
      <RecipePage
        pageId="recipe_dashboard"
        service={new InventoryService(api, memoryCache())}
        menu={menu}
      />,
    );
    await screen.findByText('No recipes yet');
    fireEvent.click(screen.getByRole('button', { name: /Create Recipe Formulator/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Variant Name'), { target: { value: '52' } });
    fireEvent.change(within(dialog).getByLabelText('Yield (portions per batch)'), {
      target: { value: '4' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Formulation' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe(refusal);
    expect(api.callsTo('POST', '/v2/recipes')[0].body).toEqual({
      menu_item_id: 5,
      variant_id: 52,
      name: 'Truffle Mushroom Arancini (6 Pieces) Formulation',
      yield_quantity: 4,
      ingredients: [{ inventory_item_id: 13, quantity: 0.1, unit_id: 1 }],
    });
  });

  it('makes a recipe for an add-on option, priced as the option, and edits it for that option', async () => {
    const groups = [
      { id: 1, name: 'Crust', min_selection: 0, max_selection: 1, item_ids: [], options: [] },
      {
        id: 2,
        name: 'Extra Cheese & Dips',
        min_selection: 0,
        max_selection: 3,
        item_ids: [5],
        options: [
          { id: 101, name: 'Extra Mozzarella', price: 60 },
          { id: 102, name: 'Truffle Mayo Dip', price: 40 },
        ],
      },
    ];
    const saved = {
      id: 9,
      menu_item_id: null,
      addon_group_id: 2,
      addon_group_name: 'Extra Cheese & Dips',
      addon_option_id: 102,
      addon_name: 'Truffle Mayo Dip',
      name: 'Truffle Mayo Dip (Extra Cheese & Dips) Formulation',
      yield_quantity: 1,
      ingredients: [{ inventory_item_id: 13, quantity: 0.1, unit: 'kg', cost_per_unit: 400 }],
      selling_price: 40,
    };
    let recipes: unknown[] = [];
    const api = new FakeApi()
      .on(
        'GET',
        '/v2/inventory/items',
        ok([{ id: 13, name: 'Paneer', unit: 'kg', cost_price: 400 }]),
      )
      .on('GET', '/v2/recipes', () => ok(recipes))
      .on('POST', '/v2/recipes', () => {
        recipes = [saved];
        return ok(saved, 201);
      })
      .otherwise(ok([]));
    render(
      <RecipePage
        pageId="recipe_dashboard"
        service={new InventoryService(api, memoryCache())}
        menu={{ ...menu, getAddonGroups: async () => groups }}
      />,
    );
    await screen.findByText('No recipes yet');
    fireEvent.click(screen.getByRole('button', { name: /Create Recipe Formulator/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Recipe For'), { target: { value: 'addon' } });
    // The first group with options, its first option.
    expect((within(dialog).getByLabelText('Add-on Group') as HTMLSelectElement).value).toBe('2');
    expect(within(dialog).getByTestId('recipe-price').textContent).toBe('₹60.00');
    fireEvent.change(within(dialog).getByLabelText('Add-on Option'), { target: { value: '102' } });
    expect(within(dialog).getByTestId('recipe-price').textContent).toBe('₹40.00');
    expect(within(dialog).queryByLabelText('Dish Name')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Formulation' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(api.callsTo('POST', '/v2/recipes')[0].body).toEqual({
      addon_group_id: 2,
      addon_option_id: 102,
      name: 'Truffle Mayo Dip (Extra Cheese & Dips) Formulation',
      yield_quantity: 1,
      ingredients: [{ inventory_item_id: 13, quantity: 0.1, unit_id: 1 }],
    });

    // Listed under the option's name; editing keeps the option as the target.
    await screen.findByText('Truffle Mayo Dip');
    fireEvent.click(screen.getByRole('button', { name: `Edit ${saved.name}` }));
    const edit = await screen.findByRole('dialog', { name: 'Edit Recipe BOM Formulation' });
    const target = within(edit).getByLabelText('Recipe For') as HTMLSelectElement;
    expect(target.value).toBe('addon');
    expect(target.disabled).toBe(true);
    expect((within(edit).getByLabelText('Add-on Option') as HTMLSelectElement).value).toBe('102');
  });
});

describe('recipe figures', () => {
  const recipe = (food_cost_percentage: number, total_bom_cost = 100) =>
    ({ food_cost_percentage, total_bom_cost }) as Recipe;

  it.each([
    [25, true],
    [25.01, false],
    [0, true],
  ])('a dish at %s%% is highly profitable: %s', (percent, expected) => {
    expect(isHighlyProfitable(recipe(percent))).toBe(expected);
  });

  it('counts a missing food cost as 25% in the mean', () => {
    expect(recipeFigures([recipe(0), recipe(35)])).toMatchObject({ avgFoodCost: 30, margin: 70 });
    expect(recipeFigures([])).toEqual({ count: 0, avgFoodCost: 0, avgBomCost: 0, margin: 0 });
  });
});

describe('dishesWithoutRecipe', () => {
  const r = (menu_item_id: number, variant_id: number | null) =>
    ({ menu_item_id, variant_id }) as Recipe;
  const dishes = [
    { id: 1, name: 'Dal', variants: [] },
    {
      id: 2,
      name: 'Pizza',
      variants: [
        { id: 21, name: 'Small' },
        { id: 22, name: 'Large' },
      ],
    },
    { id: 3, name: 'Lassi', variants: [{ id: 31, name: 'Sweet' }] },
  ];

  it.each([
    ['no recipes', [], ['Dal', 'Pizza (Small)', 'Pizza (Large)', 'Lassi (Sweet)']],
    ['a dish-wide recipe covers every variant', [r(2, null)], ['Dal', 'Lassi (Sweet)']],
    [
      'a variant recipe covers only its variant',
      [r(2, 22), r(1, null), r(3, 31)],
      ['Pizza (Small)'],
    ],
  ])('%s', (_name, recipes, expected) => {
    expect(dishesWithoutRecipe(dishes, recipes).map((d) => d.label)).toEqual(expected);
  });
});
