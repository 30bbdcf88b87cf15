import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { OrderRefusedError, type Order } from '@/data/orders/order-service';
import { POSProvider, type POSServices, type POSValue } from '../pos-context';
import { POSProbe } from '../pos-probe';
import type { CartLine } from './cart';

let pos: POSValue;

afterEach(cleanup);

const refusal =
  'items[0].unit_price: ₹500.00 is not the menu price of ₹550.00; a manager must approve a price change';

it('re-prices the cart from a fresh menu when the server refuses a stale price, and says so', async () => {
  const createOrder = vi
    .fn()
    .mockRejectedValueOnce(new OrderRefusedError(refusal, 403))
    .mockResolvedValue({ id: 5, order_number: 'ORD-5' } as unknown as Order);
  const getMenuItems = vi.fn(async () => [
    { id: 3, price: 550, addon_groups: [{ options: [{ name: 'Extra mint', price: 30 }] }] },
  ]);
  const services = {
    orders: { createOrder, recordPayment: vi.fn() },
    tables: { getTables: async () => [] },
    menus: { getMenus: async () => [], getMenuItems },
    customers: { lookupByPhone: async () => null, createOrUpdateCustomer: vi.fn() },
  } as unknown as POSServices;
  render(
    <POSProvider services={services}>
      <POSProbe onValue={(v) => (pos = v)} />
    </POSProvider>,
  );
  await waitFor(() => expect(pos).toBeDefined());
  act(() => {
    pos.setOrderType('takeaway');
    pos.addToCart({ id: 3, name: 'Mojito', price: 500 }, null, [
      { id: 1, name: 'Extra mint', price: 25 },
    ]);
  });

  let error: unknown;
  await act(async () => {
    error = await pos.sendKOT().catch((e: unknown) => e);
  });
  expect(String((error as Error).message)).toContain(refusal);
  expect(String((error as Error).message)).toContain('the cart now shows the current prices');
  expect(getMenuItems).toHaveBeenCalledWith(0, '', 'all', 0, true);
  expect(pos.cart[0]).toMatchObject({
    unit_price: 550,
    quantity: 1,
    selected_addons: [{ name: 'Extra mint', price: 30 }],
  });

  await act(async () => {
    await pos.sendKOT();
  });
  const sent = createOrder.mock.calls[1][0] as CartLine[];
  expect(sent[0].unit_price).toBe(550);
});
