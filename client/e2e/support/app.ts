// The built client served by Vite's preview server, a real zelmora-server on a temporary
// database, and Chromium logged in to it: the starting point of a browser test of a screen.
import type { Page } from 'playwright-core';
import type { BackEnd, Session } from './back-end';
import { serveBuiltClient } from './client-server';
import { startStack, type Stack } from './stack';

export interface App {
  page: Page;
  backEnd: BackEnd;
  session: Session;
  /** Counts the page's print calls; headless printing would do nothing visible. */
  printed(): Promise<number>;
  close(): Promise<void>;
}

/** The password the back end of every browser test gives its owner. */
const OWNER_PASSWORD = 'e2e-password-1234';

/**
 * Signs the owner of the stack's back end in on the login screen `page` shows; with
 * `waitForDashboard`, resolves once the dashboard's sidebar entry is drawn.
 */
export async function logIn(
  page: Page,
  stack: Pick<Stack, 'backEnd' | 'session'>,
  { waitForDashboard = true } = {},
): Promise<void> {
  await page.getByLabel('Workspace Domain').fill(stack.session.baseUrl.replace('http://', ''));
  await page.locator('#email').fill(stack.backEnd.email);
  await page.locator('#password').fill(OWNER_PASSWORD);
  await page.getByRole('button', { name: 'Log In to Zelmora RMS' }).click();
  if (waitForDashboard) {
    await page.getByRole('button', { name: 'Dashboard', exact: true }).first().waitFor();
  }
}

/**
 * A new 1280×800 page of the stack's browser on the client, signed in and showing the
 * dashboard. `dismissDialogs` answers every alert or confirm with "cancel".
 */
export async function openSignedIn(
  stack: Stack,
  { acceptDownloads, dismissDialogs }: { acceptDownloads?: boolean; dismissDialogs?: boolean } = {},
): Promise<Page> {
  const page = await stack.browser.newPage({
    viewport: { width: 1280, height: 800 },
    acceptDownloads,
  });
  if (dismissDialogs) page.on('dialog', (d) => void d.dismiss());
  await page.goto(stack.origin);
  await logIn(page, stack);
  return page;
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
    await logIn(page, { backEnd, session }, { waitForDashboard: false });
    const printed = () => page.evaluate(() => (window as unknown as { printed: number }).printed);
    return { page, backEnd, session, printed, close };
  } catch (error) {
    await close();
    throw error;
  }
}
