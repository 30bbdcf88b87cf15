import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { InventoryService } from '@/data/inventory/inventory-service';
import { FakeApi, fail, memoryCache, ok } from '@/data/test-fakes';
import { InventoryPage } from './inventory-page';
import { lossSummary } from './inventory-model';

const demoService = () => {
  setDemoMode(true);
  return new InventoryService(new FakeApi(), memoryCache());
};

const figure = (label: string) => screen.getByTestId(`figure-${label}`).textContent;

describe('InventoryPage', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('shows the demo stock: cards, low-stock badges and the valuation', async () => {
    render(<InventoryPage pageId="inventory_stock" service={demoService()} />);
    await waitFor(() => expect(figure('Total Ingredients')).toBe('5'));
    expect(figure('Low Stock Alerts')).toBe('2');
    expect(figure('Total Inventory Valuation')).toBe('₹19910.00');
    expect(figure('Active Stores')).toBe('3');
    const table = screen.getByRole('table', { name: 'Stock Inventory Directory' });
    const oil = within(table).getByText('Italian Cold Pressed Truffle Oil').closest('tr')!;
    expect(within(oil).getByText('Low Stock')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Search SKU or ingredient...'), {
      target: { value: 'inv-chk' },
    });
    const found = screen.getByRole('table', { name: 'Stock Inventory Directory' });
    expect(within(found).getAllByRole('row')).toHaveLength(2);
  });

  it('shows a live empty outlet as empty, without samples', async () => {
    const api = new FakeApi().otherwise(ok([]));
    render(
      <InventoryPage pageId="inventory_stock" service={new InventoryService(api, memoryCache())} />,
    );
    await screen.findByText('No ingredients yet');
    expect(figure('Total Ingredients')).toBe('0');
    expect(screen.queryByText('Gourmet Mozzarella Cheese Block')).toBeNull();
  });

  it('shows the server refusal of an adjustment in the dialog and keeps it open', async () => {
    const refusal = 'Not enough Tomatoes in Main Store: 12.75 kg held, 100 kg asked';
    const api = new FakeApi()
      .on(
        'GET',
        '/v2/inventory/items',
        ok([{ id: 4, name: 'Tomatoes', unit: 'kg', current_stock: 12.75 }]),
      )
      .on('POST', '/v2/inventory/adjustments', fail(409, refusal))
      .otherwise(ok([]));
    render(
      <InventoryPage pageId="inventory_stock" service={new InventoryService(api, memoryCache())} />,
    );
    await screen.findByText('Tomatoes');
    fireEvent.click(screen.getByRole('button', { name: /Stock Adjustment/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Manual Stock Adjustment' });
    fireEvent.change(within(dialog).getByLabelText('Adjustment Type'), {
      target: { value: 'out' },
    });
    fireEvent.change(within(dialog).getByLabelText('Quantity'), { target: { value: '100' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Log Adjustment' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe(refusal);
    expect(api.callsTo('POST', '/v2/inventory/adjustments')[0].body).toMatchObject({
      inventory_item_id: 4,
      movement_type: 'out',
      quantity: 100,
      unit: 'kg',
      reference_type: 'CORRECTION',
    });
  });

  it('lists the ledger with kind, value and who, and the demo wastage with its value lost', async () => {
    const service = demoService();
    const { unmount } = render(<InventoryPage pageId="inventory_movements" service={service} />);
    // The table may show before its rows have loaded: wait for the row itself.
    const ledger = await screen.findByRole('table', { name: 'Stock Movement Audit Trail' });
    const sale = (await within(ledger).findByText('POS Recipe Deductions (28 Pizzas)')).closest(
      'tr',
    )!;
    expect(within(sale).getByText('Sale')).toBeTruthy();
    expect(within(sale).getByText('- OUT')).toBeTruthy();
    expect(within(sale).getByText('₹2475.00')).toBeTruthy();
    expect(within(sale).getByText('POS Auto Deduction')).toBeTruthy();
    unmount();
    render(<InventoryPage pageId="inventory_wastage" service={service} />);
    await waitFor(() => expect(figure('Total Value Lost')).toBe('₹240.00'));
  });

  it('receives part of a sent purchase order in the demo and marks it partly received', async () => {
    render(<InventoryPage pageId="inventory_po" service={demoService()} />);
    fireEvent.click(await screen.findByRole('button', { name: /Receive PO-2026-002/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Receive PO-2026-002' });
    fireEvent.change(within(dialog).getByLabelText('Received (kg)'), { target: { value: '5' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Receive Stock' }));
    await screen.findByText('Partly Received');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('lossSummary', () => {
  const loss = (id: number, kind: string, item: number, value: number, at: string) => ({
    id,
    store_id: 1,
    store_name: 'Main Store',
    inventory_item_id: item,
    inventory_item_name: `Item ${item}`,
    movement_type: 'out' as const,
    kind,
    quantity: 1,
    unit: 'kg',
    unit_cost: value,
    value,
    reference_type: '',
    reason: '',
    created_at: at,
    created_by_name: '',
  });

  it('sums wastage and expiry per business day and per ingredient, and ignores sales', () => {
    const summary = lossSummary([
      loss(1, 'wastage', 1, 100, '2026-12-16T10:00:00Z'),
      loss(2, 'expiry', 2, 40.5, '2026-12-16T12:00:00Z'),
      // 02:00 IST on the 17th belongs to the business day of the 16th (cut-off 04:00).
      loss(3, 'wastage', 1, 10, '2026-12-16T20:30:00Z'),
      loss(4, 'wastage', 1, 5, '2026-12-15T10:00:00Z'),
      loss(5, 'sale', 1, 999, '2026-12-16T10:00:00Z'),
    ]);
    expect(summary.total).toBe(155.5);
    expect(summary.byDay).toEqual([
      { day: '2026-12-16', wastage: 110, expiry: 40.5, value: 150.5 },
      { day: '2026-12-15', wastage: 5, expiry: 0, value: 5 },
    ]);
    expect(summary.byIngredient.map((i) => [i.id, i.value, i.entries])).toEqual([
      [1, 115, 3],
      [2, 40.5, 1],
    ]);
  });
});
