// A cashier's two orders in the built client in Chromium against the real back end: a KOT with
// a variant, an add-on and a 10 % discount, then a cash settlement with change and a printed
// bill. The server's totals, the invoice and the bill must equal the grand total on screen.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './support/back-end';
import { openApp, type App } from './support/app';

type ServerOrder = {
  id: number;
  total_amount?: number;
  grand_total?: number;
  discount_amount?: number;
  discount_total?: number;
  kitchen_tickets?: unknown[];
  invoices?: { grand_total: number }[];
  items?: unknown[];
};

const rupees = (text: string | null) => Number((text ?? '').replace(/[^\d.]/g, ''));

describe('POS terminal against the real back end', () => {
  let app: App;
  let backEnd: BackEnd;
  let page: Page;
  let session: Session;

  beforeAll(async () => {
    app = await openApp();
    ({ backEnd, page, session } = app);
    const before = (await backEnd.request('GET', '/v2/orders', undefined, session)).data as
      ServerOrder[] | { orders: ServerOrder[] };
    seen = Math.max(0, ...(Array.isArray(before) ? before : before.orders).map((o) => o.id));
  });

  afterAll(async () => {
    await app?.close();
  });

  const order = async (id: number): Promise<ServerOrder> => {
    const data = (await backEnd.request('GET', `/v2/orders/${id}`, undefined, session)).data as
      ServerOrder | { order: ServerOrder };
    return 'order' in data ? data.order : data;
  };

  let seen = 0;
  /** The next order the client delivers (writes reach the server shortly after the UI). */
  const nextOrder = async (ready: (o: ServerOrder) => boolean): Promise<ServerOrder> => {
    for (let i = 0; i < 100; i++) {
      const data = (await backEnd.request('GET', '/v2/orders', undefined, session)).data as
        ServerOrder[] | { orders: ServerOrder[] };
      const list = Array.isArray(data) ? data : data.orders;
      const newest = [...list].sort((a, b) => b.id - a.id)[0];
      if (newest && newest.id > seen) {
        const detail = await order(newest.id);
        if (ready(detail)) {
          seen = newest.id;
          return detail;
        }
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the order did not reach the server');
  };

  const grandTotal = async () =>
    rupees(await page.getByTestId('grand-total').first().textContent());

  const openTerminal = async () => {
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
  };

  it('logs in and opens the terminal', async () => {
    await openTerminal();
    // A dine-in order sits at a table the cashier chose; the choice stays for the next order.
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
  });

  it('sends a KOT with a variant, an add-on and a 10% discount', async () => {
    await page.getByRole('button', { name: 'Truffle Mushroom Arancini' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('radio', { name: /6 Pieces/ }).click();
    await dialog.getByRole('button', { name: /\+₹/ }).first().click();
    await dialog.getByRole('button', { name: /Add to Order/ }).click();
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('button', { name: 'Apply Discount / Coupon' }).click();
    await page.getByRole('button', { name: '10%', exact: true }).click();
    const total = await grandTotal();
    expect(total).toBeGreaterThan(0);

    await page.getByRole('button', { name: 'Send KOT' }).click();
    await page.getByTestId('dish-tile').first().waitFor({ state: 'detached' });

    const placed = await nextOrder(() => true);
    expect(placed.total_amount ?? placed.grand_total).toBeCloseTo(total, 2);
    expect(placed.discount_total ?? placed.discount_amount ?? 0).toBeGreaterThan(0);
    expect(placed.items).toHaveLength(2);
    expect(placed.kitchen_tickets?.length).toBeGreaterThan(0);
  });

  it('settles a cash order with change and prints the bill with the same total', async () => {
    await openTerminal();
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('button', { name: 'Truffle Mushroom Arancini' }).click();
    await page
      .getByRole('dialog')
      .getByRole('button', { name: /Add to Order/ })
      .click();
    const total = await grandTotal();

    await page.getByRole('button', { name: /Pay & Settle/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '₹2000' }).click();
    const change = rupees(await dialog.getByTestId('change-due').textContent());
    expect(change).toBeCloseTo(2000 - total, 2);
    await dialog.getByRole('button', { name: /Confirm & Settle/ }).click();
    await dialog.getByText('Payment Settled Successfully').waitFor();
    expect(await dialog.getByText(`₹${change.toFixed(2)}`).count()).toBeGreaterThan(0);

    await dialog.getByRole('button', { name: /58mm Thermal/ }).click();
    const bill = page.locator('#zelmora-print-root');
    await bill.waitFor({ state: 'attached' });
    await page.waitForFunction(() => (window as unknown as { printed: number }).printed > 0);
    const billText = (await bill.textContent()) ?? '';
    expect(billText).toContain(`NET PAYABLE:₹${total.toFixed(2)}`);
    expect(billText).toContain(`CHANGE DUE:₹${change.toFixed(2)}`);

    await dialog.getByRole('button', { name: 'Next Customer / New Order' }).click();
    await page.getByTestId('dish-tile').first().waitFor({ state: 'detached' });

    const settled = await nextOrder((o) => (o.invoices?.length ?? 0) > 0);
    expect(settled.total_amount ?? settled.grand_total).toBeCloseTo(total, 2);
    expect(settled.invoices?.[0]?.grand_total).toBeCloseTo(total, 2);
  });

  it('sends a dish with an add-on and a line note to the server, the wall and the printed bill', async () => {
    await openTerminal();
    await page.getByRole('button', { name: 'Truffle Mushroom Arancini' }).click();
    const dialog = page.getByRole('dialog');
    const addon = dialog.getByRole('button', { name: /\+₹/ }).first();
    const addonName = ((await addon.textContent()) ?? '').replace(/\+₹.*$/, '').trim();
    await addon.click();
    await dialog.getByLabel('Cooking instructions').fill('No Onion / Garlic');
    await dialog.getByRole('button', { name: /Add to Order/ }).click();
    await page.getByRole('button', { name: 'Send KOT' }).click();

    type Line = { notes?: string; addons?: { name: string; price: number }[] };
    const placed = (await nextOrder(() => true)) as ServerOrder & {
      subtotal: number;
      order_number: string;
      kot_number: string;
      items: Line[];
    };
    expect(placed.items[0].notes).toBe('No Onion / Garlic');
    expect(placed.items[0].addons?.map((a) => a.name)).toEqual([addonName]);
    expect(placed.items[0].addons?.[0].price).toBeGreaterThan(0);
    expect(placed.kot_number).toBeTruthy();

    // The bill printed from the orders log itemises the add-on: its rows add up to the subtotal.
    await page.getByText('Orders Management & Intelligence').waitFor();
    await page
      .getByRole('row', { name: new RegExp(placed.order_number) })
      .getByRole('button', { name: 'Inspect 360 →' })
      .click();
    await page.getByTestId('kot-number').filter({ hasText: placed.kot_number }).waitFor();
    const before = await app.printed();
    await page.getByRole('button', { name: /Print 58mm Bill/ }).click();
    await page.waitForFunction(
      (n) => (window as unknown as { printed: number }).printed > n,
      before,
    );
    const bill = await page.evaluate(() => {
      const root = document.getElementById('zelmora-print-root');
      const lines = [...(root?.querySelectorAll('table') ?? [])].find((t) => t.tHead);
      return {
        amounts: [...(lines?.tBodies[0]?.rows ?? [])].map((r) =>
          Number(r.lastElementChild?.textContent),
        ),
        text: root?.textContent ?? '',
      };
    });
    expect(bill.amounts).toHaveLength(2);
    expect(bill.amounts.reduce((a, b) => a + b, 0)).toBeCloseTo(placed.subtotal, 2);
    expect(bill.text).toContain(`+ ${addonName}`);
    expect(bill.text).toContain('No Onion / Garlic');
    expect(bill.text).not.toContain('TAX INVOICE:');

    // The kitchen wall shows the ticket under the server's number with the note and add-on.
    const kitchen = page.locator('[data-module="kitchen_kds"] > button');
    if ((await kitchen.getAttribute('aria-expanded')) !== 'true') await kitchen.click();
    await page.getByRole('button', { name: 'Live KOT Wall', exact: true }).click();
    await page.getByRole('button', { name: 'Refresh KDS Tickets' }).click();
    const card = page
      .getByTestId('kitchen-ticket')
      .filter({ has: page.getByText(placed.kot_number, { exact: true }) });
    await card.waitFor();
    const cardText = await card.innerText();
    expect(cardText).toContain(`+ ${addonName}`);
    expect(cardText).toContain('Note: No Onion / Garlic');
  });

  // Runs last: the dishes it adds would push the other tests' dishes out of the grid's window.
  it('lets Tab walk from the last rendered tile to every dish of a catalogue too long to render', async () => {
    const menu = (await backEnd.request('GET', '/v2/menu', undefined, session)).data as
      { categories?: { id: number }[] } | { id: number }[];
    const categories = Array.isArray(menu) ? menu : (menu.categories ?? []);
    for (let i = 0; i < 60; i++) {
      await backEnd.request(
        'POST',
        '/v2/menu/items',
        { name: `Tab Dish ${i}`, category_id: categories[i % categories.length].id, price: 50 + i },
        session,
      );
    }
    await openTerminal();
    await page.getByRole('button', { name: 'Refresh' }).click();
    const tabs = page.getByRole('tablist', { name: 'Categories' }).getByRole('tab');
    await expect
      .poll(async () => rupees(await tabs.first().locator('span').textContent()))
      .toBeGreaterThan(60);
    const total = rupees(await tabs.first().locator('span').textContent());
    const tiles = page.getByTestId('dish-tile');
    const rendered = await tiles.count();
    expect(rendered).toBeLessThan(total);

    const focused = () =>
      page.evaluate(async () => {
        // A person cannot press Tab twice within a frame; let the grid render the scrolled rows.
        for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
        const tile = document.activeElement as HTMLElement | null;
        const grid = document.querySelector('[data-testid="dish-grid"]') as HTMLElement;
        if (tile?.dataset.testid !== 'dish-tile') return { label: null, inView: false, top: 0 };
        const t = tile.getBoundingClientRect();
        const g = grid.getBoundingClientRect();
        return {
          label: tile.getAttribute('aria-label'),
          inView: t.top >= g.top - 1 && t.bottom <= g.bottom + 1,
          top: grid.scrollTop,
        };
      });

    await tiles.first().focus();
    const labels = [(await focused()).label];
    const lastRendered = await tiles.last().getAttribute('aria-label');
    for (let i = 1; i < total; i++) {
      await page.keyboard.press('Tab');
      const now = await focused();
      expect(now.label, `Tab ${i} after ${labels.at(-1)}`).not.toBeNull();
      expect(now.inView).toBe(true);
      labels.push(now.label);
    }
    // Every dish once, in grid order, past the tiles first rendered; the grid scrolled to them.
    expect(new Set(labels).size).toBe(total);
    expect(labels.indexOf(lastRendered)).toBe(rendered - 1);
    expect(labels).toContain('Tab Dish 59');
    expect((await focused()).top).toBeGreaterThan(0);
    await page.keyboard.press('Tab');
    expect((await focused()).label).toBeNull();
  });
});
