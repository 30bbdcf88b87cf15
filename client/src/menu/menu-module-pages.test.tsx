import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MenuPageProps } from './menu-page-props';
import MenuModulePages from './menu-module-pages';

// Stand-in pages that show what they were handed and can navigate or open the editor.
function fakePage(id: string) {
  return function FakePage({ params, navigate, openFullEditor }: MenuPageProps) {
    return (
      <div>
        <p>page {id}</p>
        <p>params {JSON.stringify(params)}</p>
        <button onClick={() => navigate('menu_items', { filter: 'attention' })}>to items</button>
        <button onClick={() => navigate('menu_builder')}>to builder</button>
        <button onClick={() => openFullEditor(42)}>edit 42</button>
      </div>
    );
  };
}

vi.mock('./menu-pages', () => ({
  menuPages: Object.fromEntries(
    ['menu_dashboard', 'menu_builder', 'menu_items', 'menu_categories'].map((id) => [
      id,
      fakePage(id),
    ]),
  ),
}));

vi.mock('./editor/item-editor', () => ({
  default: ({
    itemId,
    onBack,
    onSaved,
  }: {
    itemId: number;
    onBack: () => void;
    onSaved: () => void;
  }) => (
    <div>
      <p>editor {itemId}</p>
      <button onClick={onBack}>back</button>
      <button onClick={onSaved}>saved</button>
    </div>
  ),
}));

describe('MenuModulePages', () => {
  afterEach(cleanup);

  function renderPages(pageId: string) {
    const setPage = vi.fn();
    const view = render(
      <MenuModulePages moduleId="menu_management" pageId={pageId} setPage={setPage} />,
    );
    const select = (id: string) =>
      view.rerender(<MenuModulePages moduleId="menu_management" pageId={id} setPage={setPage} />);
    return { setPage, select };
  }

  it('keeps the last parameters until a navigation passes new ones', async () => {
    const { setPage, select } = renderPages('menu_dashboard');
    fireEvent.click(await screen.findByText('to items'));
    expect(setPage).toHaveBeenLastCalledWith('menu_items');
    await screen.findByText('page menu_items');
    select('menu_items');
    // The shell picks another page, then comes back to the item master.
    select('menu_categories');
    await screen.findByText('page menu_categories');
    select('menu_items');
    await screen.findByText('page menu_items');
    expect(screen.getByText('params {"filter":"attention"}')).toBeTruthy();
    fireEvent.click(screen.getByText('to builder'));
    await screen.findByText('page menu_builder');
    expect(screen.getByText('params {"filter":"attention"}')).toBeTruthy();
  });

  it('shows the editor in place of the page and closes it on back, save and a shell pick', async () => {
    const { select } = renderPages('menu_builder');
    for (const close of ['back', 'saved']) {
      fireEvent.click(await screen.findByText('edit 42'));
      await screen.findByText('editor 42');
      expect(screen.queryByText('page menu_builder')).toBeNull();
      fireEvent.click(screen.getByText(close));
      await screen.findByText('page menu_builder');
    }
    fireEvent.click(screen.getByText('edit 42'));
    await screen.findByText('editor 42');
    act(() => select('menu_categories'));
    await screen.findByText('page menu_categories');
    expect(screen.queryByText('editor 42')).toBeNull();
  });

  it('shows the dashboard for a page id it does not know', async () => {
    renderPages('menu_unknown');
    await screen.findByText('page menu_dashboard');
  });
});
