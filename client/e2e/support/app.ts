// The built client served by Vite's preview server, a real zelmora-server on a temporary
// database, and Chromium logged in to it: the starting point of a browser test of a screen.
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './back-end';
import { serveBuiltClient } from './client-server';
import { startStack } from './stack';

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
  const { origin, backEnd, session, browser, close } = await startStack(serveBuiltClient);
  try {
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
