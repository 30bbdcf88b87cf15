// Small steps the browser tests share: opening a sidebar page and waiting for the server.
import type { Page } from 'playwright-core';

/**
 * Opens a page of a sidebar module, expanding the module first when it is folded. The sidebar
 * may re-render while the session's permissions and outlets arrive (folding a module again), so
 * the expansion is retried until the page's button can be clicked.
 */
export async function openPage(page: Page, moduleId: string, label: string): Promise<void> {
  const module = page.locator(`[data-module="${moduleId}"]`);
  const toggle = module.locator('> button');
  const target = module.getByRole('button', { name: label, exact: true });
  for (let attempt = 0; ; attempt++) {
    try {
      if ((await toggle.getAttribute('aria-expanded')) !== 'true')
        await toggle.click({ timeout: 5_000 });
      await target.click({ timeout: 5_000 });
      return;
    } catch (error) {
      if (attempt >= 3) throw error;
      // An open dialog's overlay would block the sidebar: close it before trying again.
      await page.keyboard.press('Escape');
    }
  }
}

/** Reads until `check` holds (writes reach the server shortly after the screen); ten seconds. */
export async function until<T>(read: () => Promise<T>, check: (v: T) => boolean): Promise<T> {
  for (let i = 0; i < 100; i++) {
    const value = await read();
    if (check(value)) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the server never reached the expected state');
}
