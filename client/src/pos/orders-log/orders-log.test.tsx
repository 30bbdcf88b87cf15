import { useState } from 'react';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Order, OrderDetail, RecordPaymentResult } from '@/data/orders/order-service';
import { OrderSettleDialog } from './order-settle-dialog';
import { OrdersLog, type OrdersLogServices } from './orders-log';
import { todayBusinessDate } from '@/core/outlet-clock';

function detailOf(order: Order, fields: Partial<OrderDetail> = {}): OrderDetail {
  return {
    id: order.id,
    business_id: 1,
    location_id: 1,
    order_number: order.order_number,
    channel_name: 'POS Counter',
    order_type: order.order_type,
    table_number: order.table_number ?? null,
    customer_name: order.customer_name,
    customer_phone: order.customer_phone,
    customer_email: '',
    guest_count: 2,
    status: order.status,
    subtotal: order.subtotal,
    discount_total: 0,
    tax_total: order.tax_amount,
    charge_total: 0,
    grand_total: order.total_amount,
    payment_status: 'unpaid',
    created_at: order.created_at,
    items: [],
    invoices: [],
    payments: [],
    kitchen_tickets: [],
    delivery: null,
    ...fields,
  };
}

const today = new Date().toISOString();
const order = (id: number, fields: Partial<Order> = {}): Order => ({
  id,
  business_id: 1,
  location_id: 1,
  order_number: `ORD-00000${id}`,
  customer_name: 'Walk-in Guest',
  customer_phone: '',
  order_type: 'takeaway',
  status: 'pending',
  subtotal: 682.38,
  tax_amount: 34.12,
  discount_amount: 0,
  total_amount: 716.5,
  items: [],
  created_at: today,
  ...fields,
});

// Dialogs and user-event steps are slow under jsdom.
vi.setConfig({ testTimeout: 20_000 });
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('OrderSettleDialog', () => {
  beforeEach(() => vi.spyOn(window, 'alert').mockImplementation(() => {}));

  function Harness({ onPayment }: { onPayment: () => Promise<unknown> }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button onClick={() => setOpen(true)}>open</button>
        <OrderSettleDialog
          open={open}
          detail={detailOf(order(7))}
          onClose={() => setOpen(false)}
          onSuccess={() => {}}
          onPayment={onPayment}
        />
      </>
    );
  }

  it('starts from the rounded-up amount due, gives change and starts afresh when reopened', async () => {
    const user = userEvent.setup();
    const onPayment = vi.fn(async () => ({}));
    render(<Harness onPayment={onPayment} />);

    await user.click(screen.getByText('open'));
    const cash = screen.getByLabelText('Cash Tendered from Customer');
    expect(cash).toHaveValue(717);
    expect(
      ['₹717', '₹750', '₹800', '₹1000', '₹2000'].map((t) =>
        screen.getByRole('button', { name: t }),
      ),
    ).toHaveLength(5);
    await user.clear(cash);
    await user.type(cash, '900');
    await user.click(screen.getByRole('radio', { name: /UPI/ }));
    await user.click(screen.getByRole('button', { name: 'Cancel' }));

    await user.click(screen.getByText('open'));
    expect(screen.getByLabelText('Cash Tendered from Customer')).toHaveValue(717);
    expect(screen.getByRole('radio', { name: /Cash/ })).toHaveAttribute('aria-checked', 'true');

    await user.click(screen.getByRole('button', { name: '₹800' }));
    await user.click(screen.getByRole('button', { name: 'Settle & Pay ₹717' }));
    expect(onPayment).toHaveBeenCalledWith(
      7,
      expect.objectContaining({
        method: 'cash',
        amount: 716.5,
        cash_tendered: 800,
        change_amount: 83.5,
      }),
    );
    expect(await screen.findByText('Payment Settled Successfully')).toBeInTheDocument();
    expect(screen.getByText('₹83.50')).toBeInTheDocument();
  });

  it('keeps the form and alerts when the payment fails', async () => {
    const user = userEvent.setup();
    render(<Harness onPayment={() => Promise.reject(new Error(''))} />);
    await user.click(screen.getByText('open'));
    await user.click(screen.getByRole('button', { name: 'Settle & Pay ₹717' }));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith('Failed to settle payment'));
    expect(screen.getByRole('button', { name: 'Settle & Pay ₹717' })).toBeEnabled();
  });

  it('refuses cash below the amount due', async () => {
    const user = userEvent.setup();
    render(<Harness onPayment={async () => ({})} />);
    await user.click(screen.getByText('open'));
    const cash = screen.getByLabelText('Cash Tendered from Customer');
    await user.clear(cash);
    await user.type(cash, '700');
    expect(screen.getByRole('button', { name: 'Settle & Pay ₹717' })).toBeDisabled();
  });
});

describe('OrdersLog', () => {
  function services(list: Order[], details: Record<number, Partial<OrderDetail>> = {}) {
    const fake: OrdersLogServices = {
      orders: {
        getOrders: vi.fn(async () => list),
        getOrderById: vi.fn(async (id: number) => {
          const o = list.find((x) => x.id === id);
          return o ? detailOf(o, details[id]) : null;
        }),
        updateOrderStatus: vi.fn(async () => ({ refused: null as string | null })),
        recordPayment: vi.fn(async () => ({}) as RecordPaymentResult),
      },
      customers: { lookupByPhone: vi.fn(async () => null) },
      printBill: vi.fn(async () => {}),
      printKitchenTicket: vi.fn(async () => {}),
    };
    return fake;
  }

  it("shows today's orders with figures, pages of ten and filters", async () => {
    const user = userEvent.setup();
    const list = [
      ...Array.from({ length: 22 }, (_, i) => order(i + 1)),
      order(99, { customer_phone: '9876543210', customer_name: 'Aarav' }),
      order(100, { created_at: '2020-01-01T10:00:00Z' }),
    ];
    render(<OrdersLog services={services(list)} />);

    expect(await screen.findByText('Showing 1 to 10 of 23 Orders')).toBeInTheDocument();
    expect(screen.getByTestId('figure-Total Orders')).toHaveTextContent('23');
    expect(screen.getByLabelText('Order date')).toHaveValue(todayBusinessDate());
    await user.click(screen.getByRole('button', { name: 'Next page' }));
    await user.click(screen.getByRole('button', { name: 'Next page' }));
    expect(screen.getByText('Showing 21 to 23 of 23 Orders')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Next page' })).toBeDisabled();

    await user.type(screen.getByPlaceholderText(/Search by Order #/), '98765');
    await waitFor(() => expect(screen.getByText('Showing 1 to 1 of 1 Orders')).toBeInTheDocument());
    expect(screen.getByText('Aarav')).toBeInTheDocument();
  });

  it('opens an order with the fallback profile and hides settling once the list says completed', async () => {
    const user = userEvent.setup();
    const fake = services([order(1, { status: 'completed' }), order(2)]);
    render(<OrdersLog services={fake} />);

    const rows = await screen.findAllByRole('button', { name: 'Inspect 360 →' });
    await user.click(rows[0]);
    expect(await screen.findByTestId('payment-badge')).toHaveTextContent('Paid & Settled');
    expect(screen.queryByRole('button', { name: /Settle & Pay Bill/ })).not.toBeInTheDocument();
    expect(fake.customers.lookupByPhone).not.toHaveBeenCalled();

    await user.click(screen.getByRole('tab', { name: 'Customer & Loyalty CRM' }));
    const crm = screen.getByRole('tabpanel');
    for (const text of ['Silver Tier', '120 Points', '5% Auto-Discount', 'Regular Diner']) {
      expect(within(crm).getByText(text)).toBeInTheDocument();
    }

    await user.click(screen.getByRole('button', { name: /Back to Orders List/ }));
    await user.click(screen.getAllByRole('button', { name: 'Inspect 360 →' })[1]);
    expect(await screen.findByRole('button', { name: /Settle & Pay Bill/ })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: /Print 58mm Bill/ }));
    expect(fake.printBill).toHaveBeenCalledWith(
      expect.objectContaining({
        format: 'thermal_58mm',
        order: expect.objectContaining({ payment_status: 'unpaid' }),
      }),
    );
  });

  it('offers only the statuses the server allows and shows its refusal', async () => {
    const user = userEvent.setup();
    const fake = services([order(1, { status: 'served' })], {
      1: { status: 'served', next_statuses: ['completed', 'cancelled'], kot_number: 'KOT-0042' },
    });
    vi.mocked(fake.orders.updateOrderStatus).mockResolvedValue({
      refused: 'Settle the bill before completing the order',
    });
    // jsdom lacks what the select's list uses to follow the pointer and scroll.
    Element.prototype.hasPointerCapture ??= () => false;
    Element.prototype.releasePointerCapture ??= () => {};
    Element.prototype.scrollIntoView ??= () => {};
    render(<OrdersLog services={fake} />);
    await user.click((await screen.findAllByRole('button', { name: 'Inspect 360 →' }))[0]);
    expect(await screen.findByTestId('kot-number')).toHaveTextContent('KOT-0042');
    await user.click(screen.getByRole('combobox', { name: 'Order Status:' }));
    const offered = screen.getAllByRole('option').map((o) => o.textContent);
    expect(offered).toEqual(['Served', 'Completed', 'Cancelled']);
    await user.click(screen.getByRole('option', { name: 'Completed' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Settle the bill before completing the order',
    );
    expect(fake.orders.getOrders).toHaveBeenCalledTimes(1);
  });
});
