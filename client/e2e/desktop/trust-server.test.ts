// A till on the restaurant's network meets a server whose certificate it has never seen: the
// real window asks "Trust this server?" with the fingerprint the server printed, logs in once
// the owner trusts it, keeps the pin, and refuses the server after its certificate is replaced.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { BackEnd, freePort } from '../support/back-end';
import { HostSession, hostOrigin, logIn, removeDataHome, waitFor } from './webdriver';

let backEnd: BackEnd;
let host: HostSession | undefined;
let dataHome: string;

beforeAll(async () => {
  dataHome = mkdtempSync(join(tmpdir(), 'zelmora-desktop-trust-'));
  backEnd = new BackEnd(await freePort(), hostOrigin, ['--tls', 'auto']);
  backEnd.prepare();
  await backEnd.start();
  await waitFor(async () => backEnd.fingerprint !== '', 10_000);
});

afterAll(async () => {
  await host?.close();
  await backEnd?.dispose();
  if (dataHome) removeDataHome(dataHome);
});

/** The page's own fetch of the server (the web view's TLS), and the host's certificate check. */
const fromPage = (session: HostSession, base: string) =>
  session.executeAsync<{ check: string; fetch: string }>(
    `const [base, done] = arguments;
     const text = (e) => (typeof e === 'string' ? e : e && e.message) || String(e);
     (async () => {
       const check = await window.__ZELMORA_HOST__
         .invoke('plugin:http|check_certificate', { address: base })
         .then(() => 'trusted', text);
       const fetched = await fetch(base + '/healthz').then((r) => 'answered ' + r.status, text);
       done({ check, fetch: fetched });
     })();`,
    base,
  );

/** The visible text of the open dialog, or '' when none is open. */
const dialogText = (session: HostSession) =>
  session.execute<string>(`return document.querySelector('[role=dialog]')?.textContent ?? ''`);

it('asks to trust a self-signed server, logs in after Trust, and refuses a replaced certificate', async () => {
  let session = (host = await HostSession.start({ env: { XDG_DATA_HOME: dataHome } }));
  await session.navigate(`${hostOrigin}/`);
  const address = `127.0.0.1:${backEnd.port}`;
  const loggedIn = logIn(session, {
    workspace: `https://${address}`,
    email: backEnd.email,
    password: 'e2e-password-1234',
  });
  loggedIn.catch(() => {});

  await waitFor(async () => (await dialogText(session)).includes('Trust this server?'), 20_000);
  const shown = await dialogText(session);
  expect(shown).toContain(address);
  expect(
    await session.execute<string>(
      `return document.querySelector('[data-testid=certificate-fingerprint]').textContent`,
    ),
  ).toBe(backEnd.fingerprint);

  await session.execute(
    `[...document.querySelectorAll('[role=dialog] button')]
       .find((b) => b.textContent.trim() === 'Trust').click()`,
  );
  await loggedIn;
  expect(
    await session.execute<string>(`return document.querySelector('header').textContent`),
  ).toContain('Demo Bistro');
  const pins = join(dataHome, 'com.quorvane.zelmora', 'pinned-servers.json');
  expect(JSON.parse(readFileSync(pins, 'utf8')).servers[address].fingerprint).toBe(
    backEnd.fingerprint,
  );

  // A restarted window accepts the pinned server from its first request.
  await new Promise((r) => setTimeout(r, 1_500));
  await session.close();
  session = host = await HostSession.start({ env: { XDG_DATA_HOME: dataHome } });
  await session.navigate(`${hostOrigin}/`);
  const base = `https://${address}`;
  expect(await fromPage(session, base)).toEqual({ check: 'trusted', fetch: 'answered 200' });

  // The server starts again on its port with a new certificate.
  const trusted = backEnd.fingerprint;
  await backEnd.stop();
  for (const file of ['zelmora-tls.crt', 'zelmora-tls.key']) rmSync(join(backEnd.dir, file));
  await backEnd.start();
  await waitFor(async () => backEnd.fingerprint !== '', 10_000);
  expect(backEnd.fingerprint).not.toBe(trusted);
  expect(existsSync(join(backEnd.dir, 'zelmora-tls.crt'))).toBe(true);

  const outcome = await fromPage(session, base);
  expect(outcome.check).toBe(
    `The certificate of ${address} has changed (trusted ${trusted}, now ${backEnd.fingerprint})`,
  );
  expect(outcome.fetch).not.toMatch(/^answered/);
});
