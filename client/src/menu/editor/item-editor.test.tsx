import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { MenuItemLinks } from '@/data/menu/menu-item-links';
import {
  MenuService,
  type AddonGroup,
  type MenuTag,
  type TaxGroup,
} from '@/data/menu/menu-service';
import { memoryOutbox } from '@/data/outbox/outbox';
import { FakeApi, memoryCache, ok } from '@/data/test-fakes';
import { ItemEditor } from './item-editor';

const taxGroups: TaxGroup[] = [
  { id: 1, name: 'GST 5%', is_inclusive: false, rates: [] },
  { id: 2, name: 'GST 18%', is_inclusive: true, rates: [] },
];
const tags: MenuTag[] = [
  { id: 4, name: 'Bestseller', badge_color: '#ef4444', item_count: 0 },
  { id: 5, name: 'Spicy', badge_color: '#f97316', item_count: 0 },
];
const groups: AddonGroup[] = [
  {
    id: 8,
    name: 'Dips',
    min_selection: 0,
    max_selection: 2,
    options: [
      { id: 1, name: 'Mint Chutney', price: 20 },
      { id: 2, name: 'Mayo', price: 35 },
    ],
    item_ids: [],
  },
];
const dish = {
  id: 5,
  name: 'Paneer Tikka',
  slug: 'paneer-tikka',
  category_id: 1,
  category_name: 'Starters',
  category_ids: [1],
  menu_ids: [],
  price: 299,
  is_available: 1,
  variants: [],
  tags: [],
  addon_groups: [],
  tax_group_id: 1,
  taxes: [{ id: 1, name: 'GST 5%', is_inclusive: 0 }],
  schedule: null,
};
const tree = { categories: [{ id: 1, name: 'Starters', items: [dish] }] };

function setup() {
  const api = new FakeApi()
    .on('GET', '/v2/menu', ok(tree))
    .on('GET', '/v2/menu/items/5', ok(dish))
    .on(
      'GET',
      '/v2/menu/audit?limit=500&entity_type=item&entity_id=5',
      ok([
        {
          id: 3,
          timestamp: '2026-12-16T09:00:00Z',
          user_name: 'Asha Rao',
          entity_type: 'item',
          entity_id: 5,
          action: 'create',
          change_summary: "Created item 'Paneer Tikka'",
        },
      ]),
    )
    .on('PUT', '/v2/menu/items/5', ok(dish))
    .otherwise(ok([]));
  const box = memoryOutbox(api);
  const service = new MenuService(api, memoryCache(), box);
  // The lists the catalogue service keeps for the business.
  service.getTags = async () => tags;
  service.getTaxGroups = async () => taxGroups;
  service.getAddonGroups = async () => groups;
  const onSaved = vi.fn();
  const onBack = vi.fn();
  render(
    <ItemEditor
      itemId={5}
      onBack={onBack}
      onSaved={onSaved}
      service={service}
      links={new MenuItemLinks(api, box)}
    />,
  );
  return { api, onSaved, onBack, user: userEvent.setup({ delay: null }) };
}

const tab = (name: string) => screen.getByRole('tab', { name });

describe('ItemEditor', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('saves a variant, a tag, an add-on group, a tax group and a schedule with the dish', async () => {
    const { api, onSaved, user } = setup();
    await waitFor(() =>
      expect(screen.getByLabelText('Dish Name *')).toHaveProperty('value', 'Paneer Tikka'),
    );
    expect(screen.getByText('Item ID #5')).toBeTruthy();

    await user.click(tab('3. Variants & Pricing'));
    await user.type(screen.getByLabelText('Variant Name (e.g. Medium)'), 'Large');
    await user.type(screen.getByLabelText('Price (₹)'), '349');
    await user.click(screen.getByRole('button', { name: /Add Variant/ }));
    await user.type(screen.getByLabelText('Variant Name (e.g. Medium)'), 'Half');
    await user.type(screen.getByLabelText('Price (₹)'), '199');
    await user.click(screen.getByRole('button', { name: /Add Variant/ }));
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((r) => r.textContent)).toEqual([
      'LargePAN-LAR₹349.00★ Default',
      'HalfPAN-HAL₹199.00-',
    ]);

    await user.click(tab('4. Add-ons'));
    const card = screen.getByLabelText('Dips');
    expect(within(card).getByText('Min: 0 | Max: 2')).toBeTruthy();
    expect(within(card).getByText('Mint Chutney (+₹20), Mayo (+₹35)')).toBeTruthy();
    await user.click(within(card).getByRole('button', { name: 'Attach to Dish' }));

    await user.click(tab('5. Taxes'));
    fireEvent.change(screen.getByLabelText('GST Tax Group Assignment'), { target: { value: '2' } });
    await user.click(tab('6. Tags'));
    await user.click(screen.getByRole('button', { name: 'Spicy' }));
    expect(screen.getByRole('button', { name: 'Spicy' }).getAttribute('aria-pressed')).toBe('true');
    await user.click(tab('7. Schedule'));
    await user.click(screen.getByLabelText('Sold at all hours, every day'));
    await user.click(screen.getByRole('button', { name: 'Remove Sunday slot 1' }));

    await user.click(screen.getByRole('button', { name: /Save All Changes/ }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const puts = api.callsTo('PUT', '/v2/menu/items/5');
    expect(puts).toHaveLength(1);
    expect(puts[0].body).toMatchObject({
      name: 'Paneer Tikka',
      price: 299,
      category_id: 1,
      slug: 'paneer-tikka',
      tax_group_id: 2,
      tag_ids: [5],
      addon_group_ids: [8],
      category_ids: [1],
      menu_ids: [],
      variants: [
        { name: 'Large', price: 349, sku: 'PAN-LAR', is_default: 1 },
        { name: 'Half', price: 199, sku: 'PAN-HAL', is_default: 0 },
      ],
    });
    const days = (puts[0].body as { schedule: { days: { weekday: string; slots: unknown[] }[] } })
      .schedule.days;
    expect(days.map((d) => d.slots.length)).toEqual([1, 1, 1, 1, 1, 1, 0]);
  });

  it("shows the dish's own audit entries", async () => {
    const { user } = setup();
    await waitFor(() =>
      expect(screen.getByLabelText('Dish Name *')).toHaveProperty('value', 'Paneer Tikka'),
    );
    await user.click(tab('9. History'));
    expect(screen.getByText('Updated by Asha Rao')).toBeTruthy();
    expect(screen.getByText(/- Created item 'Paneer Tikka'$/)).toBeTruthy();
  });

  it('keeps the editor open and sends nothing while the schedule has overlapping slots', async () => {
    const { api, onSaved, user } = setup();
    await waitFor(() =>
      expect(screen.getByLabelText('Dish Name *')).toHaveProperty('value', 'Paneer Tikka'),
    );
    await user.click(tab('7. Schedule'));
    await user.click(screen.getByLabelText('Sold at all hours, every day'));
    const monday = screen.getByLabelText('Monday');
    await user.click(within(monday).getByRole('button', { name: /Add Slot/ }));
    fireEvent.change(within(monday).getByLabelText('Monday slot 2 opens'), {
      target: { value: '22:00' },
    });
    await user.click(screen.getByRole('button', { name: /Save All Changes/ }));
    expect((await screen.findByRole('alert')).textContent).toBe('Monday: time slots overlap');
    expect(onSaved).not.toHaveBeenCalled();
    expect(api.callsTo('PUT')).toEqual([]);
  });

  it('shows the demo sample entry and saves nothing to a server in the demo', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const service = new MenuService(api, memoryCache());
    const onSaved = vi.fn();
    render(
      <ItemEditor
        itemId={1}
        onBack={() => {}}
        onSaved={onSaved}
        service={service}
        links={new MenuItemLinks(api, memoryOutbox(api))}
      />,
    );
    const user = userEvent.setup({ delay: null });
    await waitFor(() =>
      expect(screen.getByLabelText('Dish Name *')).toHaveProperty(
        'value',
        'Truffle Mushroom Arancini',
      ),
    );
    await user.click(tab('9. History'));
    expect(screen.getByText('Today at 14:20 PM - Saved 9-tab property updates')).toBeTruthy();
    await user.click(tab('6. Tags'));
    await user.click(screen.getByRole('button', { name: 'Spicy' }));
    await user.click(screen.getByRole('button', { name: /Save All Changes/ }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const saved = await service.getMenuItemById(1);
    expect(saved?.tags?.map((t) => t.name)).toEqual(['Bestseller', 'Spicy', 'Chef Special']);
    expect(api.calls).toEqual([]);
  });
});
