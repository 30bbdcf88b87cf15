// The same 10,000 random carts through the client's bill, the real server's bill (a quote, which
// stores nothing) and the exact oracle of the rounding rule: not one paisa apart.
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { cartArb, clientBill, rupees, type Cart } from '../src/core/bill-carts';
import { exactPaise, oracleBill } from '../src/core/bill-oracle';
import { startBackEnd, type BackEnd, type Session } from './support/back-end';

type Quote = Record<
  | 'subtotal'
  | 'discount_amount'
  | 'charge_amount'
  | 'cgst_amount'
  | 'sgst_amount'
  | 'tax_amount'
  | 'total_amount',
  number
>;

describe('the bill on both sides against the oracle', () => {
  let backEnd: BackEnd;
  let session: Session;
  let dish: number;

  beforeAll(async () => {
    ({ backEnd, session } = await startBackEnd('http://127.0.0.1:1'));
    const menu = (await backEnd.request('GET', '/v2/menu', undefined, session)).data as {
      categories: { items: { id: number; is_available?: boolean }[] }[];
    };
    dish = menu.categories.flatMap((c) => c.items).find((d) => d.is_available !== false)!.id;
  });

  afterAll(() => backEnd?.dispose());

  const quote = async (cart: Cart): Promise<Quote> => {
    const client = clientBill(cart);
    const body = {
      order_type: 'takeaway',
      items: cart.lines.map((l, i) => ({
        menu_item_id: dish,
        unit_price: rupees(l.unitPaise),
        quantity: Number(l.quantity),
        selected_addons: l.addonPaise.map((a, k) => ({
          id: k,
          name: `Add-on ${i}.${k}`,
          price: rupees(a),
        })),
      })),
      subtotal: rupees(client.subtotal),
      discount_amount: rupees(client.discount),
      charge_amount: rupees(cart.charge),
    };
    return (await backEnd.request('POST', '/v2/orders/quote', body, session)).data as Quote;
  };

  it('agrees to the paisa on 10,000 random carts', async () => {
    const carts = fc.sample(cartArb, { numRuns: 10_000, seed: 20261216 });
    const differences: string[] = [];
    for (let at = 0; at < carts.length; at += 16) {
      const batch = carts.slice(at, at + 16);
      const quotes = await Promise.all(batch.map(quote));
      batch.forEach((cart, i) => {
        const want = oracleBill(cart.lines, cart.discount, cart.charge);
        const q = quotes[i];
        const server = {
          subtotal: exactPaise(q.subtotal),
          discount: exactPaise(q.discount_amount),
          cgst: exactPaise(q.cgst_amount),
          sgst: exactPaise(q.sgst_amount),
          tax: exactPaise(q.tax_amount),
          total: exactPaise(q.total_amount),
        };
        const oracle = {
          subtotal: want.subtotal,
          discount: want.discount,
          cgst: want.cgst,
          sgst: want.sgst,
          tax: want.tax,
          total: want.total,
        };
        const client = clientBill(cart);
        for (const [who, got] of [
          ['server', server],
          ['client', client],
        ] as const) {
          for (const k of Object.keys(oracle) as (keyof typeof oracle)[]) {
            if (got[k] !== oracle[k]) {
              differences.push(`cart ${at + i}: ${who} ${k} ${got[k]} ≠ ${oracle[k]}`);
            }
          }
        }
      });
    }
    expect(differences.slice(0, 20)).toEqual([]);
  }, 600_000);
});
