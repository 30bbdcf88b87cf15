import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { InventoryItem } from '@/data/inventory/inventory-service';
import { StockAlerts, stockAlerts } from './stock-alerts';

const item = (id: number, name: string, stock: number, min: number) =>
  ({ id, name, unit: 'kg', current_stock: stock, min_stock_level: min }) as InventoryItem;

const items = [item(1, 'Flour', 65, 20), item(2, 'Limes', -0.5, 1), item(3, 'Tomatoes', 8, 8)];

describe('StockAlerts', () => {
  afterEach(cleanup);

  it('lists ingredients at or below their minimum, the emptiest first', () => {
    expect(stockAlerts(items).map((i) => i.name)).toEqual(['Limes', 'Tomatoes']);
  });

  it.each([
    [true, true],
    [false, false],
  ])('shows stock below zero in red when the setting says %s', async (setting, red) => {
    const service = {
      getInventoryItems: async () => items,
      getSettings: async () => ({ deduct_stock_at: 'kot' as const, negative_stock_red: setting }),
    };
    render(<StockAlerts service={service} setPage={() => {}} />);
    const list = await screen.findByRole('list', { name: 'Stock Alerts' });
    const limes = within(list).getByText('-0.5 kg', { exact: false });
    expect(limes.className.includes('text-destructive')).toBe(red);
    expect(within(list).queryByText('Flour')).toBeNull();
  });
});
