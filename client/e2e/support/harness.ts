// The data services on their own in Chromium: Vite serves the harness page (the real services,
// compiled on the fly, and the outbox indicator) against a real back end on a temporary
// database. Tests drive the services through `window.zm`.
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { createServer } from 'vite';
import type { Harness } from '../data/harness';
import { freePort, type BackEnd, type Session } from './back-end';
import type { ServedClient } from './client-server';
import { startStack } from './stack';

const clientRoot = fileURLToPath(new URL('../..', import.meta.url));

export type { Harness };

export interface HarnessRun {
  page: Page;
  backEnd: BackEnd;
  session: Session;
  /** Reloads the page: every service starts again from what the browser has stored. */
  restart(): Promise<void>;
  /** Opens the harness logged in again (after local storage was cleared, say) and reloads. */
  reopen(): Promise<void>;
  /** Stops whatever was started, also after a failed start. */
  close(): Promise<void>;
}

/** Vite serving the client's sources, so the harness page can load the services as they are. */
async function serveSources(): Promise<ServedClient> {
  const port = await freePort();
  const vite = await createServer({
    root: clientRoot,
    configFile: join(clientRoot, 'vite.config.ts'),
    logLevel: 'error',
    server: { port, strictPort: true, host: '127.0.0.1', hmr: false },
  });
  await vite.listen();
  return { origin: `http://127.0.0.1:${port}`, close: () => vite.close() };
}

/**
 * Starts Vite, a back end (prepared, started and logged in to) and Chromium, and opens the
 * harness logged in. With `backEndUp` false the back end is stopped again before the page
 * opens, so the client starts without it.
 */
export async function openHarness({ backEndUp = true } = {}): Promise<HarnessRun> {
  const { origin, backEnd, session, browser, close } = await startStack(serveSources);
  try {
    if (!backEndUp) await backEnd.stop();
    const page = await browser.newPage();
    const restart = async () => {
      await page.reload();
      await page.waitForFunction(() => 'zm' in window);
    };
    const reopen = async () => {
      await page.goto(`${origin}/e2e/data/harness.html`);
      // Read before the services start, as the session restore does in the application.
      await page.evaluate((config) => {
        localStorage.setItem('e2e_api_config', JSON.stringify(config));
      }, session);
      await restart();
    };
    await reopen();
    return { page, backEnd, session, restart, reopen, close };
  } catch (error) {
    await close();
    throw error;
  }
}
