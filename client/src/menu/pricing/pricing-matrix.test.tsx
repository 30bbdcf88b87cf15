import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import type { OutletPrice, PriceChange } from '@/data/menu/menu-prices';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache } from '@/data/test-fakes';
import { PricingMatrix } from './pricing-matrix';

/** A price store that keeps what it is given, or refuses with the text given. */
function fakePrices(stored: OutletPrice[], refusal = '') {
  return {
    list: vi.fn(async () => [...stored]),
    save: vi.fn(async (changes: readonly PriceChange[]) => {
      if (refusal) return { ok: false as const, error: refusal };
      for (const c of changes) {
        const at = stored.findIndex(
          (p) =>
            p.item_id === c.item_id &&
            p.variant_id === c.variant_id &&
            p.location_id === c.location_id &&
            p.channel === c.channel,
        );
        if (at >= 0) stored.splice(at, 1);
        if (c.price !== null) stored.push({ ...c, price: c.price });
      }
      return { ok: true as const };
    }),
  };
}

const demoService = () => {
  setDemoMode(true);
  return new MenuService(new FakeApi(), memoryCache());
};

describe('pricing matrix', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('stores the one delivery price changed in a quick edit and shows it', async () => {
    const prices = fakePrices([]);
    render(<PricingMatrix service={demoService()} prices={prices} />);
    await screen.findByText('Multi-Location Pricing Matrix');
    fireEvent.change(screen.getByLabelText('Outlet'), { target: { value: '2' } });
    fireEvent.change(screen.getByLabelText('Search dish or category'), {
      target: { value: 'PIZZA' },
    });
    const row = screen.getByText('12 Inch Large').closest('tr')!;
    expect(within(row).getAllByText('₹749.00')).toHaveLength(4); // base, then fallbacks
    fireEvent.click(within(row).getByRole('button', { name: 'Quick Edit' }));
    fireEvent.change(
      within(row).getByLabelText(
        'Airport Terminal 3 Online Delivery price of Quattro Formaggi Sourdough Pizza 12 Inch Large',
      ),
      { target: { value: '799.5' } },
    );
    fireEvent.click(within(row).getByRole('button', { name: 'Save prices' }));
    await waitFor(() => expect(within(row).getByText('₹799.50')).toBeTruthy());
    expect(prices.save).toHaveBeenCalledWith([
      { item_id: 3, variant_id: 32, location_id: 2, channel: 'delivery', price: 799.5 },
    ]);
  });

  it('keeps the editor open with the refusal when the server refuses', async () => {
    const prices = fakePrices([], 'prices[0].price: must not be negative');
    render(<PricingMatrix service={demoService()} prices={prices} />);
    const row = (await screen.findByText('Large 500ml')).closest('tr')!;
    fireEvent.click(within(row).getByRole('button', { name: 'Quick Edit' }));
    fireEvent.change(within(row).getAllByRole('spinbutton')[0], { target: { value: '200' } });
    fireEvent.click(within(row).getByRole('button', { name: 'Save prices' }));
    await screen.findByText('prices[0].price: must not be negative');
    expect(within(row).getAllByRole('spinbutton').length).toBeGreaterThan(0);
  });
});
