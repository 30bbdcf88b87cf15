// The stock room in the built client in Chromium against the real back end: an ingredient
// with opening stock, wastage, a purchase order from a new supplier received, a recipe for a
// dish, and the dish sold at the terminal taking its recipe out of stock in the ledger.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { startStack, type Stack } from './support/stack';
import { openPage as openModulePage, until } from './support/navigate';

type Item = { id: number; name: string; current_stock: number; cost_price: number };
type Movement = { kind: string; quantity: number; unit: string; inventory_item_name: string };

describe('inventory against the real back end', () => {
  let stack: Stack;
  let page: Page;

  const get = async <T>(path: string): Promise<T> => {
    const { data } = await stack.backEnd.request('GET', path, undefined, stack.session);
    return data as T;
  };
  const paneer = async () =>
    (await get<Item[]>('/v2/inventory/items')).find((i) => i.name === 'Malai Paneer')!;
  const openPage = (moduleId: string, label: string) => openModulePage(page, moduleId, label);
  const dialog = (name: string) => page.getByRole('dialog', { name });

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    page = await openSignedIn(stack);
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('adds an ingredient with its opening stock', async () => {
    await openPage('inventory_supply', 'Raw Ingredients');
    await page.getByText('No ingredients yet').waitFor();
    await page.getByRole('button', { name: 'Add Ingredient' }).click();
    const add = dialog('Add Raw Material Ingredient');
    await add.getByLabel('Ingredient Name').fill('Malai Paneer');
    await add.getByLabel('SKU Code').fill('INV-PNR-01');
    await add.getByLabel('Unit of Measure').selectOption('kg');
    await add.getByLabel('Cost / Unit (₹)').fill('400');
    await add.getByLabel('Min Stock Alert').fill('2');
    await add.getByLabel('Opening Stock').fill('10');
    await add.getByRole('button', { name: 'Save Ingredient' }).click();
    await add.waitFor({ state: 'detached' });
    const row = page.getByRole('table', { name: 'Stock Inventory Directory' }).getByRole('row', {
      name: /Malai Paneer/,
    });
    await row.getByText('10 kg').waitFor();
    expect((await paneer()).current_stock).toBe(10);
  });

  it('records wastage in grams and shows the value lost', async () => {
    await openPage('inventory_supply', 'Wastage & Expiry');
    await page.getByRole('button', { name: 'Record Wastage' }).click();
    const waste = dialog('Record Wastage / Expiry');
    await waste
      .getByLabel('Select Ingredient')
      .selectOption({ label: 'Malai Paneer (Current: 10 kg)' });
    await waste.getByLabel('Quantity').fill('500');
    await waste.getByLabel('Unit').selectOption('g');
    await waste.getByRole('button', { name: 'Record Wastage' }).click();
    await waste.waitFor({ state: 'detached' });
    await page.getByTestId('figure-Total Value Lost').filter({ hasText: '₹200.00' }).waitFor();
    expect((await paneer()).current_stock).toBe(9.5);
  });

  it('orders from a new supplier and receives the order into stock', async () => {
    await openPage('inventory_supply', 'Purchase Orders');
    await page.getByRole('button', { name: 'New Purchase Order' }).click();
    await dialog('Create Purchase Order').getByRole('button', { name: 'New Supplier' }).click();
    const supplier = dialog('Add Supplier');
    await supplier.getByLabel('Supplier Name').fill('Amul Dairy Depot');
    await supplier.getByLabel('E-mail').fill('orders at amul');
    await supplier.getByRole('button', { name: 'Save Supplier' }).click();
    // The server's refusal is shown in its own words and the dialog stays open.
    await supplier
      .getByRole('alert')
      .filter({ hasText: 'email: is not an e-mail address' })
      .waitFor();
    await supplier.getByLabel('E-mail').fill('orders@amul.example');
    await supplier.getByRole('button', { name: 'Save Supplier' }).click();
    await supplier.waitFor({ state: 'detached' });
    // The new supplier is chosen once the server's answer has reached the order dialog.
    const order = dialog('Create Purchase Order');
    await until(
      () => order.getByLabel('Supplier').inputValue(),
      (v) => v !== '',
    );
    await order.getByLabel('Save As').selectOption('sent');
    await order.getByLabel('Ingredient 1').selectOption({ label: 'Malai Paneer (₹400/kg)' });
    await order.getByLabel('Quantity').fill('5');
    await order.getByLabel('Unit Price (₹)').fill('430');
    await order.getByRole('button', { name: 'Create Purchase Order' }).click();
    await order.waitFor({ state: 'detached' });
    const table = page.getByRole('table', { name: 'Supplier Purchase Orders (PO)' });
    await table.getByText('Amul Dairy Depot').waitFor();
    await table.getByRole('button', { name: /Receive PO-/ }).click();
    const receive = page.getByRole('dialog', { name: /Receive PO-/ });
    await receive.getByRole('button', { name: 'Receive Stock' }).click();
    await receive.waitFor({ state: 'detached' });
    await table.getByText('Received').waitFor();
    const item = await paneer();
    expect(item.current_stock).toBe(14.5);
    // 9.5 kg at ₹400 and 5 kg at ₹430 average to ₹410.34.
    expect(item.cost_price).toBeCloseTo(410.34, 2);
  });

  it('makes a recipe for a dish, sells it, and sees the stock go down in the ledger', async () => {
    await openPage('recipe_management', 'Dashboard');
    await page.getByText('No recipes yet').waitFor();
    await page.getByRole('button', { name: 'Create Recipe Formulator' }).click();
    const form = dialog('Create Recipe BOM Formulation');
    await form
      .getByLabel('Dish Name')
      .selectOption({ label: 'Belgian Molten Chocolate Lava Cake' });
    await form.getByLabel('Ingredient 1').selectOption(String((await paneer()).id));
    await form.getByLabel('Quantity').fill('250');
    await form.getByLabel('Unit').selectOption('g');
    await form.getByRole('button', { name: 'Save Formulation' }).click();
    await form.waitFor({ state: 'detached' });
    const master = page.getByRole('table', { name: 'Dish Recipe BOM Master Table' });
    await master.getByText('Belgian Molten Chocolate Lava Cake').waitFor();
    await master.getByText('1 Ingredients').waitFor();

    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('button', { name: 'Send KOT' }).click();
    await until(paneer, (i) => i.current_stock === 14.25);

    await openPage('inventory_supply', 'Stock Movements');
    await page.getByRole('button', { name: 'Refresh' }).click();
    const ledger = page.getByRole('table', { name: 'Stock Movement Audit Trail' });
    const sale = ledger
      .getByRole('row')
      .filter({ hasText: 'Sale' })
      .filter({ hasText: 'Malai Paneer' });
    await sale.getByText('0.25 kg').waitFor();
    await sale.getByText('- OUT').waitFor();
    const movements = await get<Movement[]>('/v2/inventory/adjustments');
    expect(movements.map((m) => m.kind)).toEqual(['sale', 'purchase', 'wastage', 'opening']);
    await openPage('inventory_supply', 'Raw Ingredients');
    await page
      .getByRole('table', { name: 'Stock Inventory Directory' })
      .getByRole('row', { name: /Malai Paneer/ })
      .getByText('14.25 kg')
      .waitFor();
  });
  it('cancels the sold order and the stock comes back', async () => {
    type Order = { id: number; status: string };
    const [sold] = await get<Order[]>('/v2/orders');
    const answer = await stack.backEnd.request(
      'POST',
      `/v2/orders/${sold.id}/cancel`,
      { reason: 'Guest left' },
      stack.session,
    );
    expect(answer.message).toBeUndefined();
    await until(paneer, (i) => i.current_stock === 14.5);

    await openPage('inventory_supply', 'Stock Movements');
    await page.getByRole('button', { name: 'Refresh' }).click();
    const back = page
      .getByRole('table', { name: 'Stock Movement Audit Trail' })
      .getByRole('row')
      .filter({ hasText: 'Sale Return' })
      .filter({ hasText: 'Malai Paneer' });
    await back.getByText('0.25 kg').waitFor();
    await back.getByText('+ IN').waitFor();
    await openPage('inventory_supply', 'Raw Ingredients');
    await page
      .getByRole('table', { name: 'Stock Inventory Directory' })
      .getByRole('row', { name: /Malai Paneer/ })
      .getByText('14.5 kg')
      .waitFor();
  });

  it('lists a dish sold without a recipe in the completeness guard', async () => {
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Classic Italian Tiramisu' }).click();
    await page.getByRole('button', { name: 'Send KOT' }).click();
    type Unmapped = { item_name: string; quantity_sold: number };
    await until(
      () => get<Unmapped[]>('/v2/recipes/unmapped'),
      (list) => list.some((u) => u.item_name === 'Classic Italian Tiramisu'),
    );

    await openPage('recipe_management', 'Dashboard');
    await page.getByRole('button', { name: 'Refresh' }).click();
    const guard = page.getByRole('table', { name: 'Recipe Completeness Guard' });
    const row = guard.getByRole('row').filter({ hasText: 'Classic Italian Tiramisu' });
    await row.getByText('Dish').waitFor();
    await row.getByText('₹310.00').waitFor();
    // The cake has a recipe, so it is not listed.
    expect(await guard.getByText('Belgian Molten Chocolate Lava Cake').count()).toBe(0);
  });
});
