// Add-on groups, tags, settings and the audit trail in the built client in Chromium against the
// real back end: each change is stored by the server and listed in the trail, which exports as
// CSV.
import { readFile } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSignedIn } from './support/app';
import { serveBuiltClient } from './support/client-server';
import { openPage as openModulePage } from './support/navigate';
import { startStack, type Stack } from './support/stack';

describe('menu add-ons, tags, settings and audit against the real back end', () => {
  let stack: Stack;
  let page: Page;

  const get = async <T>(path: string): Promise<T> => {
    const { data } = await stack.backEnd.request('GET', path, undefined, stack.session);
    return data as T;
  };
  const openPage = (label: string) => openModulePage(page, 'menu_management', label);
  const dialog = (name: string) => page.getByRole('dialog', { name });

  beforeAll(async () => {
    stack = await startStack(serveBuiltClient);
    page = await openSignedIn(stack, { acceptDownloads: true });
  });

  afterAll(async () => {
    await stack?.close();
  });

  it('creates an add-on group on the server', async () => {
    await openPage('Add-on Groups');
    await page.getByRole('button', { name: 'Create Add-on Group' }).click();
    const create = dialog('Create Add-on Group');
    await create.getByLabel('Group Name *').fill('Chutney Choice');
    await create.getByLabel('Max Selection').fill('2');
    await create.getByLabel('Option Name').fill('Coconut Chutney');
    await create.getByLabel('Price (₹)').fill('15');
    await create.getByRole('button', { name: 'Add', exact: true }).click();
    await create.getByRole('button', { name: 'Create Group' }).click();
    await create.waitFor({ state: 'detached' });
    await page.getByText('Chutney Choice').waitFor();
    await page.getByText('Min 0 | Max 2').waitFor();
    const groups =
      await get<{ name: string; options: { name: string }[] }[]>('/v2/menu/addon-groups');
    const group = groups.find((g) => g.name === 'Chutney Choice');
    expect(group?.options.map((o) => o.name)).toEqual(['Extra Cheese', 'Coconut Chutney']);
  });

  it('creates a tag in its colour', async () => {
    await openPage('Tags & Badges');
    await page.getByRole('button', { name: 'Create Tag' }).click();
    const create = dialog('Create Tag & Badge');
    await create.getByLabel('Tag Name *').fill('Jain Friendly');
    await create.getByLabel('Badge Color *').fill('#10b981');
    await create.getByRole('button', { name: 'Create Tag' }).click();
    await create.waitFor({ state: 'detached' });
    await page.getByText('Jain Friendly').waitFor();
    const tags = await get<{ name: string; badge_color: string }[]>('/v2/menu/tags');
    expect(tags.find((t) => t.name === 'Jain Friendly')?.badge_color).toBe('#10b981');
  });

  it('saves a setting on the server', async () => {
    await openPage('Menu Settings');
    await page.getByLabel('Default Prep Time (Mins)').fill('25');
    await page.getByRole('button', { name: 'Save Settings' }).click();
    await page.getByText('Menu configuration settings saved successfully!').waitFor();
    expect(
      (await get<{ default_prep_time_min: number }>('/v2/menu/settings')).default_prep_time_min,
    ).toBe(25);
  });

  it('lists each step in the audit trail and exports it as CSV', async () => {
    await openPage('Audit Logs');
    await page.getByText('Updated menu module configuration').waitFor();
    await page.getByText('Created tag').waitFor();
    await page.getByText('Created add-on group').waitFor();
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export Audit Log (CSV)' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toMatch(/^zelmora_menu_audit_logs_\d+\.csv$/);
    const text = await readFile((await file.path())!, 'utf8');
    const lines = text.split('\n');
    expect(lines[0]).toBe('Timestamp,User,Entity Type,Entity Name,Action,Summary');
    expect(lines[1]).toContain('"System Settings","update","Updated menu module configuration"');
    expect(text).toContain('"tag","Jain Friendly","create","Created tag"');
    expect(text).toContain('"addon","Chutney Choice","create","Created add-on group"');
  });
});
