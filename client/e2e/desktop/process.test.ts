// plugin:process|exit ends the real host process.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { HostSession, hostOrigin, waitFor } from './webdriver';

let host: HostSession;

beforeAll(async () => {
  host = await HostSession.start();
  await host.navigate(`${hostOrigin}/`);
});

afterAll(async () => {
  await host?.close();
});

it('ends the host when the page calls plugin:process|exit', async () => {
  const before = host.hostPids();
  expect(before.length).toBeGreaterThan(0);
  // The answer may never arrive: the process is gone before the page could read it.
  void host.invoke('plugin:process|exit', { code: 0 }).catch(() => {});
  await waitFor(async () => host.hostPids().length === 0, 15_000);
});
