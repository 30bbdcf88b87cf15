import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from './api-client';
import { AppShell } from './app-shell';
import { isDemoMode } from './data-scope';
import { AuthProvider } from './session';
import { ThemeProvider } from './theme';

function KeptScreen() {
  return (
    <label>
      Kept text
      <input aria-label="kept" defaultValue="" />
    </label>
  );
}

function mount() {
  render(
    <ThemeProvider>
      <AuthProvider>
        <AppShell pages={{ operations_pos: KeptScreen }} />
      </AuthProvider>
    </ThemeProvider>,
  );
  return userEvent.setup({ delay: null });
}

const fetchMock = vi.fn();
const answer = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

describe('demo and live sessions', () => {
  beforeEach(() => {
    localStorage.clear();
    fetchMock.mockReset();
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('opens the demo from the login screen with its badge, asking no server', async () => {
    const user = mount();
    await user.click(await screen.findByRole('button', { name: 'Try the demo' }));
    expect(await screen.findByTestId('demo-badge')).toHaveTextContent('Demo data');
    expect(isDemoMode()).toBe(true);
    expect(localStorage.getItem('zelmora_demo_mode')).toBe('true');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('asks a live session to sign in again over the screen after a 401, keeping what was typed', async () => {
    Object.entries({
      zelmora_auth_token: 'old',
      zelmora_domain_input: 'localhost:9',
      zelmora_user_data: JSON.stringify({ first_name: 'Meera', email: 'm@dosa.in' }),
      zelmora_business_data: JSON.stringify({ id: 1, name: 'Dosa House' }),
      zelmora_locations_data: JSON.stringify([{ id: 3, name: 'Indiranagar' }]),
      zelmora_selected_location_id: '3',
    }).forEach(([k, v]) => localStorage.setItem(k, v));
    const user = mount();
    const field = await screen.findByLabelText('kept');
    expect(screen.queryByTestId('demo-badge')).not.toBeInTheDocument();
    await user.type(field, 'half-typed');

    fetchMock.mockResolvedValueOnce(answer(401, { message: 'Session expired' }));
    await act(() => apiClient.get('/v2/orders'));
    const prompt = await screen.findByRole('dialog', { name: 'Session expired — log in again' });

    fetchMock.mockResolvedValueOnce(
      answer(200, {
        data: {
          access_token: 'new',
          user: { name: 'Meera', email: 'm@dosa.in', business_id: 1 },
          locations: [{ id: 3, name: 'Indiranagar' }],
        },
      }),
    );
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Log in again' }));
    await vi.waitFor(() => expect(prompt).not.toBeInTheDocument());
    const [, init] = fetchMock.mock.calls[1];
    expect(JSON.parse(init.body)).toMatchObject({ email: 'm@dosa.in', password: 'pw' });
    expect(apiClient.getConfig()).toMatchObject({ token: 'new', locationId: 3 });
    expect(screen.getByLabelText('kept')).toHaveValue('half-typed');
  });
});
