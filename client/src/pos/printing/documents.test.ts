import { describe, expect, it } from 'vitest';
import type { OutletProfile } from '@/core/outlet-profile';
import {
  billHtml,
  creditNoteHtml,
  kitchenTicketHtml,
  orderTotals,
  printedLines,
  taxInvoiceHtml,
  type CreditNotePrint,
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

describe('document totals', () => {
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
    expect(t).toContain('BILL ORD: #ORD-849102');
    expect(t).not.toContain('INV-');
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
    expect(t).toContain('PAYMENT: UNPAID');
    expect(t).not.toContain('STATUS:');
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
    const t = text(kitchenTicketHtml({ order: { ...withAddons, kot_number: 'KOT-0042' } }, 'kot'));
    expect(t).toContain('TABLE: T-01');
    expect(t).toContain('KOT #: KOT-0042');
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
    expect(t).toContain('TAX INVOICE Invoice No: INV-123456');
    expect(t).toContain('Channel: DINE_IN');
  });
});

describe('B2B tax invoice and credit note on A4', () => {
  const buyer = { name: 'Acme <Traders>', gstin: '27AAPFU0939F1ZV', placeOfSupply: '27' };

  it.each([
    [
      'a buyer of another state: IGST alone, the buyer and their state',
      { cgst: 0, sgst: 0, igst: 69.9 },
      ['IGST (5%): ₹69.90', 'IGST @ 5.00%'],
      ['CGST (2.5%)', 'SGST (2.5%)'],
    ],
    [
      'a buyer of the outlet state: CGST and SGST as issued',
      { cgst: 34.95, sgst: 34.95, igst: 0 },
      ['CGST (2.5%): ₹34.95', 'SGST (2.5%): ₹34.95'],
      ['IGST (5%)'],
    ],
  ])('%s', (_name, taxes, present, absent) => {
    const t = text(taxInvoiceHtml({ order, invoiceNumber: 'INV-2627-000007', buyer, taxes }));
    for (const part of [
      'Billed To (Registered Buyer): Acme <Traders>',
      'GSTIN: 27AAPFU0939F1ZV',
      'Place of Supply: Maharashtra (27)',
      ...present,
    ]) {
      expect(t).toContain(part);
    }
    for (const part of absent) expect(t).not.toContain(part);
    // The walk-in guest of a consumer invoice is not printed in the buyer's place.
    expect(t).not.toContain('Asha');
  });

  it('prints a consumer invoice without a buyer block when the buyer has no GSTIN', () => {
    const t = text(
      taxInvoiceHtml({ order, invoiceNumber: 'INV-1', buyer: { ...buyer, gstin: '' } }),
    );
    expect(t).toContain('Billed To: Asha <b>&</b> "Co"');
    expect(t).not.toContain('Registered Buyer');
  });

  const note: CreditNotePrint = {
    number: 'CN-2627-000003',
    date: '2026-08-14T12:00:00Z',
    invoiceNumber: 'INV-2627-000007',
    invoiceDate: '2026-08-13T19:00:00Z',
    orderNumber: 'ORD-42',
    reason: 'Cold <food>',
    issuedBy: 'Priya',
    buyer: null,
    placeOfSupply: '29',
    lines: [{ name: 'Garlic Bread', quantity: 1, amount: 200 }],
    taxable: 200,
    taxes: { cgst: 5, sgst: 5, igst: 0 },
    total: 210,
    refunds: [
      { method: 'cash', amount: 210 },
      { method: 'loyalty', amount: 0 },
    ],
  };

  it('names the invoice it reduces, the lines, taxes, total, reason and refund', () => {
    const t = text(creditNoteHtml(note));
    for (const part of [
      'CREDIT NOTE Credit Note No: CN-2627-000003',
      'Date: 14/08/2026',
      'Invoice No: INV-2627-000007',
      'Invoice Date: 14/08/2026', // 19:00 UTC is past midnight in India
      'Order Ref: #ORD-42',
      'Unregistered Consumer Place of Supply: Karnataka (29)',
      'Garlic Bread 996331 1 200.00',
      'Taxable Value: ₹200.00 CGST (2.5%): ₹5.00 SGST (2.5%): ₹5.00 TOTAL CREDIT: ₹210.00',
      'Reason: Cold <food>',
      'Issued By: Priya',
      'Refunded: CASH ₹210.00',
    ]) {
      expect(t).toContain(part);
    }
    expect(t).not.toContain('LOYALTY');
  });

  it("prints a registered buyer's credit note with their GSTIN and IGST", () => {
    const t = text(
      creditNoteHtml({
        ...note,
        buyer: { ...buyer, placeOfSupply: '07' },
        placeOfSupply: '07',
        taxes: { cgst: 0, sgst: 0, igst: 10 },
      }),
    );
    expect(t).toContain('Issued To (Registered Buyer): Acme <Traders> GSTIN: 27AAPFU0939F1ZV');
    expect(t).toContain('Place of Supply: Delhi (07)');
    expect(t).toContain('IGST (5%): ₹10.00 TOTAL CREDIT');
    expect(t).not.toContain('CGST (2.5%)');
  });
});

describe('printed documents of a live outlet', () => {
  const outlet: OutletProfile = {
    legalName: 'Kaveri Foods Pvt Ltd',
    outletName: 'Indiranagar',
    address: '12 CMH Road, Bengaluru, Karnataka, 560038',
    gstin: '29ABCDE1234F1Z5',
    fssai: '21219999000111',
    state: 'Karnataka',
    stateCode: '29',
    phone: '080 4000 1234',
    timeZone: 'Asia/Kolkata',
    cutoffHour: 4,
  };
  // ₹60 of add-on on 698 of dish: the printed rows must reach the 758 subtotal.
  const withAddon: PrintOrder = {
    order_number: 'ORD-0007',
    order_type: 'dine_in',
    table_number: 'T-04',
    kot_number: 'KOT-0007',
    created_at: '2026-12-16T20:00:00Z',
    subtotal: 758,
    tax_amount: 37.9,
    total_amount: 795.9,
    items: [
      {
        item_name: 'Arancini',
        quantity: 2,
        unit_price: 349,
        total_price: 758,
        notes: 'No Onion / Garlic',
        addons: [{ id: 3, name: 'Truffle Oil', price: 30 }],
      },
    ],
  };

  function amountsOf(html: string): number[] {
    const div = document.createElement('div');
    div.innerHTML = html;
    const lines = [...div.querySelectorAll('table')].find((t) => t.tHead);
    return [...(lines?.tBodies[0]?.rows ?? [])].map((tr) =>
      Number(tr.lastElementChild?.textContent ?? 'NaN'),
    );
  }

  it.each([
    ['58 mm bill', billHtml({ order: withAddon, outlet }, 'thermal_58mm')],
    ['80 mm bill', billHtml({ order: withAddon, outlet }, 'thermal_80mm')],
    ['A4', taxInvoiceHtml({ order: withAddon, outlet, invoiceNumber: 'KV/2627/000001' })],
  ])('%s itemises the add-on and its rows add up to the subtotal', (_name, html) => {
    const amounts = amountsOf(html);
    expect(amounts).toEqual([698, 60]);
    expect(amounts.reduce((a, b) => a + b, 0)).toBe(withAddon.subtotal);
    expect(text(html)).toContain('+ Truffle Oil');
  });

  it('splits a line into the dish and its add-ons', () => {
    const lines = printedLines(withAddon.items![0]);
    expect(lines.map((l) => [l.name, l.amount])).toEqual([
      ['Arancini', 698],
      ['Truffle Oil', 60],
    ]);
  });

  it.each([
    ['bill', billHtml({ order: withAddon, outlet }, 'thermal_80mm')],
    ['kitchen ticket', kitchenTicketHtml({ order: withAddon, outlet }, 'kot')],
    ['A4', taxInvoiceHtml({ order: withAddon, outlet })],
  ])("the %s prints the outlet's identity and its local date, never the sample's", (_n, html) => {
    const t = text(html).toUpperCase();
    for (const field of ['Kaveri Foods Pvt Ltd', 'Indiranagar', '12 CMH Road', '080 4000 1234']) {
      expect(t).toContain(field.toUpperCase());
    }
    expect(t).toContain('GSTIN: 29ABCDE1234F1Z5');
    expect(t).toContain('FSSAI: 21219999000111');
    // 20:00 UTC is 01:30 next morning in India, whatever the terminal's zone.
    expect(t).toContain('17/12/2026');
    expect(t).toContain('01:30');
    expect(t).not.toMatch(/ZELMORA BISTRO|27AABCZ1234F1Z5|11521998000123/);
  });

  it('prints the kitchen ticket number as issued, with the note and add-on', () => {
    const t = text(kitchenTicketHtml({ order: withAddon, outlet }, 'kot'));
    expect(t).toContain('KOT #: KOT-0007');
    expect(t).toContain('+ Truffle Oil');
    expect(t).toContain('*** No Onion / Garlic ***');
    expect(
      text(kitchenTicketHtml({ order: { ...withAddon, kot_number: null } }, 'kot')),
    ).not.toContain('KOT #');
  });

  it('prints an unpaid order on A4 as a proforma without an invoice number', () => {
    const t = text(taxInvoiceHtml({ order: withAddon, outlet }));
    expect(t).toContain('PROFORMA — NOT A TAX INVOICE');
    expect(t).not.toContain('Invoice No');
    expect(t).toContain('Payment Status: UNPAID');
    expect(t).toContain('Place of Supply: Karnataka (29)');
    expect(t).toContain('Tax payable on reverse charge: No');
  });

  it('prints a settled order as a tax invoice with the issued number', () => {
    const paid = { ...withAddon, payment_status: 'paid' };
    const a4 = text(taxInvoiceHtml({ order: paid, outlet, invoiceNumber: 'KV/2627/000001' }));
    expect(a4).toContain('TAX INVOICE Invoice No: KV/2627/000001');
    expect(a4).not.toContain('PROFORMA');
    const slip = text(
      billHtml({ order: paid, outlet, invoiceNumber: 'KV/2627/000001' }, 'thermal_80mm'),
    );
    expect(slip).toContain('INVOICE: KV/2627/000001');
    expect(text(billHtml({ order: withAddon, outlet }, 'thermal_80mm'))).toContain(
      'BILL — NOT A TAX INVOICE',
    );
  });
});
