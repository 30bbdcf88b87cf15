import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache, ok } from '@/data/test-fakes';
import MenuBuilderWorkspace from './menu-builder-workspace';

function demoService() {
  setDemoMode(true);
  return new MenuService(new FakeApi(), memoryCache());
}

function renderBuilder(service: MenuService, menuId?: number) {
  const navigate = vi.fn();
  const openFullEditor = vi.fn();
  render(
    <MenuBuilderWorkspace
      params={menuId === undefined ? {} : { menuId }}
      navigate={navigate}
      openFullEditor={openFullEditor}
      service={service}
    />,
  );
  return { navigate, openFullEditor };
}

const tree = () => screen.getByRole('tree', { name: 'Menu hierarchy' });
const bar = (name: string) => screen.getByLabelText(name);

describe('MenuBuilderWorkspace', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('shows the demo menu, its tree, a dish in detail and the validation bar', async () => {
    const { navigate, openFullEditor } = renderBuilder(demoService());
    await screen.findByText('7 Dishes Total');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('All-Day Main Menu' + 'all');
    // Categories 1 and 2 start open; the others closed.
    expect(within(tree()).getByText('Truffle Mushroom Arancini')).toBeTruthy();
    expect(within(tree()).queryByText('Classic Italian Tiramisu')).toBeNull();
    expect(screen.getByText('Menu Level Overview')).toBeTruthy();

    fireEvent.click(within(tree()).getByText('Truffle Mushroom Arancini'));
    const details = screen.getByLabelText('Dish details');
    expect(
      within(details).getByText(
        'Category: Starters & Appetizers | Slug: /truffle-mushroom-arancini',
      ),
    ).toBeTruthy();
    expect(within(details).getByText('Configured Variants (2)')).toBeTruthy();
    expect(within(details).getByText('₹489.00')).toBeTruthy();
    fireEvent.click(within(details).getByRole('button', { name: /Open 9-Tab Full Editor/ }));
    expect(openFullEditor).toHaveBeenCalledWith(1);

    // Dishes 5, 6 and 7 have no variants.
    expect(within(bar('Validation checks')).getByText(/3 Validation Warnings/)).toBeTruthy();
    expect(
      within(bar('Validation checks')).getByText(
        'Fresh Passionfruit & Mint Mojito: No variants configured',
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Fix Validation Issues/ }));
    expect(navigate).toHaveBeenCalledWith('menu_items', { filter: 'attention' });
    fireEvent.click(screen.getByRole('button', { name: /Preview Live/ }));
    expect(navigate).toHaveBeenCalledWith('menu_preview', { menuId: 1 });
  });

  it('filters the tree by the search text', async () => {
    renderBuilder(demoService());
    await screen.findByText('7 Dishes Total');
    fireEvent.change(screen.getByLabelText('Search categories or dishes...'), {
      target: { value: 'tiramisu' },
    });
    const groups = within(tree()).getAllByRole('group');
    expect(groups.map((g) => g.getAttribute('aria-label'))).toEqual(['Decadent Desserts']);
    expect(within(tree()).getByText('Classic Italian Tiramisu')).toBeTruthy();
    expect(within(tree()).queryByText('Belgian Molten Chocolate Lava Cake')).toBeNull();
  });

  it('unpublishes and publishes the selected menu, keeping the selection', async () => {
    const service = demoService();
    renderBuilder(service, 2);
    await screen.findByText('7 Dishes Total');
    fireEvent.click(within(tree()).getByText('Truffle Mushroom Arancini'));
    fireEvent.click(screen.getByRole('button', { name: 'Unpublish' }));
    await screen.findByRole('button', { name: /Publish Menu/ });
    expect((await service.getMenus()).find((m) => m.id === 2)?.status).toBe('inactive');
    expect(screen.getByLabelText('Dish details')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Publish Menu/ }));
    await screen.findByRole('button', { name: 'Unpublish' });
    expect((await service.getMenus()).find((m) => m.id === 2)?.status).toBe('active');
  });

  it('quick-creates a dish and opens the full editor on it', async () => {
    const service = demoService();
    const { openFullEditor } = renderBuilder(service);
    await screen.findByText('7 Dishes Total');
    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole('button', { name: /Quick Add Item/ }));
    const dialog = await screen.findByRole('dialog', { name: /Quick Create Item/ });
    const save = within(dialog).getByRole('button', { name: /Save & Open 9-Tab Editor/ });
    expect(save).toHaveProperty('disabled', true);
    await user.type(within(dialog).getByLabelText('Dish Name *'), '  Paneer Tikka ');
    await user.type(within(dialog).getByLabelText('Base Price (₹) *'), '2x');
    await user.click(save);
    await waitFor(() => expect(openFullEditor).toHaveBeenCalled());
    const created = (await service.getMenuItems()).find((i) => i.name === 'Paneer Tikka')!;
    expect(openFullEditor).toHaveBeenCalledWith(created.id);
    expect(created).toMatchObject({ category_id: 1, price: 2, dietary_type: 'veg' });
    await screen.findByText('8 Dishes Total');
  });

  it('stores a category dropped above another as the new order', async () => {
    const service = demoService();
    renderBuilder(service);
    await screen.findByText('7 Dishes Total');
    const group = (name: string) => within(tree()).getByRole('group', { name });
    fireEvent.dragStart(group('Decadent Desserts'));
    fireEvent.dragOver(group('Starters & Appetizers'));
    fireEvent.drop(group('Starters & Appetizers'));
    await waitFor(() =>
      expect(within(tree()).getAllByRole('group')[0].getAttribute('aria-label')).toBe(
        'Decadent Desserts',
      ),
    );
    const order = (await service.getCategories()).map((c) => [c.id, c.sort_order]);
    expect(order).toContainEqual([5, 1]);
    expect(order).toContainEqual([1, 2]);
  });

  it('stores a dish dropped above another in its category as the new order', async () => {
    const service = demoService();
    renderBuilder(service);
    await screen.findByText('7 Dishes Total');
    fireEvent.click(screen.getByRole('button', { name: 'Expand Beverages & Cocktails' }));
    const group = within(tree()).getByRole('group', { name: 'Beverages & Cocktails' });
    const dishes = () => within(group).getAllByRole('treeitem').slice(1);
    expect(dishes().map((d) => d.textContent)).toEqual([
      expect.stringContaining('Cold Brew Nitro Espresso'),
      expect.stringContaining('Fresh Passionfruit & Mint Mojito'),
    ]);
    const dish = (name: string) => within(group).getByText(name).closest('button')!;
    fireEvent.dragStart(dish('Fresh Passionfruit & Mint Mojito'));
    fireEvent.dragOver(dish('Cold Brew Nitro Espresso'));
    fireEvent.drop(dish('Cold Brew Nitro Espresso'));
    await waitFor(() =>
      expect(dishes()[0].textContent).toContain('Fresh Passionfruit & Mint Mojito'),
    );
    // The categories stay where they were.
    expect(within(tree()).getAllByRole('group')[0].getAttribute('aria-label')).toBe(
      'Starters & Appetizers',
    );
    const order = (await service.getMenuItems()).map((i) => [i.id, i.sort_order]);
    expect(order).toContainEqual([5, 1]);
    expect(order).toContainEqual([4, 2]);
  });

  it('shows the workspace title and the default root with no menus at all', async () => {
    const api = new FakeApi().on('GET', '/v2/menu', ok({ categories: [] })).otherwise(ok([]));
    renderBuilder(new MenuService(api, memoryCache()), 9);
    await screen.findByText('0 Dishes Total');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Menu Builder Workspace');
    expect(within(tree()).getByText('All-Day Main Menu')).toBeTruthy();
    expect(screen.getByText('All Menu Validation Checks Passed')).toBeTruthy();
  });
});
