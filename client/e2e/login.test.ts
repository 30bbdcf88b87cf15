// Login, outlet switch, restart and logout of the built client in Chromium against a real
// zelmora-server on a temporary database.
import { spawnSync } from 'node:child_process';
import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BackEnd, freePort } from './support/back-end';
import { launchChromium } from './support/browser';
import { serveBuiltClient, type ServedClient } from './support/client-server';

const sessionKeys = [
  'zelmora_auth_token',
  'zelmora_user_data',
  'zelmora_business_data',
  'zelmora_locations_data',
];

function storage(page: Page, keys: string[]) {
  return page.evaluate(
    (names) => Object.fromEntries(names.map((k) => [k, localStorage.getItem(k)])),
    keys,
  );
}

describe('login in Chromium', () => {
  let client: ServedClient;
  let backEnd: BackEnd;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    client = await serveBuiltClient();
    backEnd = new BackEnd(await freePort(), client.origin);
    backEnd.prepare();
    // A second outlet of the demo business, so that there is something to switch to.
    const dbPath = backEnd.db.replace(/^sqlite:/, '');
    const insert = spawnSync('sqlite3', [
      dbPath,
      "INSERT INTO locations (business_id, name, code, address_line1, city, state, country, postal_code, currency, tax_jurisdiction) SELECT business_id, 'Riverside Outlet', 'RIV', '', 'Pune', 'Maharashtra', 'India', '411001', 'INR', 'IN_GST' FROM locations LIMIT 1;",
    ]);
    if (insert.status !== 0) throw new Error(`sqlite3 failed: ${insert.stderr}`);
    await backEnd.start();
    browser = await launchChromium();
    page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  });

  afterAll(async () => {
    await browser?.close();
    await backEnd?.dispose();
    await client?.close();
  });

  // The login screen must not wait for the dialog and popover primitives (about 120 KiB, their
  // own chunk): the index page preloads every script the entry imports statically.
  it('draws the login screen without the dialog primitives', async () => {
    const html = await (await fetch(client.origin)).text();
    const scripts = [...html.matchAll(/(?:src|href)="\/assets\/([^"]+\.js)"/g)].map((m) => m[1]);
    expect(scripts.length).toBeGreaterThan(1);
    expect(scripts.filter((f) => f.startsWith('ui-primitives'))).toEqual([]);
  });

  it('logs in with dev mode, switches outlet, survives a reload and logs out', async () => {
    await page.goto(client.origin);
    await expect.poll(() => page.getByText('Welcome Back').isVisible()).toBe(true);

    const workspace = `127.0.0.1:${backEnd.port}`;
    await page.getByLabel('Workspace Domain').fill(workspace);
    await page.locator('#dev-mode').check();
    await expect.poll(() => page.getByTestId('workspace-badge').textContent()).toBe('Local Dev');
    await page.locator('#email').fill(backEnd.email);
    await page.locator('#password').fill('wrong-password');
    await page.getByRole('button', { name: 'Log In to Zelmora RMS' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).not.toBe('');

    await page.locator('#password').fill('e2e-password-1234');
    await page.getByRole('button', { name: 'Log In to Zelmora RMS' }).click();
    const pill = page.getByTestId('module-pill');
    await pill.waitFor();
    expect(await pill.textContent()).toContain('Operations & POS');
    await page.getByText('Demo Bistro').first().waitFor();
    expect(await storage(page, ['zelmora_auth_token', 'zelmora_is_dev_mode'])).toMatchObject({
      zelmora_is_dev_mode: 'true',
    });
    expect((await storage(page, ['zelmora_auth_token'])).zelmora_auth_token).toMatch(/\S/);

    // Switch outlet: every request sent afterwards carries the new X-Location-ID.
    const locations = JSON.parse(
      (await storage(page, ['zelmora_locations_data'])).zelmora_locations_data!,
    ) as { id: number; name: string }[];
    const riverside = locations.find((l) => l.name === 'Riverside Outlet')!;
    expect(riverside).toBeDefined();
    const switcher = page.getByRole('combobox', { name: 'Select Outlet Location' });
    await switcher.click();
    // The screen on show reads its outlet's data afresh as soon as the outlet changes.
    const sent: Request[] = [];
    page.on('request', (r) => {
      if (r.url().includes('/v2/') && r.method() !== 'OPTIONS') sent.push(r);
    });
    await page.getByRole('option', { name: 'Riverside Outlet' }).click();
    await expect.poll(() => switcher.textContent()).toContain('Riverside Outlet');

    await page
      .getByRole('navigation', { name: 'Modules' })
      .getByRole('button', { name: 'Orders Log', exact: true })
      .click();
    await expect.poll(() => sent.length, { timeout: 10_000 }).toBeGreaterThan(0);
    for (const request of sent) {
      expect(request.headers()['x-location-id']).toBe(String(riverside.id));
    }

    // A reload is a restart of the client: still logged in, on the chosen outlet.
    await page.reload();
    await page.getByTestId('module-pill').waitFor();
    await expect
      .poll(() => page.getByRole('combobox', { name: 'Select Outlet Location' }).textContent())
      .toContain('Riverside Outlet');

    // Logout keeps the workspace and drops the session keys.
    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Log out' }).click();
    await page.getByText('Welcome Back').waitFor();
    expect(await storage(page, [...sessionKeys, 'zelmora_domain_input'])).toEqual({
      zelmora_auth_token: null,
      zelmora_user_data: null,
      zelmora_business_data: null,
      zelmora_locations_data: null,
      zelmora_domain_input: workspace,
    });
    expect(await page.getByText(workspace, { exact: true }).count()).toBeGreaterThan(0);
  });
});
