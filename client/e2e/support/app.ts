// The built client served by Vite's preview server, a real zelmora-server on a temporary
// database, and Chromium logged in to it: the starting point of a browser test of a screen.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { preview, type PreviewServer } from 'vite';
import { BackEnd, freePort, launchChromium, type Session } from '../data/setup';

const clientRoot = join(__dirname, '../..');

export interface App {
  page: Page;
  backEnd: BackEnd;
  session: Session;
  /** Counts the page's print calls; headless printing would do nothing visible. */
  printed(): Promise<number>;
  close(): Promise<void>;
}

/** Starts everything and logs in; `close` stops whatever was started, also after a failure. */
export async function openApp(): Promise<App> {
  if (!existsSync(join(clientRoot, 'dist/index.html'))) {
    throw new Error('client/dist is missing: build the client first (make build)');
  }
  let server: PreviewServer | undefined;
  let backEnd: BackEnd | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await backEnd?.dispose();
    await new Promise<void>((r) => (server ? server.httpServer.close(() => r()) : r()));
  };
  try {
    const port = await freePort();
    const origin = `http://127.0.0.1:${port}`;
    server = await preview({
      root: clientRoot,
      configFile: join(clientRoot, 'vite.config.ts'),
      logLevel: 'error',
      preview: { port, strictPort: true, host: '127.0.0.1' },
    });
    backEnd = new BackEnd(await freePort(), origin);
    backEnd.prepare();
    await backEnd.start();
    const session = await backEnd.login();
    browser = await launchChromium();
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.on('dialog', (d) => void d.dismiss());
    await page.goto(origin);
    await page.evaluate(() => {
      const w = window as unknown as { printed: number };
      w.printed = 0;
      window.print = () => void w.printed++;
    });
    await page.getByLabel('Workspace Domain').fill(session.baseUrl.replace('http://', ''));
    await page.locator('#email').fill(backEnd.email);
    await page.locator('#password').fill('e2e-password-1234');
    await page.getByRole('button', { name: 'Log In to Zelmora RMS' }).click();
    const printed = () => page.evaluate(() => (window as unknown as { printed: number }).printed);
    return { page, backEnd, session, printed, close };
  } catch (error) {
    await close();
    throw error;
  }
}
