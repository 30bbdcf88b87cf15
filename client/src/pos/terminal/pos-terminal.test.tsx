import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '@/core/api-client';
import { AuthProvider, useAuth, type AuthContextValue } from '@/core/session';
import type { Order } from '@/data/orders/order-service';
import { gridColumns } from './dish-grid';
import type { TerminalDish } from './dish';
import { POSProvider, usePOS, type POSServices, type POSValue } from '../pos-context';
import PosTerminal, { type TerminalCatalogue } from './pos-terminal';

const dishes: TerminalDish[] = [
  {
    id: 1,
    name: 'Truffle Arancini',
    description: 'Crisp risotto balls',
    price: 300,
    dietary_type: 'veg',
    category_id: 10,
    category_name: 'Starters',
    variants: [
      { id: 11, name: '4 Pieces', price: 349 },
      { id: 12, name: '8 Pieces', price: 649 },
    ],
    addon_groups: [{ id: 5, name: 'Extras', options: [{ id: 9, name: 'Cheese', price: 60 }] }],
  },
  {
    id: 3,
    name: 'Quattro Formaggi Pizza',
    description: 'Four cheeses',
    price: 700,
    dietary_type: 'veg',
    category_id: 20,
    category_ids: [20, 10],
    prices: [{ id: 1, variant_id: 0, location_id: 2, channel: 'delivery', price: 760 }],
  },
  {
    id: 4,
    name: 'Butter Chicken Bowl',
    description: 'Smoky',
    price: 450,
    dietary_type: 'non_veg',
    category_id: 20,
    variants: [{ id: 41, name: 'Full', price: 450 }],
  },
];

const catalogue: TerminalCatalogue = {
  getCategories: async () => [
    { id: 10, name: 'Starters' },
    { id: 20, name: 'Mains' },
  ],
  getMenuItems: async () => dishes,
};

function fakeServices() {
  const createOrder = vi.fn(
    async (lines: readonly { quantity: number }[], orderType: string, tableId?: number | null) =>
      ({
        id: 77,
        order_number: 'ORD-000077',
        order_type: orderType,
        table_id: tableId ?? undefined,
        items: lines,
      }) as unknown as Order,
  );
  const recordPayment = vi.fn(async () => ({
    success: true as const,
    invoice: { invoice_number: 'INV-123456' },
    payment: {},
  }));
  const services = {
    orders: { createOrder, recordPayment },
    tables: {
      getTables: async () => [{ id: 3, table_number: 'T-03', capacity: 4, area_name: 'Main' }],
    },
    menus: { getMenus: async () => [{ id: 1, name: 'All-Day', type: 'all', status: 'active' }] },
    customers: {
      lookupByPhone: async (phone: string) =>
        phone === '9820012345' ? { name: 'Priya', loyalty_points: 350, tier_name: 'Gold' } : null,
      createOrUpdateCustomer: vi.fn(async () => ({})),
    },
  } as unknown as POSServices;
  return { services, createOrder, recordPayment };
}

let pos: POSValue;
function Probe() {
  const value = usePOS();
  useEffect(() => {
    pos = value;
  });
  return null;
}

function mount(services: POSServices, onOrderPlaced = vi.fn()) {
  render(
    <POSProvider services={services}>
      <Probe />
      <PosTerminal catalogue={catalogue} onOrderPlaced={onOrderPlaced} />
    </POSProvider>,
  );
  return onOrderPlaced;
}

/** Picks the one table the fake outlet has, once it has loaded. */
async function chooseTable() {
  await waitFor(() => expect(pos.tables).toHaveLength(1));
  act(() => pos.setSelectedTable(3, 'T-03'));
}

const grandTotal = () => screen.getAllByTestId('grand-total')[0].textContent;

// Whole-terminal renders in jsdom are slow on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

// jsdom lays nothing out: give the dish grid a 640 × 600 px viewport, so the virtualised grid
// renders the window a browser would (four columns, a few rows).
const kLayout: [string, (el: HTMLElement) => number | undefined][] = [
  ['clientWidth', (el) => (el.dataset.testid === 'dish-grid' ? 640 : undefined)],
  ['clientHeight', (el) => (el.dataset.testid === 'dish-grid' ? 600 : undefined)],
];
const savedLayout = kLayout.map(
  ([prop]) => [prop, Object.getOwnPropertyDescriptor(HTMLElement.prototype, prop)] as const,
);
beforeAll(() => {
  for (const [prop, size] of kLayout) {
    const jsdom = Object.getOwnPropertyDescriptor(HTMLElement.prototype, prop)?.get;
    Object.defineProperty(HTMLElement.prototype, prop, {
      configurable: true,
      get(this: HTMLElement) {
        return size(this) ?? jsdom?.call(this) ?? 0;
      },
    });
  }
});
afterAll(() => {
  for (const [prop, descriptor] of savedLayout) {
    if (descriptor) Object.defineProperty(HTMLElement.prototype, prop, descriptor);
  }
});

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('POS terminal', () => {
  it('filters by diet and search and counts categories by membership', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await screen.findAllByTestId('dish-tile');
    const categories = screen.getByRole('tablist', { name: 'Categories' });
    expect(within(categories).getByRole('tab', { name: /Starters/ })).toHaveTextContent('2');

    await user.type(screen.getByLabelText('Search dishes by name...'), '  PIZZA ');
    expect(screen.getAllByTestId('dish-tile').map((t) => t.getAttribute('aria-label'))).toEqual([
      'Quattro Formaggi Pizza',
    ]);

    await user.click(screen.getByRole('radio', { name: 'Vegan' }));
    expect(screen.getByText('No dishes match the selected filters')).toBeInTheDocument();
    for (const tab of within(categories).getAllByRole('tab')) {
      expect(tab).toHaveTextContent('0');
      expect(tab).toHaveClass('opacity-50');
    }
  });

  it('renders a window of a long catalogue and finds a dish far down it', async () => {
    const many: TerminalDish[] = Array.from({ length: 400 }, (_, i) => ({
      id: 1000 + i,
      name: `Dish ${i}`,
      price: 100 + i,
      dietary_type: 'veg',
      category_id: 10,
    }));
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    render(
      <POSProvider services={fakeServices().services}>
        <Probe />
        <PosTerminal catalogue={{ ...catalogue, getMenuItems: async () => many }} />
      </POSProvider>,
    );
    await screen.findAllByTestId('dish-tile');
    expect(screen.getByRole('tab', { name: /All/ })).toHaveTextContent('400');
    const tiles = screen.getAllByTestId('dish-tile');
    expect(tiles.length).toBeGreaterThanOrEqual(12);
    expect(tiles.length).toBeLessThan(40);
    expect(tiles[0]).toHaveAccessibleName('Dish 0');

    await user.type(screen.getByLabelText('Search dishes by name...'), 'dish 399');
    await waitFor(() =>
      expect(screen.getAllByTestId('dish-tile').map((t) => t.getAttribute('aria-label'))).toEqual([
        'Dish 399',
      ]),
    );
    await user.click(screen.getByRole('button', { name: 'Dish 399' }));
    expect(pos.cart).toMatchObject([{ menu_item_id: 1399, quantity: 1 }]);
    expect(screen.getByRole('button', { name: 'Dish 399' })).toHaveTextContent('1 in cart');
  });

  it.each([
    [0, 2],
    [300, 2],
    [470, 2],
    [500, 3],
    [640, 4],
    [1600, 4],
  ])('fits the grid columns to a width of %i px: %i', (width, columns) => {
    expect(gridColumns(width)).toBe(columns);
  });

  it('adds plain dishes at once and customised ones once per unit', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await user.click(await screen.findByRole('button', { name: 'Quattro Formaggi Pizza' }));
    expect(pos.cart).toMatchObject([{ menu_item_id: 3, quantity: 1 }]);

    await user.click(screen.getByRole('button', { name: 'Butter Chicken Bowl' }));
    expect(await screen.findByText('Select Portion / Variant')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));

    await user.click(screen.getByRole('button', { name: 'Truffle Arancini' }));
    await user.click(screen.getByRole('button', { name: /Cheese/ }));
    await user.click(screen.getByRole('button', { name: 'Increase quantity' }));
    await user.click(screen.getByRole('button', { name: 'Increase quantity' }));
    await user.click(screen.getByRole('button', { name: 'Less Spicy' }));
    await user.click(screen.getByRole('button', { name: 'Add to Order • ₹1227' }));
    expect(pos.cart[1]).toMatchObject({
      cart_item_id: '1-11-9-Less%20Spicy',
      quantity: 3,
      notes: 'Less Spicy',
      unit_price: 349,
    });
    expect(screen.getByRole('button', { name: 'Truffle Arancini' })).toHaveTextContent('3 in cart');
  });

  it('"/" focuses the search, Enter adds the only match, Escape clears', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await screen.findAllByTestId('dish-tile');
    const search = screen.getByLabelText('Search dishes by name...');
    await user.keyboard('/');
    expect(search).toHaveFocus();
    await user.keyboard('formaggi');
    expect(search).toHaveValue('formaggi');
    await user.keyboard('{Enter}');
    expect(pos.cart).toMatchObject([{ menu_item_id: 3, quantity: 1 }]);
    await user.keyboard('{Escape}');
    expect(search).toHaveValue('');
  });

  it('holds, lists and recalls an order', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await user.click(await screen.findByRole('button', { name: 'Quattro Formaggi Pizza' }));
    await user.click(screen.getAllByRole('button', { name: 'Hold' })[0]);
    expect(pos.cart).toEqual([]);
    expect(JSON.parse(localStorage.getItem('zelmora_held_orders') ?? '[]')).toHaveLength(1);

    await user.click(screen.getByRole('button', { name: 'Held (1)' }));
    expect(screen.getByText(/Guest • 1 items/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Recall' }));
    expect(pos.cart).toMatchObject([{ menu_item_id: 3 }]);
    expect(screen.queryByRole('button', { name: /Held \(/ })).toBeNull();
    expect(localStorage.getItem('zelmora_held_orders')).toBe('[]');
  });
});

describe('cart panel and settlement', () => {
  it('sends a takeaway KOT with the discount and no table', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    const { services, createOrder } = fakeServices();
    const placed = mount(services);
    await user.click(await screen.findByRole('button', { name: 'Quattro Formaggi Pizza' }));
    await user.click(screen.getAllByRole('radio', { name: 'Takeaway' })[0]);
    await user.click(screen.getAllByRole('button', { name: 'Apply Discount / Coupon' })[0]);
    await user.click(screen.getAllByRole('button', { name: '10%' })[0]);
    expect(grandTotal()).toBe('₹661.50');
    await user.click(screen.getAllByRole('button', { name: 'Send KOT' })[0]);
    await waitFor(() => expect(placed).toHaveBeenCalledOnce());
    expect(createOrder.mock.calls[0].slice(1)).toEqual([
      'takeaway',
      undefined,
      '',
      '',
      { discount: 70, charge: 0 },
      {},
    ]);
    expect(pos.cart).toEqual([]);
    expect(pos.orderType).toBe('takeaway');
  });

  it('re-prices the cart to the order type chosen after adding, and says so', async () => {
    vi.spyOn(apiClient, 'getConfig').mockReturnValue({ ...apiClient.getConfig(), locationId: 2 });
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await user.click(await screen.findByRole('button', { name: 'Quattro Formaggi Pizza' }));
    await user.click(screen.getByRole('button', { name: 'Quattro Formaggi Pizza' }));
    expect(pos.cart).toMatchObject([{ unit_price: 700, quantity: 2 }]);
    await user.click(screen.getAllByRole('radio', { name: 'Delivery' })[0]);
    expect(pos.cart).toMatchObject([{ unit_price: 760, quantity: 2 }]);
    expect(screen.getByRole('status')).toHaveTextContent('Prices updated for Delivery: 1 line');
    // Takeaway has no price of its own here: the dish's base price applies.
    await user.click(screen.getAllByRole('radio', { name: 'Takeaway' })[0]);
    expect(pos.cart).toMatchObject([{ unit_price: 700, quantity: 2 }]);
    expect(screen.getByRole('status')).toHaveTextContent('Prices updated for Takeaway: 1 line');
    await user.click(screen.getAllByRole('radio', { name: 'Dine In' })[0]);
    expect(screen.queryByText(/Prices updated/)).toBeNull();
    vi.restoreAllMocks();
  });

  it('settles cash with change and hands the order on when the success view closes', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    const { services, recordPayment } = fakeServices();
    const placed = mount(services);
    await chooseTable();
    // 2 × 349 + (700 + 60) with 10 %: grand total 1,377.80
    act(() => {
      pos.addToCart(dishes[0], dishes[0].variants![0]);
      pos.addToCart(dishes[0], dishes[0].variants![0]);
      pos.addToCart({ id: 3, name: 'Pizza', price: 700 }, null, [
        { id: 9, name: 'Cheese', price: 60 },
      ]);
      pos.setDiscount('percentage', 10);
    });
    expect(grandTotal()).toBe('₹1377.80');
    await user.click(screen.getAllByRole('button', { name: 'Pay & Settle (₹1378)' })[0]);

    const dialog = await screen.findByRole('dialog');
    const cash = within(dialog).getByPlaceholderText('Enter amount given');
    expect(cash).toHaveValue(1378);
    const quick = within(dialog)
      .getAllByRole('button')
      .map((b) => b.textContent)
      .filter((t) => /^₹\d+$/.test(t ?? ''));
    expect(quick).toEqual(['₹1378', '₹1400', '₹2000']);
    expect(within(dialog).getByText(/dine in • T-03/)).toBeInTheDocument();

    const confirm = within(dialog).getByRole('button', { name: /Confirm & Settle ₹1378/ });
    fireEvent.change(cash, { target: { value: '1377' } });
    expect(confirm).toBeDisabled();
    await user.click(within(dialog).getByRole('button', { name: '₹2000' }));
    expect(within(dialog).getByTestId('change-due')).toHaveTextContent('₹622.20');
    await user.click(confirm);

    expect(await within(dialog).findByText('Payment Settled Successfully')).toBeInTheDocument();
    expect(recordPayment).toHaveBeenCalledWith(77, {
      method: 'cash',
      amount: 1377.8,
      cash_tendered: 2000,
      change_amount: 622.2,
      transaction_ref: undefined,
      card_last4: undefined,
    });
    expect(within(dialog).getByText('₹1377.80')).toBeInTheDocument();
    expect(within(dialog).getByText('₹622.20')).toBeInTheDocument();
    expect(placed).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole('button', { name: 'Next Customer / New Order' }));
    expect(placed).toHaveBeenCalledWith(expect.objectContaining({ id: 77 }));
  });

  it('keeps the reference between UPI and card and caps the card digits', async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    mount(fakeServices().services);
    await chooseTable();
    await user.click(await screen.findByRole('button', { name: 'Quattro Formaggi Pizza' }));
    await user.click(screen.getAllByRole('button', { name: /Pay & Settle/ })[0]);
    const dialog = await screen.findByRole('dialog');
    await user.click(within(dialog).getByRole('radio', { name: 'UPI / QR' }));
    await user.type(within(dialog).getByPlaceholderText('e.g. 408273921873'), 'UTR-1');
    await user.click(within(dialog).getByRole('radio', { name: 'Card POS' }));
    expect(within(dialog).getByPlaceholderText('e.g. AUTH-8823')).toHaveValue('UTR-1');
    await user.type(within(dialog).getByPlaceholderText('e.g. 4829'), '123456');
    expect(within(dialog).getByPlaceholderText('e.g. 4829')).toHaveValue('1234');
  });

  it('shows the empty-cart error and a customer found by phone', async () => {
    const { services } = fakeServices();
    mount(services);
    await expect(pos.sendKOT()).rejects.toThrow('Order cart is empty');
    await act(() => pos.lookupCustomer('982'));
    expect(pos.customerProfile).toBeNull();
    act(() => pos.setCustomerName('Walk-in Guest'));
    await act(() => pos.lookupCustomer('9820012345'));
    expect(pos.customerName).toBe('Priya');
    act(() => pos.applyLoyaltyPointsRedeem(500));
    // Points pay part of the bill at settlement; they are no discount on the taxable amount.
    expect([pos.pointsRedeemed, pos.discountType]).toEqual([350, 'none']);
  });

  it('refuses a dine-in order until a table of this outlet is chosen', async () => {
    const { services, createOrder } = fakeServices();
    mount(services);
    await waitFor(() => expect(pos.tables).toHaveLength(1));
    act(() => pos.addToCart({ id: 3, name: 'Pizza', price: 700 }));
    expect(pos.selectedTableId).toBe(0);
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent('Choose a table');
    expect(screen.getAllByRole('button', { name: 'Send KOT' })[0]).toBeDisabled();
    await expect(pos.sendKOT()).rejects.toThrow('Choose a table');
    expect(createOrder).not.toHaveBeenCalled();
    await chooseTable();
    await act(() => pos.sendKOT());
    const call = createOrder.mock.calls[0] as unknown[];
    expect(call[2]).toBe(3);
    expect(call[6]).toEqual({ guest_count: 2 });
  });
});

it('dims an unavailable dish and never adds it', async () => {
  const user = userEvent.setup({ pointerEventsCheck: 0 });
  const soldOut = { ...dishes[1], id: 8, name: 'Sold Out Pizza', is_available: false };
  render(
    <POSProvider services={fakeServices().services}>
      <Probe />
      <PosTerminal catalogue={{ ...catalogue, getMenuItems: async () => [soldOut] }} />
    </POSProvider>,
  );
  const tile = await screen.findByRole('button', { name: 'Sold Out Pizza' });
  expect(tile).toHaveAttribute('aria-disabled', 'true');
  expect(tile).toHaveClass('opacity-50');
  await user.click(tile);
  await user.type(screen.getByLabelText('Search dishes by name...'), 'Sold{Enter}');
  expect(pos.cart).toEqual([]);
});

it('usePOS outside the provider fails', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => render(<Probe />)).toThrow('usePOS must be used within POSProvider');
});

describe('outlet switch', () => {
  let auth: AuthContextValue;
  function AuthProbe() {
    const value = useAuth();
    useEffect(() => {
      auth = value;
    });
    return null;
  }

  it("loads the new outlet's tables and menus, keeps the cart and drops a late answer for the old outlet", async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{}', { status: 503 })),
    );
    Object.entries({
      zelmora_auth_token: 'tok',
      zelmora_domain_input: 'localhost:9',
      zelmora_user_data: JSON.stringify({ first_name: 'Meera' }),
      zelmora_business_data: JSON.stringify({ id: 1, name: 'Dosa House' }),
      zelmora_locations_data: JSON.stringify([
        { id: 3, name: 'Indiranagar' },
        { id: 4, name: 'Airport' },
      ]),
      zelmora_selected_location_id: '3',
    }).forEach(([k, v]) => localStorage.setItem(k, v));
    const floors: Record<number, POSValue['tables']> = {
      3: [{ id: 31, table_number: 'A-1' }],
      4: [{ id: 41, table_number: 'B-1' }],
    };
    const menus: Record<number, POSValue['menus']> = {
      3: [{ id: 300, name: 'Indiranagar Menu', status: 'active' }],
      4: [{ id: 400, name: 'Airport Menu', status: 'active' }],
    };
    // The first outlet's reads hang until released, as on a slow network.
    let release = () => {};
    const slow = new Promise<void>((resolve) => (release = resolve));
    const forOutlet = async <T,>(byOutlet: Record<number, T[]>): Promise<T[]> => {
      const outlet = apiClient.getConfig().locationId ?? 0;
      if (outlet === 3) await slow;
      return byOutlet[outlet] ?? [];
    };
    const { services } = fakeServices();
    services.tables = { getTables: () => forOutlet(floors) };
    services.menus = { getMenus: () => forOutlet(menus) };
    try {
      render(
        <AuthProvider>
          <AuthProbe />
          <POSProvider services={services}>
            <Probe />
          </POSProvider>
        </AuthProvider>,
      );
      await waitFor(() => expect(auth.session?.selectedLocationId).toBe(3));
      act(() => pos.addToCart(dishes[1]));

      act(() => auth.setSelectedLocation(4));
      await waitFor(() => expect(pos.tables.map((t) => t.id)).toEqual([41]));
      await waitFor(() => expect(pos.selectedMenuId).toBe(400));
      act(() => pos.setSelectedTable(41, 'B-1'));
      // The answers read for the outlet the terminal left arrive last and change nothing.
      await act(async () => release());
      expect(pos.tables.map((t) => t.id)).toEqual([41]);
      expect(pos.menus.map((m) => m.id)).toEqual([400]);

      act(() => auth.setSelectedLocation(3));
      await waitFor(() => expect(pos.tables.map((t) => t.id)).toEqual([31]));
      await waitFor(() => expect(pos.selectedMenuId).toBe(300));
      // The other outlet's table is no choice here; the cart stays as it was.
      expect(pos.selectedTableId).toBe(0);
      expect(pos.cart).toMatchObject([{ menu_item_id: 3, quantity: 1 }]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
