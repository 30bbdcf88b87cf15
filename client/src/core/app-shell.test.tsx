import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppShell } from './app-shell';
import type { PageProps } from './page-registry';
import { AuthProvider } from './session';
import { ThemeProvider } from './theme';

function storeSession(selectedLocationId = '3') {
  Object.entries({
    zelmora_auth_token: 'tok',
    zelmora_domain_input: 'localhost:9',
    zelmora_user_data: JSON.stringify({ first_name: 'Meera', last_name: 'Iyer', role: 'Manager' }),
    zelmora_business_data: JSON.stringify({ id: 1, name: 'Dosa House' }),
    zelmora_locations_data: JSON.stringify([
      { id: 3, name: 'Indiranagar' },
      { id: 4, name: 'Koramangala' },
    ]),
    zelmora_selected_location_id: selectedLocationId,
  }).forEach(([k, v]) => localStorage.setItem(k, v));
}

function CrmScreen({ pageId, setPage }: PageProps) {
  return (
    <div>
      <p>crm tab {pageId}</p>
      <button onClick={() => setPage('pos_terminal')}>to terminal</button>
    </div>
  );
}

async function mount() {
  render(
    <ThemeProvider>
      <AuthProvider>
        <AppShell pages={{ crm_loyalty: CrmScreen }} headerExtras={<span>extras slot</span>} />
      </AuthProvider>
    </ThemeProvider>,
  );
  await screen.findByText('extras slot');
  return userEvent.setup({ delay: null });
}

const root = document.documentElement;
// Role queries walk the whole accessibility tree of the shell; text lookups stay fast.
const button = (text: string | RegExp) =>
  screen
    .getAllByText(text)
    .map((e) => e.closest('button'))
    .find(Boolean)!;

vi.setConfig({ testTimeout: 20_000 });
const groupLabels = () => screen.queryAllByRole('group').map((g) => g.getAttribute('aria-label'));

const type = (element: HTMLElement, value: string) =>
  fireEvent.change(element, { target: { value } });

describe('AppShell', () => {
  beforeEach(() => {
    localStorage.clear();
    root.removeAttribute('style');
    root.className = '';
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('shows the login screen without a session', async () => {
    render(
      <ThemeProvider>
        <AuthProvider>
          <AppShell />
        </AuthProvider>
      </ThemeProvider>,
    );
    expect(await screen.findByText('Welcome Back')).toBeInTheDocument();
  });

  it('search keeps modules by tagline or page label, and hides empty groups', async () => {
    storeSession();
    const user = await mount();
    const search = screen.getByPlaceholderText('Search modules & menus...');
    expect(groupLabels()).toHaveLength(6);
    type(search, 'GST');
    expect(groupLabels()).toEqual(['FINANCE, TAX & INTEGRATIONS', 'ADMIN & COMPLIANCE']);
    const nav = screen.getByRole('navigation', { name: 'Modules' });
    expect(within(nav).getByText('Finance, Analytics & AI')).toBeInTheDocument();
    expect(within(nav).getByText('Admin & Compliance')).toBeInTheDocument();
    expect(within(nav).queryByText('Integrations & Webhooks')).toBeNull();
    expect(within(nav).getByText('Store Outlets & GSTIN')).toBeInTheDocument(); // expanded while searching
    type(search, '');
    type(search, 'zzz');
    expect(groupLabels()).toEqual([]);
    await user.click(screen.getByLabelText('Clear search'));
    expect(groupLabels()).toHaveLength(6);
  });

  it('recolours the root per module and shows an empty state for screens not registered', async () => {
    storeSession();
    const user = await mount();
    expect(root.style.getPropertyValue('--module-primary')).toBe('#3b82f6');
    await user.click(button('Kitchen Display System'));
    expect(root.style.getPropertyValue('--primary')).toBe('38 92% 50%');
    expect(root.style.getPropertyValue('--ring')).toBe('38 92% 50%');
    expect(root.style.getPropertyValue('--module-primary')).toBe('#f59e0b');
    expect(root.style.getPropertyValue('--module-bg-subtle')).toBe('rgba(245, 158, 11, 0.15)');
    expect(screen.getByRole('heading', { name: 'Live KOT Wall' })).toBeInTheDocument();
    expect(screen.getByTestId('module-pill')).toHaveTextContent('Kitchen Display System');
  });

  it('routes a page of another module and lets screens change the page', async () => {
    storeSession();
    const user = await mount();
    // open the CRM row (collapsed) and pick Gift Cards while Operations is active
    await user.click(button('CRM, Marketing & Loyalty'));
    await user.click(button('Gift Cards'));
    expect(screen.getByText('crm tab gift_cards')).toBeInTheDocument();
    await user.click(button('to terminal'));
    expect(screen.getByTestId('module-pill')).toHaveTextContent('Operations & POS');
    expect(screen.getByRole('heading', { name: 'POS Terminal' })).toBeInTheDocument();
    await user.click(button('Dashboard'));
    await user.click(button('Quick POS Terminal'));
    expect(button('POS Terminal')).toHaveAttribute('aria-current', 'page');
  });

  it('clicking the active module row collapses and re-expands it', async () => {
    storeSession();
    const user = await mount();
    const row = button('Operations & POS');
    expect(row).toHaveAttribute('aria-expanded', 'true');
    await user.click(row);
    expect(row).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByText('Orders Log')).toBeNull();
    await user.click(row);
    expect(row).toHaveAttribute('aria-expanded', 'true');
  });

  it.each([
    ['blue', 'dark'],
    ['light', 'light'],
    [null, 'dark'],
  ])('theme stored as %s starts %s, and the toggle flips it', async (stored, theme) => {
    if (stored) localStorage.setItem('zelmora-theme', stored);
    storeSession();
    const user = await mount();
    expect([...root.classList].filter((c) => c === 'light' || c === 'dark')).toEqual([theme]);
    expect(root.dataset.theme).toBe(theme);
    const other = theme === 'dark' ? 'light' : 'dark';
    expect(screen.getByRole('tooltip', { hidden: true })).toHaveTextContent(
      `Switch to ${other === 'light' ? 'Light' : 'Dark'} Mode`,
    );
    await user.click(screen.getByLabelText('Toggle theme'));
    expect(root.classList.contains(other)).toBe(true);
    expect(root.classList.contains(theme)).toBe(false);
    expect(localStorage.getItem('zelmora-theme')).toBe(other);
  });

  it('Ctrl+B collapses the sidebar on wide windows and opens the drawer on narrow ones', async () => {
    storeSession();
    await mount();
    const aside = document.querySelector('aside')!;
    expect(aside.dataset.state).toBe('expanded');
    fireEvent.keyDown(window, { key: 'b', ctrlKey: true });
    expect(aside.dataset.state).toBe('collapsed');
    expect(screen.queryByPlaceholderText('Search modules & menus...')).toBeNull();
    fireEvent.keyDown(window, { key: 'B', metaKey: true });
    expect(aside.dataset.state).toBe('expanded');
    cleanup();

    // The drawer is a lazily loaded chunk: load it first, so a cold module transform on a busy
    // machine cannot outlast the wait below.
    await import('./shell-overlays');
    vi.stubGlobal('matchMedia', (query: string) => ({
      matches: query === '(max-width: 767px)',
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    await mount();
    expect(document.querySelector('aside')).toBeNull();
    await act(async () => {
      fireEvent.keyDown(window, { key: 'b', ctrlKey: true });
    });
    const drawer = await screen.findByRole('dialog', { name: 'Sidebar' }, { timeout: 10_000 });
    expect(within(drawer).getByText('Quick POS Terminal')).toBeInTheDocument();
  });

  it('names a missing outlet "Select Outlet" and the user from the session', async () => {
    storeSession('99');
    await mount();
    expect(
      await screen.findByRole('combobox', { name: 'Select Outlet Location' }, { timeout: 10_000 }),
    ).toHaveTextContent('Select Outlet');
    expect(screen.getByText('Manager • Dosa House')).toBeInTheDocument();
    expect(screen.getAllByText('Dosa House').length).toBeGreaterThan(0);
  });
});
