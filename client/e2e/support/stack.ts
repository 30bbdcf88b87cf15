// What every browser test starts: something serving the client, a back end on a temporary
// database that admits the client's origin, and Chromium.
import type { Browser } from 'playwright-core';
import { startBackEnd, type BackEnd, type Session } from './back-end';
import { launchChromium } from './browser';
import type { ServedClient } from './client-server';

export interface Stack {
  origin: string;
  backEnd: BackEnd;
  session: Session;
  browser: Browser;
  /** Stops all three. */
  close(): Promise<void>;
}

/** Starts the three in turn; when one fails, whatever was started is stopped again. */
export async function startStack(serve: () => Promise<ServedClient>): Promise<Stack> {
  let client: ServedClient | undefined;
  let backEnd: BackEnd | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await backEnd?.dispose();
    await client?.close();
  };
  try {
    client = await serve();
    const started = await startBackEnd(client.origin);
    backEnd = started.backEnd;
    browser = await launchChromium();
    return { origin: client.origin, backEnd, session: started.session, browser, close };
  } catch (error) {
    await close();
    throw error;
  }
}
