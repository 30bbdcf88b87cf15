import { describe, expect, it } from 'vitest';
import {
  billHtml,
  billNumber,
  kitchenTicketHtml,
  kotNumber,
  orderTotals,
  taxInvoiceHtml,
  type PrintOrder,
} from './documents';

const order: PrintOrder = {
  id: 1001,
  order_number: 'ORD-849102',
  order_type: 'dine_in',
  table_number: 'T-01',
  customer_name: 'Asha <b>&</b> "Co"',
  customer_phone: '9820012345',
  status: 'completed',
  created_at: '2025-01-15T09:30:00Z',
  subtotal: 1398,
  tax_amount: 69.9,
  discount_amount: 0,
  total_amount: 1467.9,
  items: [
    {
      item_name: 'Arancini',
      variant_name: '4 Pieces',
      quantity: 2,
      unit_price: 349,
      total_price: 698,
    },
    {
      item_name: 'Garlic Bread',
      quantity: 2,
      unit_price: 120,
      total_price: 0,
      notes: 'Extra Crispy',
    },
  ],
};

function text(html: string): string {
  const div = document.createElement('div');
  div.innerHTML = html;
  // Join text nodes with a space, as a reader of the printed page sees separate cells.
  const walker = document.createTreeWalker(div, NodeFilter.SHOW_TEXT);
  const parts: string[] = [];
  while (walker.nextNode()) parts.push(walker.currentNode.textContent ?? '');
  return parts.join(' ').replace(/\s+/g, ' ');
}

describe('document numbers', () => {
  it.each([
    [{ order_number: 'ORD-849102', id: 5 }, undefined, 'INV-849102', 'KOT-9102'],
    [{ order_number: 'TAKEAWAY', id: 77 }, undefined, 'INV-77', 'KOT-77'],
    [{ order_number: 'ORD-12', id: 5 }, 'INV-000042', 'INV-000042', 'KOT-12'],
  ])('%j', (o, inv, bill, kot) => {
    expect(billNumber(o, inv)).toBe(bill);
    expect(kotNumber(o)).toBe(kot);
  });

  it.each([
    [69.9, 34.95],
    [0.05, 0.03],
    ['bad', 0],
  ])('tax %s splits into %d each', (tax, half) => {
    const t = orderTotals({ tax_amount: tax });
    expect([t.cgst, t.sgst]).toEqual([half, half]);
  });

  it('falls back to the detail field names', () => {
    const t = orderTotals({ tax_total: 10, discount_total: 5, grand_total: 105 });
    expect([t.cgst, t.discount, t.total]).toEqual([5, 5, 105]);
  });
});

describe('thermal bill', () => {
  it('never breaks a long invoice or order number across lines', () => {
    const html = billHtml({ order, invoiceNumber: 'INV-2627-000001' }, 'thermal_58mm');
    expect(html).toContain('<span style="white-space:nowrap">INV-2627-000001</span>');
    expect(html).toContain('<span style="white-space:nowrap">#ORD-849102</span>');
  });

  it('prints the lines, numbers and totals with the customer escaped', () => {
    const html = billHtml(
      { order, paymentMethod: 'cash', cashTendered: 1500, changeAmount: 0 },
      'thermal_58mm',
    );
    const t = text(html);
    expect(html).toContain('Asha &lt;b&gt;&amp;&lt;/b&gt; &quot;Co&quot;');
    expect(html).not.toContain('<b>&</b>');
    expect(t).toContain('CUST: Asha <b>&</b> "Co" (9820012345)');
    expect(t).toContain('BILL: INV-849102');
    expect(t).toContain('TBL: T-01');
    expect(t).toMatch(/Garlic Bread.*Note: Extra Crispy 2 120 240/);
    expect(t).toContain('CGST (2.5%): ₹34.95');
    expect(t).toContain('NET PAYABLE: ₹1467.90');
    expect(t).toContain('CASH TENDERED: ₹1500.00');
    expect(t).not.toContain('CHANGE DUE');
    expect(t).not.toContain('DISCOUNT:');
    expect(html).toContain('width:48mm');
    expect(html).toContain('font-size:10px');
  });

  it('uses the 80 mm box, placeholders and a discount row', () => {
    const bare = { order_number: 'ORD-1', order_type: 'takeaway', discount_amount: 50, items: [] };
    const html = billHtml({ order: bare }, 'thermal_80mm');
    const t = text(html);
    expect(html).toContain('width:72mm');
    expect(html).toContain('font-size:12px');
    expect(t).toContain('DISCOUNT: -₹50.00');
    expect(t).toContain('PAYMENT: PAID');
    expect(t).toContain('STATUS: COMPLETED');
    expect(t).not.toContain('TBL:');
    expect(t).not.toContain('CUST:');
  });
});

describe('kitchen ticket', () => {
  it('shows table or type banner, add-ons and notes and no prices', () => {
    const withAddons = {
      ...order,
      items: [
        {
          item_name: 'Pizza',
          quantity: 1,
          unit_price: 700,
          addons: [{ name: 'Cheese' }],
          notes: 'Serve Hot',
        },
      ],
    };
    const t = text(kitchenTicketHtml({ order: withAddons }, 'kot'));
    expect(t).toContain('TABLE: T-01');
    expect(t).toContain('KOT #: KOT-9102');
    expect(t).toContain('Station: HOT KITCHEN & GRILL');
    expect(t).toMatch(/\[ 1 \] Pizza \+ Cheese \*\*\* Serve Hot \*\*\*/);
    expect(t).toContain('COVERS: 1');
    expect(t).not.toContain('₹');
    const takeaway = text(
      kitchenTicketHtml({ order: { order_type: 'takeaway', order_number: 'ORD-5' } }, 'kot'),
    );
    expect(takeaway).toContain('TYPE: takeaway');
  });
});

describe('tax invoice', () => {
  it('carries SAC codes, the charge and a grand total', () => {
    const t = text(
      taxInvoiceHtml({
        order: { ...order, discount_amount: 20, charge_total: 30 },
        invoiceNumber: 'INV-123456',
      }),
    );
    expect(t).toContain('INV-123456');
    expect(t).toContain('Order Ref: #ORD-849102');
    expect(t.match(/996331/g)?.length).toBe(3); // two lines and the tax summary
    expect(t).toContain('240.00');
    expect(t).toContain('Discount Applied: -₹20.00');
    expect(t).toContain('Service / Packaging: +₹30.00');
    expect(t).toContain('GRAND TOTAL: ₹1467.90');
    expect(t).toContain('Payment Status: PAID');
    expect(t).toContain('Channel: DINE_IN');
  });
});
