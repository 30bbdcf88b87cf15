import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from './api-client';
import { AuthProvider, useAuth } from './session';
import type { AuthContextValue } from './session';

let auth: AuthContextValue;
function Probe() {
  const value = useAuth();
  // At commit, so that a query that has seen the new text also sees the new value.
  useLayoutEffect(() => {
    auth = value;
  });
  return <div>{value.isLoading ? 'loading' : (value.session?.user.first_name ?? 'none')}</div>;
}

const mount = () =>
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );

const fetchMock = vi.fn();

describe('AuthProvider', () => {
  beforeEach(() => {
    localStorage.clear();
    fetchMock.mockReset();
    vi.stubGlobal('fetch', fetchMock);
    apiClient.setConfig({ token: undefined });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('useAuth outside the provider fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow('useAuth must be used within AuthProvider');
  });

  it.each([
    [
      'blank token',
      { zelmora_auth_token: '   ', zelmora_user_data: '{}', zelmora_business_data: '{}' },
    ],
    ['no user data', { zelmora_auth_token: 't', zelmora_business_data: '{}' }],
    [
      'unparsable data',
      { zelmora_auth_token: 't', zelmora_user_data: '{', zelmora_business_data: '{}' },
    ],
  ])('restores to no session with %s', async (_n, items) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    mount();
    expect(await screen.findByText('none')).toBeInTheDocument();
  });

  it('logs in, switches outlet, logs out keeping the workspace', async () => {
    fetchMock.mockImplementation(
      async () =>
        new Response(
          JSON.stringify({
            data: {
              access_token: 'tok',
              user: { name: 'Ravi Kumar', business_id: 5 },
              locations: [
                { id: 3, name: 'A' },
                { id: 4, name: 'B' },
              ],
            },
          }),
        ),
    );
    mount();
    await screen.findByText('none');
    let result;
    await act(async () => {
      result = await auth.login('localhost:9999', false, 'r@k.in', 'pw');
    });
    expect(result).toEqual({ success: true });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('http://localhost:9999/v2/auth/login');
    expect(JSON.parse(init.body)).toEqual({ email: 'r@k.in', password: 'pw', business_id: 1 });
    expect(screen.getByText('Ravi')).toBeInTheDocument();
    expect(localStorage.getItem('zelmora_auth_token')).toBe('tok');
    expect(localStorage.getItem('zelmora_selected_location_id')).toBe('3');
    expect(apiClient.getHeaders()).toMatchObject({
      Authorization: 'Bearer tok',
      'X-Business-ID': '5',
      'X-Location-ID': '3',
    });

    act(() => auth.setSelectedLocation(4));
    expect(auth.session?.selectedLocationId).toBe(4);
    expect(apiClient.getHeaders()['X-Location-ID']).toBe('4');
    expect(localStorage.getItem('zelmora_selected_location_id')).toBe('4');

    await act(async () => {
      await auth.logout();
    });
    // The token is revoked on the server before it is forgotten here.
    const [logoutUrl, logoutInit] = fetchMock.mock.calls[1];
    expect(logoutUrl).toBe('http://localhost:9999/v2/auth/logout');
    expect(logoutInit.headers).toMatchObject({ Authorization: 'Bearer tok' });
    expect(screen.getByText('none')).toBeInTheDocument();
    expect(apiClient.getHeaders().Authorization).toBeUndefined();
    for (const k of ['token', 'user_data', 'business_data', 'locations_data']) {
      expect(localStorage.getItem(`zelmora_${k === 'token' ? 'auth_token' : k}`)).toBeNull();
    }
    expect(localStorage.getItem('zelmora_domain_input')).toBe('localhost:9999');
    expect(localStorage.getItem('zelmora_selected_location_id')).toBe('4');
  });

  it('restores a saved session and configures the client', async () => {
    Object.entries({
      zelmora_auth_token: 'tok',
      zelmora_domain_input: 'bistro',
      zelmora_is_dev_mode: 'true',
      zelmora_user_data: JSON.stringify({ first_name: 'Meera' }),
      zelmora_business_data: JSON.stringify({ id: 8 }),
      zelmora_selected_location_id: '6',
    }).forEach(([k, v]) => localStorage.setItem(k, v));
    mount();
    expect(await screen.findByText('Meera')).toBeInTheDocument();
    expect(auth.session).toMatchObject({
      locations: [],
      selectedLocationId: 6,
      domainConfig: { input: 'bistro', isLocalDev: true },
    });
    expect(apiClient.getConfig()).toMatchObject({
      baseUrl: 'http://localhost/zelmra-api',
      token: 'tok',
      businessId: 8,
      locationId: 6,
    });
  });

  it('refuses a 2xx answer without a token and stores nothing', async () => {
    fetchMock.mockResolvedValue(new Response('{"data":{"user":{}}}'));
    mount();
    await screen.findByText('none');
    let result;
    await act(async () => {
      result = await auth.login('', true, 'a@b.in', 'pw');
    });
    expect(result).toEqual({
      success: false,
      message:
        'Failed to authenticate with API server at http://localhost/zelmra-api. Please verify credentials and server connection.',
    });
    await waitFor(() => expect(localStorage.length).toBe(0));
  });
});
