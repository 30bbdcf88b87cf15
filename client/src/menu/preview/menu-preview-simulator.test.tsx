import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache, ok } from '@/data/test-fakes';
import MenuPreviewSimulator from './menu-preview-simulator';

const noop = () => {};
const select = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('MenuPreviewSimulator', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('prices the demo catalogue by outlet and channel', async () => {
    setDemoMode(true);
    render(
      <MenuPreviewSimulator
        params={{}}
        navigate={noop}
        openFullEditor={noop}
        service={new MenuService(new FakeApi(), memoryCache())}
      />,
    );
    await screen.findByText('Truffle Mushroom Arancini');
    const arancini = () => within(screen.getByLabelText('Truffle Mushroom Arancini'));
    expect(arancini().getByText('₹349.00')).toBeTruthy();
    expect(arancini().getByText('Price source: Standard (DINE_IN)')).toBeTruthy();
    select('Ordering Channel', 'delivery');
    expect(arancini().getByText('₹401.35')).toBeTruthy();
    select('Target Location Outlet', '2');
    expect(arancini().getByText('₹501.69')).toBeTruthy();
    expect(arancini().getByText('Price source: Airport Rule (DELIVERY)')).toBeTruthy();
    // Every category with dishes has a section; the sixth has none.
    expect(screen.getAllByRole('region').map((r) => r.getAttribute('aria-label'))).toHaveLength(5);
    expect(screen.getByLabelText('Active Menu Source')).toHaveProperty('value', '1');
  });

  it("shows a real outlet's stored price, and the base price where none is stored", async () => {
    const dish = (id: number, name: string, prices: unknown[]) => ({
      id,
      name,
      price: 300,
      is_available: id === 1 ? 1 : 0,
      prices,
    });
    const tree = {
      categories: [
        {
          id: 1,
          name: 'Mains',
          items: [
            dish(1, 'Dal Makhani', [
              { id: 1, item_id: 1, variant_id: 0, location_id: 1, channel: 'delivery', price: 345 },
            ]),
            dish(2, 'Jeera Rice', []),
          ],
        },
        { id: 2, name: 'Empty', items: [] },
      ],
    };
    const api = new FakeApi().on('GET', '/v2/menu', ok(tree)).otherwise(ok([]));
    render(
      <MenuPreviewSimulator
        params={{ menuId: 3 }}
        navigate={noop}
        openFullEditor={noop}
        service={new MenuService(api, memoryCache())}
      />,
    );
    await screen.findByText('Dal Makhani');
    select('Ordering Channel', 'delivery');
    const dal = within(screen.getByLabelText('Dal Makhani'));
    expect(dal.getByText('₹345.00')).toBeTruthy();
    expect(dal.getByText('Price source: Outlet Price (DELIVERY)')).toBeTruthy();
    expect(dal.getByText('● In Stock')).toBeTruthy();
    const rice = within(screen.getByLabelText('Jeera Rice'));
    expect(rice.getByText('₹300.00')).toBeTruthy();
    expect(rice.getByText('Unavailable')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Empty' })).toBeNull();
    expect(screen.getByText('2 Dishes')).toBeTruthy();
  });
});
