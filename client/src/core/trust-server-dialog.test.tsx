import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../bridge/invoke';
import { certificateCheckOf } from '../bridge/server-trust';
import { LoginScreen } from './login-screen';
import { AuthProvider } from './session';

const FINGERPRINT = Array.from({ length: 32 }, (_, i) =>
  ((i * 37) % 256).toString(16).toUpperCase().padStart(2, '0'),
).join(':');
const NEW_FINGERPRINT = FINGERPRINT.replace(/^../, 'FF');
const ADDRESS = '192.168.1.10:8787';
const UNTRUSTED = `untrusted certificate: ${ADDRESS} ${FINGERPRINT}`;
const CHANGED = `The certificate of ${ADDRESS} has changed (trusted ${FINGERPRINT}, now ${NEW_FINGERPRINT})`;

const LOGIN_ANSWER = JSON.stringify({
  data: { access_token: 'tok', user: { name: 'Asha', business_id: 5 }, locations: [{ id: 3 }] },
});

/**
 * The desktop host as the login screen meets it: requests go through the web view's fetch,
 * which fails at the TLS handshake until the certificate is trusted.
 */
function fakeHost(check: () => Promise<unknown>) {
  const calls: [string, unknown][] = [];
  let trusted = false;
  const host: HostBridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'plugin:http|fetch') throw `Command ${cmd} not allowed by ACL`;
      if (cmd === 'plugin:http|check_certificate') return trusted ? null : check();
      if (cmd === 'plugin:http|trust_certificate') trusted = true;
      return null;
    },
    registerChannel: () => 1,
    unregisterChannel: () => {},
  };
  (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__ = host;
  const fetch = vi.fn(async () => {
    if (!trusted) throw new TypeError('Load failed');
    return new Response(LOGIN_ANSWER);
  });
  vi.stubGlobal('fetch', fetch);
  return { calls, fetch, commands: () => calls.map(([cmd]) => cmd) };
}

async function submitLogin() {
  const user = userEvent.setup({ delay: null });
  render(
    <AuthProvider>
      <LoginScreen />
    </AuthProvider>,
  );
  fireEvent.change(screen.getByLabelText('Email Address'), { target: { value: 'a@b.in' } });
  fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
  await user.click(screen.getByRole('button', { name: /Log In to Zelmora RMS/ }));
  return user;
}

describe('Trust this server?', () => {
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem('zelmora_domain_input', ADDRESS);
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    delete (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
  });

  it('shows the address and fingerprint, pins them on Trust and logs in', async () => {
    const host = fakeHost(() => Promise.reject(UNTRUSTED));
    const user = await submitLogin();
    const dialog = await screen.findByRole('dialog', { name: /Trust this server\?/ });
    expect(dialog).toHaveTextContent(ADDRESS);
    expect(within(dialog).getByTestId('certificate-fingerprint')).toHaveTextContent(FINGERPRINT);
    expect(screen.queryByRole('alert')).toBeNull();

    await user.click(within(dialog).getByRole('button', { name: 'Trust' }));
    // Signed in: the host keeps the token, local storage the user.
    await waitFor(() => expect(localStorage.getItem('zelmora_user_data')).toContain('Asha'));
    expect(host.calls).toContainEqual([
      'plugin:secrets|set',
      expect.objectContaining({ value: 'tok' }),
    ]);
    expect(host.calls).toContainEqual([
      'plugin:http|trust_certificate',
      { address: `https://${ADDRESS}`, fingerprint: FINGERPRINT },
    ]);
    expect(host.fetch).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Cancel trusts nothing and leaves the login screen as it was', async () => {
    const host = fakeHost(() => Promise.reject(UNTRUSTED));
    const user = await submitLogin();
    const dialog = await screen.findByRole('dialog');
    await user.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.commands()).not.toContain('plugin:http|trust_certificate');
    expect(screen.getByRole('button', { name: /Log In to Zelmora RMS/ })).toBeEnabled();
  });

  it.each([
    ['a changed certificate is refused with both fingerprints', CHANGED, CHANGED],
    [
      'an unreachable server keeps the usual text',
      'Could not connect to server',
      /Unable to connect to server API at https:\/\/192\.168\.1\.10:8787/,
    ],
  ])('%s', async (_, refusal, shown) => {
    const host = fakeHost(() => Promise.reject(refusal));
    await submitLogin();
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.commands()).not.toContain('plugin:http|trust_certificate');
  });

  it('a certificate replaced between the dialog and Trust is refused, not pinned', async () => {
    const host = fakeHost(() => Promise.reject(UNTRUSTED));
    const invoke = (window as unknown as { __ZELMORA_HOST__: HostBridge }).__ZELMORA_HOST__.invoke;
    (window as unknown as { __ZELMORA_HOST__: HostBridge }).__ZELMORA_HOST__.invoke = async (
      cmd,
      args,
    ) => {
      if (cmd === 'plugin:http|trust_certificate') throw CHANGED;
      return invoke(cmd, args);
    };
    const user = await submitLogin();
    await user.click(await screen.findByRole('button', { name: 'Trust' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(CHANGED);
    expect(host.fetch).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('zelmora_user_data')).toBeNull();
  });
});

describe('certificateCheckOf', () => {
  it.each([
    [UNTRUSTED, { kind: 'untrusted', address: ADDRESS, fingerprint: FINGERPRINT }],
    [CHANGED, { kind: 'changed', message: CHANGED }],
    [`untrusted certificate: ${ADDRESS} AB:CD`, { kind: 'unknown', message: expect.any(String) }],
    [new Error('timed out'), { kind: 'unknown', message: 'timed out' }],
  ])('%s', (error, expected) => {
    expect(certificateCheckOf(error)).toEqual(expected);
  });
});
