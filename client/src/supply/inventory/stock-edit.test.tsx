import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { InventoryService } from '@/data/inventory/inventory-service';
import { FakeApi, fail, memoryCache, ok } from '@/data/test-fakes';
import { InventoryPage } from './inventory-page';

const cheese = {
  id: 7,
  name: 'Mozzarella',
  sku: 'INV-007',
  unit_id: 1,
  unit: 'kg',
  current_stock: 4,
  min_stock_alert: 5,
  cost_price: 450,
};

function live() {
  const api = new FakeApi()
    .on('GET', '/v2/inventory/items', ok([cheese]))
    .on('PUT', '/v2/inventory/items/7', (c) => ok({ ...cheese, ...(c.body as object) }))
    .on(
      'DELETE',
      '/v2/inventory/items/7',
      fail(
        409,
        'Mozzarella is used by the recipe Pizza; take it out of that recipe before deleting it',
      ),
    )
    .otherwise(ok([]));
  return { api, service: new InventoryService(api, memoryCache()) };
}

// The table may show before its rows have loaded: wait for the row itself.
const row = async () => {
  const table = await screen.findByRole('table', { name: 'Stock Inventory Directory' });
  return (await within(table).findByText('Mozzarella')).closest('tr')!;
};

describe('editing and deleting ingredients', () => {
  afterEach(cleanup);

  it('edits an ingredient without touching its stock', async () => {
    const { api, service } = live();
    render(<InventoryPage pageId="inventory_stock" service={service} />);
    fireEvent.click(within(await row()).getByRole('button', { name: 'Edit Mozzarella' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit Raw Material Ingredient' });
    expect(within(dialog).queryByLabelText('Opening Stock')).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('Min Stock Alert'), { target: { value: '3' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(api.callsTo('PUT')).toHaveLength(1));
    expect(api.callsTo('PUT')[0].body).toMatchObject({
      name: 'Mozzarella',
      sku: 'INV-007',
      unit_id: 1,
      min_stock_alert: 3,
      cost_price: 450,
    });
    expect(api.callsTo('PUT')[0].body).not.toHaveProperty('opening_stock');
  });

  it("shows the server's refusal to delete an ingredient a recipe uses", async () => {
    const { service } = live();
    render(<InventoryPage pageId="inventory_stock" service={service} />);
    fireEvent.click(within(await row()).getByRole('button', { name: 'Delete Mozzarella' }));
    const dialog = screen.getByRole('dialog', { name: 'Delete Ingredient' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete Ingredient' }));
    await within(dialog).findByText(
      'Mozzarella is used by the recipe Pizza; take it out of that recipe before deleting it',
    );
    expect(screen.getByRole('dialog', { name: 'Delete Ingredient' })).toBeTruthy();
  });
});
