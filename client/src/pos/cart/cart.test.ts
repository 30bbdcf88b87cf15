// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  cartLineId,
  computeBill,
  heldAtLabel,
  heldOrderId,
  repricedLines,
  type CartLine,
  type DiscountType,
} from './cart';
import { cartReducer, initialCartState, type CartAction, type CartState } from './cart-state';

const arancini = { id: 1, name: 'Arancini', price: 300, dietary_type: 'veg' };
const regular = { id: 11, name: 'Regular', price: 349 };
const pizza = { id: 3, name: 'Pizza', price: 700 };
const cheese = { id: 9, name: 'Cheese', price: 60 };

function run(actions: CartAction[], start: CartState = initialCartState([])): CartState {
  return actions.reduce(cartReducer, start);
}

function line(unit: number, qty: number, addons: number[] = []): CartLine {
  return {
    cart_item_id: `${unit}-${qty}-${addons.join()}`,
    menu_item_id: 1,
    name: 'x',
    unit_price: unit,
    quantity: qty,
    hsn_sac_code: '996331',
    dietary_type: 'veg',
    selected_addons: addons.map((price, i) => ({ id: i, name: 'a', price })),
  };
}

describe('cartLineId', () => {
  it.each([
    [[1, null, null, null], '1-def-noaddon-nonote'],
    [[1, 11, [{ id: 9 }, { id: 10 }], null], '1-11-10-9-nonote'],
    [[1, 11, [{ id: 10 }, { id: 9 }], null], '1-11-10-9-nonote'],
    [
      [2, null, [], 'Less Spicy, no onion/garlic'],
      '2-def-noaddon-Less%20Spicy%2C%20no%20onion%2Fgarlic',
    ],
  ] as const)('%j → %s', (args, expected) => {
    const [item, variant, addons, note] = args;
    expect(cartLineId(item, variant, addons, note)).toBe(expected);
  });
});

describe('computeBill', () => {
  // lines, discount type, value, charge → subtotal, discount, taxable, cgst, tax, total
  it.each<[CartLine[], DiscountType, number, number, number[]]>([
    [
      [line(349, 2), line(700, 1, [60])],
      'percentage',
      10,
      0,
      [1458, 145.8, 1312.2, 32.8, 65.6, 1377.8],
    ],
    [[line(199, 3)], 'percentage', 15, 0, [597, 89.55, 507.45, 12.69, 25.38, 532.83]],
    [[line(100, 1)], 'flat', 500, 0, [100, 100, 0, 0, 0, 0]],
    [[line(100, 1)], 'flat', 500, 30, [100, 100, 30, 0.75, 1.5, 31.5]],
    [[line(25, 1)], 'none', 0, 0, [25, 0, 25, 0.63, 1.26, 26.26]],
  ])('case %#', (lines, type, value, charge, expected) => {
    const b = computeBill(lines, type, value, charge);
    expect([
      b.subtotal,
      b.discountAmount,
      b.taxableAmount,
      b.cgstAmount,
      b.taxAmount,
      b.totalAmount,
    ]).toEqual(expected);
    expect(b.sgstAmount).toBe(b.cgstAmount);
  });
});

describe('cartReducer', () => {
  it('merges identical additions and splits on a different note', () => {
    const s = run([
      { type: 'add', item: arancini, variant: regular, addons: [cheese] },
      { type: 'add', item: arancini, variant: regular, addons: [cheese] },
      { type: 'add', item: arancini, variant: regular, addons: [cheese], note: 'Serve Hot' },
      { type: 'add', item: pizza },
    ]);
    expect(s.cart.map((l) => [l.cart_item_id, l.quantity, l.unit_price])).toEqual([
      ['1-11-9-nonote', 2, 349],
      ['1-11-9-Serve%20Hot', 1, 349],
      ['3-def-noaddon-nonote', 1, 700],
    ]);
    expect(s.cart[2]).toMatchObject({ hsn_sac_code: '996331', dietary_type: 'veg' });
    expect(s.cart[2].selected_addons).toBeUndefined();
  });

  it('sets quantity, removes at 0 and keeps the id when the note changes', () => {
    const id = '3-def-noaddon-nonote';
    let s = run([
      { type: 'add', item: pizza },
      { type: 'quantity', id, quantity: 5 },
    ]);
    expect(s.cart[0].quantity).toBe(5);
    s = run([{ type: 'notes', id, notes: 'Extra Crispy' }], s);
    expect(s.cart[0]).toMatchObject({ cart_item_id: id, notes: 'Extra Crispy' });
    expect(run([{ type: 'quantity', id, quantity: 0 }], s).cart).toEqual([]);
  });

  it('holds and recalls, replacing the lines in the cart', () => {
    const empty = initialCartState([]);
    expect(run([{ type: 'hold', id: 'HOLD-1', heldAt: '02:35 PM' }], empty)).toBe(empty);

    const s = run([
      { type: 'add', item: pizza },
      { type: 'set', field: 'orderType', value: 'takeaway' },
      { type: 'setDiscount', discountType: 'flat', value: 50 },
      { type: 'hold', id: 'HOLD-123456', heldAt: '02:35 PM' },
    ]);
    expect(s.cart).toEqual([]);
    expect(s.discountType).toBe('none');
    expect(s.heldOrders[0]).toMatchObject({
      id: 'HOLD-123456',
      customer_name: 'Guest',
      order_type: 'takeaway',
      subtotal: 700,
      discount_type: 'flat',
      discount_value: 50,
    });

    const r = run(
      [
        { type: 'add', item: arancini },
        { type: 'recall', id: 'HOLD-123456' },
      ],
      s,
    );
    expect(r.cart.map((l) => l.menu_item_id)).toEqual([3]);
    expect(r.heldOrders).toEqual([]);
    expect([r.discountType, r.discountValue, r.orderType]).toEqual(['flat', 50, 'takeaway']);
    expect(run([{ type: 'recall', id: 'nope' }], r)).toBe(r);
  });

  it('clears the order but keeps type, table, guests, label and menu', () => {
    const s = run([
      { type: 'add', item: pizza },
      { type: 'set', field: 'orderType', value: 'delivery' },
      { type: 'setTable', id: 4, name: 'T-04' },
      { type: 'set', field: 'guestCount', value: 5 },
      { type: 'set', field: 'customerName', value: 'Asha' },
      { type: 'setCharge', name: 'Box', amount: 20 },
      { type: 'clear' },
    ]);
    expect(s).toMatchObject({
      cart: [],
      customerName: '',
      chargeAmount: 0,
      chargeName: 'Box',
      orderType: 'delivery',
      selectedTableId: 4,
      guestCount: 5,
    });
  });

  it('takes the profile name only over a blank or walk-in name', () => {
    const profile = { name: 'Priya' };
    const named = (n: string) =>
      run([
        { type: 'set', field: 'customerName', value: n },
        { type: 'attachProfile', profile },
      ]).customerName;
    expect([named(''), named('Walk-in Guest'), named('Ravi')]).toEqual(['Priya', 'Priya', 'Ravi']);
  });

  it('drops the name filled from the previous match when the number changes, not a typed one', () => {
    const profile = { name: 'Priya' };
    const other = { name: 'Kabir' };
    const matched = [{ type: 'attachProfile', profile } as const];
    expect(run([...matched, { type: 'attachProfile', profile: null }]).customerName).toBe('');
    expect(run([...matched, { type: 'attachProfile', profile: other }]).customerName).toBe('Kabir');
    const typed = run([
      ...matched,
      { type: 'set', field: 'customerName', value: 'Ravi' },
      { type: 'attachProfile', profile: null },
    ]);
    expect(typed.customerName).toBe('Ravi');
  });

  it('selects the first active menu once menus load', () => {
    const s = run([
      {
        type: 'menusLoaded',
        menus: [
          { id: 1, status: 'inactive' },
          { id: 2, status: 'active' },
        ],
      },
    ]);
    expect(s.selectedMenuId).toBe(2);
  });
});

it('numbers held orders from the last six digits of the clock', () => {
  expect(heldOrderId(1718900123456)).toBe('HOLD-123456');
});

// The outlet's clock, not the terminal's: 09:05 UTC is 14:35 in India and 13:05 in Dubai.
it.each([
  ['Asia/Kolkata', '14:35'],
  ['Asia/Dubai', '13:05'],
])('labels a held order with the time in %s', (timeZone, label) => {
  expect(heldAtLabel(new Date('2026-08-13T09:05:00Z'), { timeZone })).toBe(label);
});

describe('re-pricing the cart for another order type', () => {
  // The catalogue as the terminal shows it for delivery at the outlet.
  const delivery = [
    { ...arancini, price: 330, variants: [{ ...regular, price: 389 }] },
    { ...pizza, price: 760, addon_groups: [{ options: [{ ...cheese, price: 70 }] }] },
  ];
  const start = run([
    { type: 'add', item: arancini, variant: regular },
    { type: 'add', item: arancini },
    { type: 'add', item: pizza, addons: [cheese] },
    { type: 'add', item: pizza, addons: [cheese] },
    { type: 'add', item: { id: 8, name: 'Gone', price: 50 } },
  ]);

  it('takes each line, variant and add-on to the new price and keeps the rest', () => {
    const next = cartReducer(start, { type: 'reprice', dishes: delivery });
    expect(next.cart.map((l) => [l.cart_item_id, l.unit_price, l.quantity])).toEqual([
      ['1-11-noaddon-nonote', 389, 1],
      ['1-def-noaddon-nonote', 330, 1],
      ['3-def-9-nonote', 760, 2],
      // A dish the catalogue no longer lists keeps the price it was added at.
      ['8-def-noaddon-nonote', 50, 1],
    ]);
    expect(next.cart[2].selected_addons).toEqual([{ ...cheese, price: 70 }]);
    expect(computeBill(next.cart, 'none', 0, 0).subtotal).toBe(389 + 330 + 2 * 830 + 50);
  });

  it('counts the changed lines and leaves a cart already at those prices as it is', () => {
    const { changed, lines } = repricedLines(start.cart, delivery);
    expect(changed).toBe(3);
    const again = cartReducer({ ...start, cart: lines }, { type: 'reprice', dishes: delivery });
    expect(again.cart).toBe(lines);
    expect(repricedLines(lines, delivery).changed).toBe(0);
  });

  it('keeps a line whose variant the dish no longer has at its price', () => {
    const gone = [{ ...arancini, price: 330, variants: [] }];
    const { lines } = repricedLines(start.cart, gone);
    expect(lines.map((l) => l.unit_price).slice(0, 2)).toEqual([349, 330]);
  });
});
