import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from '@/core/session';
import type { Order } from '@/data/orders/order-service';
import { POSProvider, usePOS, type POSServices, type POSValue } from '../pos-context';
import { CartActions } from './cart-actions';
import { DiscountControl } from './discount-control';
import { signInAs } from '@/core/test-sign-in';

vi.setConfig({ testTimeout: 30_000 });

let pos: POSValue;
function Probe() {
  const value = usePOS();
  useEffect(() => {
    pos = value;
  });
  return null;
}

function services() {
  const createOrder = vi.fn(async () => ({ id: 5, order_number: 'ORD-5' }) as unknown as Order);
  return {
    createOrder,
    services: {
      orders: { createOrder, recordPayment: vi.fn() },
      tables: { getTables: async () => [] },
      menus: { getMenus: async () => [] },
      customers: { lookupByPhone: async () => null, createOrUpdateCustomer: vi.fn() },
    } as unknown as POSServices,
  };
}

async function mount(list: POSServices) {
  render(
    <AuthProvider>
      <POSProvider services={list}>
        <Probe />
        <DiscountControl />
        <CartActions onOrderPlaced={() => {}} />
      </POSProvider>
    </AuthProvider>,
  );
  const user = userEvent.setup({ pointerEventsCheck: 0 });
  await screen.findByRole('button', { name: 'Apply Discount / Coupon' });
  act(() => {
    pos.setOrderType('takeaway');
    pos.addToCart({ id: 3, name: 'Pizza', price: 1000 });
  });
  await user.click(screen.getByRole('button', { name: 'Apply Discount / Coupon' }));
  return user;
}

const fetchMock = vi.fn();

describe('a cashier’s discount above the threshold', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.stubGlobal('fetch', fetchMock);
    fetchMock.mockReset();
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('asks for a manager’s PIN and sends the approval with the order', async () => {
    signInAs('cashier', ['order.take', 'payment.take']);
    fetchMock.mockImplementation(async (url: string) =>
      Response.json(
        url.endsWith('/v2/auth/approve')
          ? { data: { approval_token: 'ok-15', approved_by: { name: 'Priya' } } }
          : { message: 'no' },
        { status: url.endsWith('/v2/auth/approve') ? 200 : 404 },
      ),
    );
    const { services: list, createOrder } = services();
    const user = await mount(list);

    // 10 % is within the threshold: applied at once.
    await user.click(screen.getByRole('button', { name: '10%' }));
    expect(pos.discountAmount).toBe(100);
    expect(screen.queryByRole('dialog')).toBeNull();

    // 15 % is not, and is applied only once a manager approves.
    await user.click(screen.getByRole('button', { name: '15%' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog).toHaveTextContent("A manager's PIN is needed for a discount above 10%");
    expect(pos.discountAmount).toBe(100);
    for (const d of '1357') await user.click(within(dialog).getByRole('button', { name: d }));
    await user.click(within(dialog).getByRole('button', { name: 'Approve' }));
    await waitFor(() => expect(pos.discountAmount).toBe(150));
    const [url, init] = fetchMock.mock.calls.find(([u]) => String(u).endsWith('/approve'))!;
    expect(String(url)).toMatch(/\/v2\/auth\/approve$/);
    expect(JSON.parse(init.body)).toEqual({ pin: '1357', action: 'discount.override' });

    await user.click(screen.getByRole('button', { name: 'Send KOT' }));
    await waitFor(() => expect(createOrder).toHaveBeenCalledOnce());
    expect(createOrder.mock.calls[0]).toContainEqual({ approval_token: 'ok-15' });
  });

  it('holds back a typed amount above the threshold until a manager approves', async () => {
    signInAs('cashier', ['order.take']);
    const { services: list, createOrder } = services();
    const user = await mount(list);
    await user.type(screen.getByLabelText('Flat ₹'), '200');
    expect(screen.getByRole('alert')).toHaveTextContent(
      "A manager's PIN is needed for a discount above 10%",
    );
    expect(screen.getByRole('button', { name: 'Send KOT' })).toBeDisabled();
    expect(createOrder).not.toHaveBeenCalled();
  });

  it('lets a manager give it without asking', async () => {
    signInAs('manager', ['order.take', 'discount.override']);
    const { services: list } = services();
    const user = await mount(list);
    await user.click(screen.getByRole('button', { name: '15%' }));
    expect(pos.discountAmount).toBe(150);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
