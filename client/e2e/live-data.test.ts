// A real workspace in Chromium against the real back end: no sample record shows anywhere, each
// outlet sees only its own orders, and a session revoked mid-shift asks the cashier to sign in
// again over the screen, keeping the cart and the writes not yet sent.
import { spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { until } from './support/navigate';
import { startStack, type Stack } from './support/stack';

type ServerOrder = { id: number; order_number: string; customer_name: string };
type MenuCategory = { items?: { id: number; price: number; name: string }[] };

const SAMPLE_ORDERS = /ORD-84910[123]/;

describe('live data against the real back end', () => {
  let stack: Stack;
  let page: Page;
  let secondOutlet: number;

  /** A request of the admin's own session, from outside the browser, to the given outlet. */
  const call = async (method: string, path: string, body?: unknown, outlet?: number) => {
    const { session } = stack;
    const response = await fetch(session.baseUrl + path, {
      method,
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${session.token}`,
        'X-Business-ID': String(session.businessId),
        'X-Location-ID': String(outlet ?? session.locationId),
        'Idempotency-Key': randomUUID(),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await response.json()) as { data?: unknown; message?: string };
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${json.message}`);
    return json.data;
  };
  const ordersOf = async (outlet: number): Promise<ServerOrder[]> => {
    const data = (await call('GET', '/v2/orders', undefined, outlet)) as
      ServerOrder[] | { orders: ServerOrder[] };
    return Array.isArray(data) ? data : data.orders;
  };
  const openPage = async (moduleId: string, label: string) => {
    const module = page.locator(`[data-module="${moduleId}"] > button`);
    if ((await module.getAttribute('aria-expanded')) !== 'true') await module.click();
    await page.getByRole('button', { name: label, exact: true }).first().click();
  };
  const ordersLogText = async () => {
    await openPage('operations_pos', 'Orders Log');
    await page.getByText('Orders Management & Intelligence').waitFor();
    await page.getByRole('table').waitFor();
    return (await page.getByRole('table').textContent()) ?? '';
  };

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    // A second outlet of the same business, with an order of its own taken before login.
    const db = stack.backEnd.db.replace(/^sqlite:/, '');
    const added = spawnSync(
      'sqlite3',
      [
        db,
        `INSERT INTO locations (business_id, name, code, address_line1, city, state, country,
           postal_code, currency, tax_jurisdiction)
         VALUES (${stack.session.businessId}, 'Airport Kiosk', 'AIR', '', '', '', 'India', '',
           'INR', 'IN_GST');
         SELECT last_insert_rowid();`,
      ],
      { encoding: 'utf8' },
    );
    if (added.status !== 0) throw new Error(`sqlite3 failed: ${added.stderr}`);
    secondOutlet = Number(added.stdout.trim());
    const menu = (await call('GET', '/v2/menu')) as MenuCategory[] | { categories: MenuCategory[] };
    const categories = Array.isArray(menu) ? menu : menu.categories;
    const dish = categories.flatMap((c) => c.items ?? [])[0];
    await call(
      'POST',
      '/v2/orders',
      {
        order_type: 'takeaway',
        customer_name: 'Kiosk Guest',
        items: [{ menu_item_id: dish.id, quantity: 1, unit_price: dish.price }],
        subtotal: dish.price,
        discount_amount: 0,
        charge_amount: 0,
      },
      secondOutlet,
    );

    page = await openSignedIn(stack, { dismissDialogs: true });
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('shows a fresh outlet with no orders as empty: no sample order, ticket or badge, ₹0.00 sales', async () => {
    expect(await ordersOf(stack.session.locationId)).toEqual([]);
    await openPage('operations_pos', 'Dashboard');
    await page.getByText('Operations Dashboard').waitFor();
    await page.getByTestId('figure-Total Orders Today').filter({ hasText: /^0$/ }).waitFor();
    expect(await page.getByTestId("figure-Today's Sales").textContent()).toBe('₹0.00');
    expect(await page.getByTestId('demo-badge').count()).toBe(0);

    const log = await ordersLogText();
    expect(log).not.toMatch(SAMPLE_ORDERS);
    expect(log).toContain('No orders found');

    await openPage('kitchen_kds', 'Live KOT Wall');
    await page.getByText('All kitchen tickets cleared!').waitFor();
    expect(await page.getByText('KKT-101').count()).toBe(0);
  });

  it('shows each outlet only its own orders after a switch, and back', async () => {
    await openPage('operations_pos', 'POS Terminal');
    await page.getByTestId('dish-tile').first().waitFor();
    await page
      .getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake', exact: true })
      .click();
    // A dine-in order sits at a table the cashier chose.
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Send KOT' }).click();
    const [own] = await until(
      () => ordersOf(stack.session.locationId),
      (l) => l.length === 1,
    );
    await page.getByRole('row', { name: new RegExp(own.order_number) }).waitFor();
    expect(await page.getByText('Kiosk Guest').count()).toBe(0);

    await page.getByRole('combobox', { name: 'Select Outlet Location' }).click();
    await page.getByRole('option', { name: /Airport Kiosk/ }).click();
    await page.getByText('Kiosk Guest').first().waitFor();
    expect(await page.getByRole('row', { name: new RegExp(own.order_number) }).count()).toBe(0);

    await page.getByRole('combobox', { name: 'Select Outlet Location' }).click();
    await page.getByRole('option', { name: /Main Outlet/ }).click();
    await page.getByRole('row', { name: new RegExp(own.order_number) }).waitFor();
    expect(await page.getByText('Kiosk Guest').count()).toBe(0);
  });

  it('asks to sign in again after the session is revoked mid-shift, keeping the cart and the outbox', async () => {
    const before = (await ordersOf(stack.session.locationId)).length;
    await openPage('operations_pos', 'POS Terminal');
    await page.getByTestId('dish-tile').first().waitFor();

    // The session ends on the server (as when it is revoked or expires) in the middle of a
    // shift; then the server goes away for a moment and an order waits in the outbox.
    const token = await page.evaluate(() => localStorage.getItem('zelmora_auth_token'));
    await fetch(`${stack.session.baseUrl}/v2/auth/logout`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    });
    await stack.backEnd.stop();
    await page
      .getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake', exact: true })
      .click();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Send KOT' }).click();
    await page.getByText('Saved offline — will send when the server answers').first().waitFor();
    await openPage('operations_pos', 'POS Terminal');
    await page
      .getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake', exact: true })
      .click();
    await stack.backEnd.start();

    // The next request meets the ended session while the cart holds a dish.
    await page.getByLabel('Phone (Auto-Lookup)').fill('9876543210');

    const prompt = page.getByRole('dialog', { name: 'Session expired — log in again' });
    await prompt.waitFor();
    expect(await page.getByTestId('cart-line').count()).toBe(1);
    const pending = await page.evaluate(
      () =>
        (JSON.parse(localStorage.getItem('zelmora_outbox') ?? '{}') as { pending?: unknown[] })
          .pending?.length,
    );
    expect(pending).toBe(1);
    expect((await ordersOf(stack.session.locationId)).length).toBe(before);

    await prompt.getByLabel('Password').fill('e2e-password-1234');
    await prompt.getByRole('button', { name: 'Log in again' }).click();
    await prompt.waitFor({ state: 'detached' });
    await until(
      () => ordersOf(stack.session.locationId),
      (l) => l.length === before + 1,
    );
    expect(await page.getByTestId('cart-line').count()).toBe(1);
  });
});
