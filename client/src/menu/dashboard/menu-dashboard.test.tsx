import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MenuService } from '@/data/menu/menu-service';
import { fail, FakeApi, memoryCache, ok } from '@/data/test-fakes';
import { MenuDashboard } from './menu-dashboard';

const brunch = { id: 7, name: 'Weekend Brunch', type: 'breakfast', status: 'active' };

/** A live back end holding one menu until it is deleted; `refuse` answers the delete with 500. */
function liveService(refuse = false) {
  let menus = [brunch];
  const api = new FakeApi()
    .on('GET', '/v2/menus', () => ok(menus))
    .on('GET', '/v2/menu', ok({ categories: [] }))
    .on('GET', '/v2/menu/audit', ok([]))
    .on('DELETE', '/v2/menus/7', () => {
      if (refuse) return fail(500, 'boom');
      menus = [];
      return ok({ id: 7, deleted: true });
    });
  return { api, service: new MenuService(api, memoryCache()) };
}

const table = () => screen.getByRole('table', { name: 'Configured Menus' });

describe('MenuDashboard deleting a menu', () => {
  afterEach(cleanup);

  it('deletes a menu on the server after confirmation and lists what is left', async () => {
    const { api, service } = liveService();
    render(<MenuDashboard navigate={vi.fn()} service={service} />);
    fireEvent.click(await within(table()).findByRole('button', { name: 'Delete Weekend Brunch' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog.textContent).toContain('stay in the catalogue');
    expect(api.callsTo('DELETE')).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete Menu' }));
    await waitFor(() => expect(within(table()).queryByText('Weekend Brunch')).toBeNull());
    expect(api.callsTo('DELETE', '/v2/menus/7')).toHaveLength(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the dialog open with a message when the server refuses', async () => {
    const { service } = liveService(true);
    render(<MenuDashboard navigate={vi.fn()} service={service} />);
    fireEvent.click(await within(table()).findByRole('button', { name: 'Delete Weekend Brunch' }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete Menu' }));
    await within(dialog).findByText('The menu could not be deleted. Try again.');
    expect(screen.getByRole('dialog')).toBe(dialog);
  });
});
