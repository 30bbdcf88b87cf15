import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { menuService } from '@/data/menu/menu-service';
import AddonGroupsPage from './addons/addon-groups-page';
import { auditCsv } from './audit/audit-csv';
import AuditTrailPage from './audit/audit-trail-page';
import MenuSettingsPage from './settings/menu-settings-page';
import TagsPage from './tags/tags-page';

const props = { params: {}, navigate: () => {}, openFullEditor: () => {} };

// The demo's menu service: the samples in memory, nothing sent.
beforeEach(() => setDemoMode(true));
afterEach(() => {
  cleanup();
  setDemoMode(false);
});

describe('AddonGroupsPage', () => {
  it('creates a group whose maximum of 0 is kept as 1, keeping the options for next time', async () => {
    render(<AddonGroupsPage {...props} />);
    expect(await screen.findByText('Extra Cheese & Dips')).toBeTruthy();
    expect(screen.getByText('Min 1 | Max 1')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Create Add-on Group' }));
    const dialog = await screen.findByRole('dialog');
    const options = within(dialog).getByRole('list', { name: 'Options' });
    expect(options.textContent).toBe('Extra Cheese+₹60.00');
    // "Add" needs both a name and a price.
    fireEvent.change(within(dialog).getByLabelText('Option Name'), { target: { value: ' Mayo ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add' }));
    expect(within(options).getAllByRole('listitem')).toHaveLength(1);
    fireEvent.change(within(dialog).getByLabelText('Price (₹)'), { target: { value: '40' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add' }));
    expect(
      within(options)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(['Extra Cheese+₹60.00', 'Mayo+₹40.00']);

    fireEvent.change(within(dialog).getByLabelText('Max Selection'), { target: { value: '0' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Group' }));
    await expect(menuService.getAddonGroups()).resolves.toHaveLength(2);
    fireEvent.change(within(dialog).getByLabelText('Group Name *'), {
      target: { value: ' Dips ' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Group' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const card = (await screen.findByText('Dips')).closest('[data-testid="addon-group"]');
    expect(card?.textContent).toContain('Min 0 | Max 1');
    expect(card?.textContent).toContain('Options (2):');

    fireEvent.click(screen.getByRole('button', { name: 'Create Add-on Group' }));
    const again = await screen.findByRole('dialog');
    expect(within(again).getAllByRole('listitem')).toHaveLength(2);
    expect((within(again).getByLabelText('Group Name *') as HTMLInputElement).value).toBe(' Dips ');
  });
});

describe('TagsPage', () => {
  it('previews the typed colour at once and creates the tag', async () => {
    render(<TagsPage {...props} />);
    expect(await screen.findByText('Gluten-Free')).toBeTruthy();
    expect(screen.getByText('Used on 6 catalog dishes')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create Tag' }));
    const dialog = await screen.findByRole('dialog');
    const preview = within(dialog).getByTestId('tag-preview');
    expect(preview.textContent).toBe('Preview Badge');
    fireEvent.change(within(dialog).getByLabelText('Badge Color *'), {
      target: { value: '#10b981' },
    });
    expect((within(dialog).getByLabelText('Badge color picker') as HTMLInputElement).value).toBe(
      '#10b981',
    );
    expect((preview.firstElementChild as HTMLElement).style.color).toBe('rgb(16, 185, 129)');
    fireEvent.change(within(dialog).getByLabelText('Tag Name *'), { target: { value: 'Jain' } });
    expect(preview.textContent).toBe('Jain');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Tag' }));
    expect(await screen.findByText('Jain')).toBeTruthy();
    expect((await menuService.getAuditLogs())[0]).toMatchObject({
      entity_type: 'tag',
      change_summary: 'Created tag',
    });
  });
});

describe('AuditTrailPage', () => {
  it('doubles quotes in the CSV and exports only the entries the search shows', async () => {
    await menuService.createTag({ name: 'Say "hi"' });
    const save = vi.fn();
    const all = (await menuService.getAuditLogs()).length;
    render(<AuditTrailPage {...props} save={save} />);
    expect(await screen.findByText(`${all} Audit Events`)).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText(/Search audit trail/), {
      target: { value: 'SAY' },
    });
    expect(screen.getByText('1 Audit Events')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Export Audit Log (CSV)' }));
    const [name, text] = save.mock.calls[0] as [string, string];
    expect(name).toMatch(/^zelmora_menu_audit_logs_\d+\.csv$/);
    const lines = text.split('\n');
    expect(lines).toHaveLength(2);
    expect(lines[0]).toBe('Timestamp,User,Entity Type,Entity Name,Action,Summary');
    expect(lines[1]).toMatch(/,"tag","Say ""hi""","create","Created tag"$/);

    fireEvent.click(screen.getByRole('button', { name: 'Details of Say "hi"' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('Audit Event Diff Detail')).toBeTruthy();
    expect(within(dialog).getByText(/"badge_color": "#3b82f6"/)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close Diff' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('writes a header alone for no entries', () => {
    expect(auditCsv([])).toBe('Timestamp,User,Entity Type,Entity Name,Action,Summary');
  });
});

describe('MenuSettingsPage', () => {
  it('saves the edited copy and shows the banner', async () => {
    render(<MenuSettingsPage {...props} />);
    const hsn = (await screen.findByLabelText('Default HSN / SAC Code')) as HTMLInputElement;
    expect(hsn.value).toBe('996331');
    fireEvent.change(hsn, { target: { value: '996332' } });
    fireEvent.click(screen.getByRole('switch', { name: 'Auto-generate URL Slugs' }));
    fireEvent.change(screen.getByLabelText('Default Channel Fallback'), {
      target: { value: 'delivery' },
    });
    expect((await menuService.getSettings()).default_hsn_sac_code).toBe('996331');
    fireEvent.click(screen.getByRole('button', { name: 'Save Settings' }));
    expect((await screen.findByRole('status')).textContent).toContain(
      'Menu configuration settings saved successfully!',
    );
    expect(await menuService.getSettings()).toMatchObject({
      default_hsn_sac_code: '996332',
      auto_generate_slugs: false,
      default_channel: 'delivery',
    });
  });
});
