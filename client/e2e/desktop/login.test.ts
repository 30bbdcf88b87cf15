// Login in the real desktop window: the session survives a restart of the host, and the
// bearer token lives in the host's secret store, never in the page's local storage.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { BackEnd, freePort } from '../support/back-end';
import { HostSession, hostOrigin, logIn, removeDataHome, waitFor } from './webdriver';

let backEnd: BackEnd;
let dataHome: string;
let host: HostSession | undefined;

async function startHost(): Promise<HostSession> {
  // The same data folder for every start, so that the second start is a restart.
  host = await HostSession.start({ env: { XDG_DATA_HOME: dataHome } });
  await host.navigate(`${hostOrigin}/`);
  return host;
}

const shown = (session: HostSession, css: string) =>
  waitFor(
    () => session.execute<boolean>(`return !!document.querySelector(${JSON.stringify(css)})`),
    20_000,
  );

beforeAll(async () => {
  dataHome = mkdtempSync(join(tmpdir(), 'zelmora-desktop-login-'));
  backEnd = new BackEnd(await freePort(), hostOrigin);
  backEnd.prepare();
  await backEnd.start();
});

afterAll(async () => {
  await host?.close();
  await backEnd?.dispose();
  if (dataHome) removeDataHome(dataHome);
});

it('logs in, stays logged in after a restart and keeps the token out of local storage', async () => {
  let session = await startHost();
  await logIn(session, {
    workspace: `127.0.0.1:${backEnd.port}`,
    email: backEnd.email,
    password: 'e2e-password-1234',
  });
  const tokenInStorage = `return localStorage.getItem('zelmora_auth_token')`;
  expect(await session.execute(tokenInStorage)).toBeNull();
  expect(await session.execute(`return localStorage.getItem('zelmora_user_data')`)).toContain(
    backEnd.email,
  );

  // Local storage reaches the disk shortly after a write; then restart the host.
  await new Promise((r) => setTimeout(r, 1_500));
  await session.close();
  host = undefined;

  session = await startHost();
  await shown(session, '[data-testid=module-pill]');
  expect(await session.execute(tokenInStorage)).toBeNull();
  expect(
    await session.execute<string>(`return document.querySelector('header').textContent`),
  ).toContain('Demo Bistro');
});
