import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Order } from '@/data/orders/order-service';
import { OperationsDashboard, type DashboardServices } from './dashboard';

afterEach(cleanup);

function order(id: number, status: string, total: number): Order {
  return {
    id,
    order_number: `ORD-${id}`,
    order_type: 'takeaway',
    status,
    total_amount: total,
    items: [],
    created_at: new Date().toISOString(),
  } as unknown as Order;
}

function services(orders: Order[]): DashboardServices {
  return {
    orders: { getOrders: async () => orders },
    tables: { getTables: async () => [] },
  };
}

describe('OperationsDashboard', () => {
  // Amounts show paise like every other amount of the till, never whole rupees.
  it.each([
    ['no orders', [], '₹0.00'],
    [
      'completed orders only, summed without drift',
      [order(1, 'completed', 546.5), order(2, 'completed', 0.1), order(3, 'completed', 0.2)],
      '₹546.80',
    ],
    ['no sale while an order is open', [order(4, 'cooking', 120)], '₹0.00'],
  ])("shows today's sales with %s", async (_, orders, sales) => {
    render(<OperationsDashboard setPage={() => {}} services={services(orders)} />);
    await screen.findByText(`View All (${orders.length})`);
    expect(screen.getByTestId("figure-Today's Sales")).toHaveTextContent(new RegExp(`^${sales}$`));
  });
});
