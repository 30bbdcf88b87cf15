// A delivery sale in the built client in Chromium against the real back end: a dish with a
// delivery price for the outlet and an add-on, added while the order is dine-in, is re-priced
// when the cashier switches to delivery; the order the server keeps carries the delivery price
// and the add-on, and the printed bill equals the grand total to the paisa.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './support/back-end';
import { openApp, type App } from './support/app';

type Variant = { id: number; name: string; price: number };
type Dish = { id: number; name: string; variants: Variant[] };
type ServerOrder = {
  id: number;
  order_type?: string;
  total_amount?: number;
  grand_total?: number;
  items?: { unit_price: number; addons?: { price: number }[]; quantity: number }[];
  invoices?: { grand_total: number }[];
};

const rupees = (text: string | null) => Number((text ?? '').replace(/[^\d.]/g, ''));
const kDish = 'Truffle Mushroom Arancini';
const kDeliveryPrice = 529.5;

describe('delivery prices at the terminal against the real back end', () => {
  let app: App;
  let backEnd: BackEnd;
  let page: Page;
  let session: Session;
  let dineInPrice = 0;

  const call = async <T>(method: string, path: string, body?: unknown): Promise<T> =>
    (await backEnd.request(method, path, body, session)).data as T;
  const grandTotal = async () =>
    rupees(await page.getByTestId('grand-total').first().textContent());

  beforeAll(async () => {
    app = await openApp();
    ({ backEnd, page, session } = app);
    const tree = await call<{ categories: { items: Dish[] }[] }>('GET', '/v2/menu');
    const dish = tree.categories.flatMap((c) => c.items).find((d) => d.name === kDish)!;
    const variant = dish.variants.find((v) => v.name === '6 Pieces')!;
    dineInPrice = variant.price;
    await call('PUT', '/v2/menu/prices', {
      prices: [
        {
          item_id: dish.id,
          variant_id: variant.id,
          location_id: session.locationId,
          channel: 'delivery',
          price: kDeliveryPrice,
        },
      ],
    });
  });

  afterAll(async () => {
    await app?.close();
  });

  it('re-prices the line on a switch to delivery and sells it at that price', async () => {
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    // The catalogue the terminal holds may predate the price set above.
    const refresh = page.getByRole('button', { name: 'Refresh', exact: true });
    if (await refresh.isEnabled()) await refresh.click();

    await page.getByRole('button', { name: kDish }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('radio', { name: /6 Pieces/ }).click();
    const addon = dialog.getByRole('button', { name: /\+₹/ }).first();
    const addonPrice = rupees((await addon.textContent())?.split('+₹')[1] ?? '');
    expect(addonPrice).toBeGreaterThan(0);
    await addon.click();
    await dialog.getByRole('button', { name: /Add to Order/ }).click();
    const dineIn = await grandTotal();

    await page.getByRole('radio', { name: 'Delivery' }).first().click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Prices updated for Delivery: 1 line' })
      .waitFor();
    const total = await grandTotal();
    expect(total).not.toBeCloseTo(dineIn, 2);
    // Back and forth: dine-in prices return, then delivery again.
    await page.getByRole('radio', { name: 'Dine In' }).first().click();
    await expect.poll(grandTotal).toBeCloseTo(dineIn, 2);
    await page.getByRole('radio', { name: 'Delivery' }).first().click();
    await expect.poll(grandTotal).toBeCloseTo(total, 2);

    await page.getByRole('button', { name: /Pay & Settle/ }).click();
    const settle = page.getByRole('dialog');
    await settle.getByRole('button', { name: '₹2000' }).click();
    await settle.getByRole('button', { name: /Confirm & Settle/ }).click();
    await settle.getByText('Payment Settled Successfully').waitFor();
    await settle.getByRole('button', { name: /58mm Thermal/ }).click();
    const bill = page.locator('#zelmora-print-root');
    await bill.waitFor({ state: 'attached' });
    expect((await bill.textContent()) ?? '').toContain(`NET PAYABLE:₹${total.toFixed(2)}`);

    let order: ServerOrder | undefined;
    for (let i = 0; i < 100 && !order?.invoices?.length; i++) {
      const list = await call<ServerOrder[] | { orders: ServerOrder[] }>('GET', '/v2/orders');
      const newest = [...(Array.isArray(list) ? list : list.orders)].sort((a, b) => b.id - a.id)[0];
      if (newest) {
        const detail = await call<ServerOrder | { order: ServerOrder }>(
          'GET',
          `/v2/orders/${newest.id}`,
        );
        order = 'order' in detail ? detail.order : detail;
      }
      if (!order?.invoices?.length) await new Promise((r) => setTimeout(r, 100));
    }
    expect(order?.order_type).toBe('delivery');
    expect(order?.items).toHaveLength(1);
    expect(order?.items?.[0].unit_price).toBe(kDeliveryPrice);
    expect(order?.items?.[0].addons?.map((a) => a.price)).toEqual([addonPrice]);
    expect(order?.total_amount ?? order?.grand_total).toBeCloseTo(total, 2);
    expect(order?.invoices?.[0].grand_total).toBeCloseTo(total, 2);
    expect(dineInPrice).not.toBe(kDeliveryPrice);
  });
});
