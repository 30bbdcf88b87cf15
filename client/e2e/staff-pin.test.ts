// Staff and PINs at one terminal in Chromium against the real back end: the owner adds a cashier
// and a manager with PINs, the terminal locks and the cashier signs in by PIN, the cashier's 15 %
// discount asks for the manager's PIN, the order carries the cashier's name into the Orders Log,
// and the manager finds the override in the audit trail.
//
// Runs only against a server that keeps staff and permissions: every test is skipped unless
// GET /v2/auth/permissions answers 200 (a server without it answers 404).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';

type ServerOrder = { id: number; staff_name?: string; discount_amount?: number };

describe('staff PIN sign-in and manager approval against the real back end', () => {
  let app: App | undefined;
  let page: Page;
  let supported = false;

  beforeAll(async () => {
    app = await openApp();
    page = app.page;
    const probe = await fetch(`${app.session.baseUrl}/v2/auth/permissions`, {
      headers: {
        Authorization: `Bearer ${app.session.token}`,
        'X-Business-ID': String(app.session.businessId),
        'X-Location-ID': String(app.session.locationId),
      },
    });
    supported = probe.status === 200;
    if (!supported) console.warn('staff-pin e2e skipped: the server has no /v2/auth/permissions');
  });

  afterAll(async () => {
    await app?.close();
  });

  const openPage = async (moduleId: string, pageLabel: string) => {
    const module = page.locator(`[data-module="${moduleId}"]`);
    const link = module.getByRole('button', { name: pageLabel, exact: true });
    if (!(await link.isVisible())) await module.locator('> button').click();
    await link.click();
  };

  const addStaff = async (name: string, role: string, pin: string) => {
    await page.getByRole('button', { name: 'Add Staff Member' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Staff Full Name').fill(name);
    await dialog.getByLabel('Role').selectOption(role);
    await dialog.getByLabel('4-Digit Login PIN').fill(pin);
    await dialog.getByRole('button', { name: 'Save Staff' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('row', { name }).waitFor();
  };

  const signInByPin = async (name: string, pin: string) => {
    const lock = page.getByRole('dialog', { name: 'Terminal Locked' });
    await lock.getByRole('button', { name: new RegExp(name) }).click();
    for (const digit of pin) await lock.getByRole('button', { name: digit, exact: true }).click();
    await lock.getByRole('button', { name: 'Unlock' }).click();
    await lock.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByTestId('acting-staff').textContent()).toContain(name);
  };

  const lockFromUserMenu = async () => {
    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Lock' }).click();
    await page.getByRole('dialog', { name: 'Terminal Locked' }).waitFor();
  };

  it('lets the owner add a cashier and a manager with PINs, the PINs never shown', async (ctx) => {
    if (!supported) return ctx.skip();
    await openPage('admin_mgmt', 'Staff & PIN Roles');
    await addStaff('Ravi Cashier', 'cashier', '2468');
    await addStaff('Meera Manager', 'manager', '1357');
    const row = page.getByRole('row', { name: 'Ravi Cashier' });
    expect(await row.textContent()).toContain('••••');
    expect(await page.locator('main').textContent()).not.toContain('2468');
  });

  it('locks the terminal and signs the cashier in by PIN, hiding the admin module', async (ctx) => {
    if (!supported) return ctx.skip();
    await lockFromUserMenu();
    await signInByPin('Ravi Cashier', '2468');
    expect(await page.locator('[data-module="admin_mgmt"]').count()).toBe(0);
    // Of the finance module a cashier reaches only the register they operate.
    const finance = page.locator('[data-module="finance_ai"]');
    if ((await finance.locator('> button').getAttribute('aria-expanded')) !== 'true') {
      await finance.locator('> button').click();
    }
    await finance.getByRole('button', { name: 'Cash Shift Registers', exact: true }).waitFor();
    expect(await finance.getByRole('button', { name: 'GST Reports', exact: true }).count()).toBe(0);
  });

  it('asks for a manager PIN for the cashier’s 15 % discount and records the cashier', async (ctx) => {
    if (!supported) return ctx.skip();
    await openPage('operations_pos', 'POS Terminal');
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('button', { name: 'Apply Discount / Coupon' }).click();
    await page.getByRole('button', { name: '15%', exact: true }).click();

    const approval = page.getByRole('dialog');
    await approval.getByText("A manager's PIN is needed for a discount above 10%").waitFor();
    for (const digit of '1357') {
      await approval.getByRole('button', { name: digit, exact: true }).click();
    }
    await approval.getByRole('button', { name: 'Approve' }).click();
    await approval.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Send KOT' }).click();
    await page.getByTestId('dish-tile').first().waitFor({ state: 'detached' });

    let placed: ServerOrder | undefined;
    for (let i = 0; i < 100 && !placed?.staff_name; i++) {
      const data = (await app!.backEnd.request('GET', '/v2/orders', undefined, app!.session))
        .data as ServerOrder[] | { orders: ServerOrder[] };
      const list = Array.isArray(data) ? data : data.orders;
      placed = [...list].sort((a, b) => b.id - a.id)[0];
      if (!placed?.staff_name) await new Promise((r) => setTimeout(r, 100));
    }
    expect(placed?.staff_name).toBe('Ravi Cashier');
    expect(placed?.discount_amount ?? 0).toBeGreaterThan(0);
  });

  it('shows the cashier’s name on the order in the Orders Log', async (ctx) => {
    if (!supported) return ctx.skip();
    await openPage('operations_pos', 'Orders Log');
    await page.getByTestId('order-staff').first().waitFor();
    expect(await page.getByTestId('order-staff').first().textContent()).toBe('by Ravi Cashier');
  });

  it('lists the discount override in the manager audit trail', async (ctx) => {
    if (!supported) return ctx.skip();
    await lockFromUserMenu();
    await signInByPin('Meera Manager', '1357');
    await openPage('admin_mgmt', 'Manager Audit Logs');
    const override = page.getByRole('row', { name: /^Discount Override/ }).first();
    await override.waitFor();
    expect(await override.textContent()).toMatch(/Ravi Cashier|Meera Manager/);
  });
});
