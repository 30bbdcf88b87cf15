import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache } from '@/data/test-fakes';
import { MenuDashboard } from '../dashboard/menu-dashboard';
import { ItemMaster } from './item-master';

const demoService = () => {
  setDemoMode(true);
  return new MenuService(new FakeApi(), memoryCache());
};

const rowOf = (name: string) => screen.getByText(name, { exact: false }).closest('tr')!;

describe('item master', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('lists as many dishes under "Missing Data Flags" as the dashboard counts', async () => {
    const service = demoService();
    const navigate = vi.fn();
    render(<MenuDashboard navigate={navigate} service={service} />);
    await waitFor(() =>
      expect(screen.getByTestId('figure-Total Catalog Dishes').textContent).toBe('7'),
    );
    const attention = screen.getByTestId('figure-Needs Attention').textContent;
    fireEvent.click(screen.getByText('Needs Attention'));
    expect(navigate).toHaveBeenCalledWith('menu_items', { filter: 'attention' });
    cleanup();

    render(
      <ItemMaster params={{ filter: 'attention' }} openFullEditor={vi.fn()} service={service} />,
    );
    await screen.findByText(`${attention} Dishes`);
    expect(
      screen.getByRole('button', { name: /Missing Data Flags/ }).getAttribute('aria-pressed'),
    ).toBe('true');
  });

  it('selects every shown row, lowers prices by 5 % and clears the selection', async () => {
    const service = demoService();
    render(<ItemMaster params={{}} openFullEditor={vi.fn()} service={service} />);
    await screen.findByText('7 Dishes');
    fireEvent.change(screen.getByLabelText('Search dishes'), { target: { value: 'arancini' } });
    const all = screen.getByRole('checkbox', { name: 'Select all dishes' });
    fireEvent.click(all);
    expect(all.getAttribute('aria-checked')).toBe('true');
    screen.getByText('1 item(s) selected');
    fireEvent.click(screen.getByRole('button', { name: /Update Prices/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Percentage Value (%)'), {
      target: { value: '-5' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Update 1 Prices' }));
    await waitFor(() =>
      expect(within(rowOf('Truffle Mushroom Arancini')).getByText('₹331.55')).toBeTruthy(),
    );
    expect(screen.queryByText(/item\(s\) selected/)).toBeNull();
  });

  it('refuses a price change that would go below zero, naming the dish, and changes nothing', async () => {
    const service = demoService();
    const bulk = vi.spyOn(service, 'bulkUpdateItems');
    render(<ItemMaster params={{}} openFullEditor={vi.fn()} service={service} />);
    await screen.findByText('7 Dishes');
    fireEvent.click(within(rowOf('Cold Brew Nitro Espresso')).getByRole('checkbox'));
    fireEvent.click(within(rowOf('Classic Italian Tiramisu')).getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: /Update Prices/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Adjustment Mode'), {
      target: { value: 'fixed' },
    });
    fireEvent.change(within(dialog).getByLabelText('Price Amount (₹)'), {
      target: { value: '-200' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Update 2 Prices' }));
    await within(dialog).findByText(
      'The new price would fall below ₹0.00 for Cold Brew Nitro Espresso; nothing was changed.',
    );
    expect(bulk).not.toHaveBeenCalled();
  });
});
