import { describe, expect, it } from 'vitest';
import type { Order, OrderDetail } from '@/data/orders/order-service';
import { dashboardFigures, tableOccupancy } from '../dashboard/dashboard-figures';
import { invoiceFacts, orderPrintRequest, printRecordOf } from './order-print';
import {
  filterOrders,
  gstHalfText,
  indexOrders,
  isOrderPaid,
  orderFigures,
  pageOf,
  statusChoices,
  wholeRupees,
  type OrdersFilter,
} from './orders-filter';
import { quickAmounts } from '../cart/settlement';

function order(fields: Partial<Order>): Order {
  return {
    id: 1,
    business_id: 1,
    location_id: 1,
    order_number: 'ORD-100001',
    customer_name: 'Walk-in Guest',
    customer_phone: '',
    order_type: 'takeaway',
    status: 'pending',
    subtotal: 0,
    tax_amount: 0,
    discount_amount: 0,
    total_amount: 0,
    items: [],
    created_at: '2025-08-13T10:00:00.000Z',
    ...fields,
  };
}

const orders: Order[] = [
  // 23:30 IST on 13 August is 18:00 UTC the same day.
  order({ id: 1, order_number: 'ORD-000001', created_at: '2025-08-13T18:00:00.000Z' }),
  // 02:00 IST on 14 August is still 13 August in UTC.
  order({ id: 2, order_number: 'ORD-000002', created_at: '2025-08-13T20:30:00.000Z' }),
  order({ id: 3, order_number: 'ORD-000003', created_at: '2025-08-14T00:30:00.000Z' }),
  order({
    id: 4,
    order_number: 'ORD-849102',
    customer_name: 'Aarav Mehta',
    customer_phone: '9876543210',
    order_type: 'dine_in',
    table_number: 'T-01',
  }),
  order({ id: 5, order_type: 'dine_in', table_number: 'T-10', customer_name: 'Priya' }),
  order({ id: 6, order_type: 'delivery', customer_phone: '+91 99887 76655' }),
];

describe('filterOrders', () => {
  const ids = (filter: Partial<OrdersFilter>) =>
    filterOrders(indexOrders(orders), { date: '', channel: 'all', search: '', ...filter }).map(
      (o) => o.id,
    );

  it.each<[string, Partial<OrdersFilter>, number[]]>([
    [
      'business day of late-evening and after-midnight IST orders',
      { date: '2025-08-13' },
      [1, 2, 4, 5, 6],
    ],
    ['the next business day', { date: '2025-08-14' }, [3]],
    ['an emptied date keeps every day', { date: '' }, [1, 2, 3, 4, 5, 6]],
    ['phone digits', { search: '98765' }, [4]],
    ['table number, any case', { search: 't-01' }, [4]],
    ['customer name, any case', { search: 'AARAV' }, [4]],
    ['order number', { search: 'ord-00000' }, [1, 2, 3]],
    ['blank search keeps all', { search: '   ' }, [1, 2, 3, 4, 5, 6]],
    ['channel', { channel: 'dine_in' }, [4, 5]],
    ['channel and search', { channel: 'delivery', search: '99887' }, [6]],
  ])('%s', (_, filter, expected) => {
    expect(ids(filter)).toEqual(expected);
  });

  it("dates an order by the back end's business day when it sent one", () => {
    const late = order({
      id: 7,
      created_at: '2025-08-14T00:30:00.000Z',
      business_date: '2025-08-13',
    });
    const rows = filterOrders(indexOrders([late]), {
      date: '2025-08-13',
      channel: 'all',
      search: '',
    });
    expect(rows).toHaveLength(1);
  });
});

describe('orderFigures', () => {
  it('never counts a cancelled order as revenue', () => {
    const list = [
      order({ total_amount: 1467.9, status: 'completed' }),
      order({ total_amount: 716.5, status: 'cancelled' }),
      order({ total_amount: 546, status: 'placed' }),
    ];
    const f = orderFigures(list);
    expect(f.count).toBe(3);
    expect(wholeRupees(f.revenue)).toBe('₹2014');
    expect(wholeRupees(f.average)).toBe('₹1007');
    expect(f.active).toBe(1);
  });

  it('averages nothing as 0', () => {
    expect(orderFigures([])).toEqual({ count: 0, revenue: 0, active: 0, average: 0 });
  });
});

describe('pageOf', () => {
  const rows = Array.from({ length: 23 }, (_, i) => i + 1);
  it.each([
    [1, 3, [1, 10], 'Showing 1 to 10 of 23 Orders'],
    [3, 3, [21, 23], 'Showing 21 to 23 of 23 Orders'],
    // A reload that shrinks the list does not strand the page past its end.
    [9, 3, [21, 23], 'Showing 21 to 23 of 23 Orders'],
  ])('page %d of 23', (requested, pages, [first, last], footer) => {
    const p = pageOf(rows, requested);
    expect(p.pages).toBe(pages);
    expect([p.rows[0], p.rows.at(-1)]).toEqual([first, last]);
    expect(p.footer).toBe(footer);
  });

  it('keeps one page for an empty list', () => {
    expect(pageOf([], 1).pages).toBe(1);
  });
});

describe('tableOccupancy', () => {
  const tables = (statuses: string[]) => statuses.map((status) => ({ status }));
  it.each([
    [['occupied', 'reserved', 'available', 'available', 'available', 'available'], '17% (1/6)'],
    [['billed', ...Array(7).fill('available')], '13% (1/8)'],
    [[], '0% (0/0)'],
  ])('%j → %s', (statuses, text) => {
    expect(tableOccupancy(tables(statuses)).text).toBe(text);
  });
});

describe('dashboardFigures', () => {
  it("counts only today's orders in sales and order count", () => {
    const today = '2025-08-13';
    const list = [
      order({ status: 'completed', total_amount: 546 }),
      order({ status: 'completed', total_amount: 716.5 }),
      order({ status: 'completed', total_amount: 1467.9 }),
      order({ status: 'served', total_amount: 100 }),
      order({ status: 'cancelled', total_amount: 100 }),
      order({ status: 'cooking', total_amount: 100 }),
      order({ status: 'completed', total_amount: 999, created_at: '2025-08-12T10:00:00Z' }),
      order({ status: 'pending', total_amount: 50, created_at: '2025-08-12T10:00:00Z' }),
    ];
    const f = dashboardFigures(list, [], today);
    expect(wholeRupees(f.todaySales)).toBe('₹2730');
    expect(f.todayOrders).toBe(6);
    expect(f.active).toBe(2);
  });
});

describe('statusChoices', () => {
  it.each<[string, string, string[] | undefined, string[]]>([
    [
      'only the current and the allowed next',
      'served',
      ['completed', 'cancelled'],
      ['served', 'completed', 'cancelled'],
    ],
    ['nothing after a final status', 'cancelled', [], ['cancelled']],
    [
      'every status for an order the server never described',
      'pending',
      undefined,
      ['placed', 'pending', 'cooking', 'served', 'completed', 'cancelled'],
    ],
  ])('%s', (_n, current, next, offered) => {
    expect(statusChoices(current, next).map(([v]) => v)).toEqual(offered);
  });
});

describe('settlement of an order', () => {
  it('offers quick amounts from the amount due', () => {
    expect(quickAmounts(716.5)).toEqual([717, 750, 800, 1000, 2000]);
  });

  it.each([
    [{ payment_status: 'paid' }, { status: 'pending' }, true],
    [{ payment_status: 'unpaid' }, { status: 'completed' }, true],
    [{ payment_status: 'unpaid' }, { status: 'served' }, false],
    [null, { status: 'served' }, false],
  ])('paid test %j %j', (detail, record, paid) => {
    expect(isOrderPaid(detail, record)).toBe(paid);
  });

  it.each([
    [72.75, '36.38'],
    [54.6, '27.3'],
    [70, '35'],
  ])('splits tax %d into halves of %s', (tax, half) => {
    expect(gstHalfText(tax)).toBe(half);
  });
});

function detail(fields: Partial<OrderDetail> = {}): OrderDetail {
  return {
    id: 42,
    business_id: 3,
    location_id: 7,
    order_number: 'ORD-123456',
    channel_name: 'POS Dine-In',
    order_type: 'dine_in',
    table_number: 'T-04',
    customer_name: 'Neha',
    customer_phone: '9000000001',
    customer_email: 'neha@example.com',
    guest_count: 4,
    status: 'served',
    subtotal: 600,
    discount_total: 20,
    tax_total: 30,
    charge_total: 50,
    grand_total: 660,
    payment_status: 'unpaid',
    created_at: '2025-08-13T10:00:00Z',
    items: [
      {
        id: 1,
        order_id: 42,
        menu_item_id: 9,
        variant_id: 91,
        item_name: 'Pizza',
        variant_name: 'Large',
        notes: 'no olives',
        quantity: 2,
        unit_price: 300,
        total_price: 600,
        status: 'served',
        addons: [],
      },
    ],
    invoices: [],
    payments: [],
    kitchen_tickets: [],
    delivery: null,
    ...fields,
  };
}

describe('invoiceFacts', () => {
  const invoice = {
    id: 5,
    order_id: 42,
    invoice_number: 'INV/25-26/0007',
    invoice_date: '2025-08-13T11:00:00Z',
    subtotal: 600,
    discount_amount: 20,
    tax_amount: 30,
    grand_total: 660,
    status: 'paid',
    hsn_sac_code: '996331',
    created_at: '2025-08-13T11:00:00Z',
  };
  it.each([
    ['no invoice: none is made up', detail(), null, '2025-08-13T10:00:00Z', false],
    [
      'the number the order carries',
      detail({ invoice_number: 'INV/25-26/0009' }),
      'INV/25-26/0009',
      undefined,
      false,
    ],
    [
      'the first invoice',
      detail({ invoices: [invoice] }),
      'INV/25-26/0007',
      invoice.invoice_date,
      true,
    ],
  ])('%s', (_, d, number, date, paid) => {
    const facts = invoiceFacts(d);
    expect(facts.number).toBe(number);
    if (date) expect(facts.date).toBe(date);
    expect(facts.paid).toBe(paid);
  });
});

describe('printRecordOf', () => {
  it('carries what the order really holds', () => {
    const record = printRecordOf(detail());
    expect(record).toMatchObject({
      payment_status: 'unpaid',
      guest_count: 4,
      charge_total: 50,
      customer_email: 'neha@example.com',
      tax_amount: 30,
      discount_amount: 20,
      total_amount: 660,
      table_number: 'T-04',
      business_id: 3,
      location_id: 7,
    });
    expect(record.items?.[0]).toMatchObject({ variant_name: 'Large', notes: 'no olives' });
  });

  it('leaves the table out when there is none', () => {
    expect('table_number' in printRecordOf(detail({ table_number: null }))).toBe(false);
  });

  it('prints the first payment method, and the list record when no detail is loaded', () => {
    const paid = detail({
      payments: [
        {
          id: 1,
          order_id: 42,
          invoice_id: 5,
          method: 'upi',
          amount: 660,
          status: 'completed',
          transaction_reference: 'T1',
          created_at: '2025-08-13T11:00:00Z',
        },
      ],
    });
    expect(orderPrintRequest(order({}), paid).paymentMethod).toBe('upi');
    const fromList = orderPrintRequest(order({ charge_amount: 12 }), null, {
      format: 'thermal_58mm',
    });
    expect(fromList.order.charge_total).toBe(12);
    expect(fromList.format).toBe('thermal_58mm');
  });
});
