// Steps of a register's day the browser tests share: opening and closing a shift on the shifts
// page, selling at the terminal in cash, and reading the GSTR-1 tab.
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage } from './navigate';

export const kRegister = 'Counter 1 (Main POS)';

/** The register's row on the shifts page. */
export const registerRow = (page: Page, name = kRegister) => page.getByRole('row', { name });

/** "₹8,45,000" or "₹1,050.50" as a number. */
export const amountOf = (text: string | null) => Number((text ?? '').replace(/[₹,]/g, ''));

/** Opens a shift on the register with its float; the shifts page is open. */
export async function openShift(page: Page, float: number, register = kRegister): Promise<void> {
  await page.getByRole('button', { name: 'Open Shift' }).click();
  const open = page.getByRole('dialog', { name: 'Open Register Shift' });
  await open.getByLabel('Register Counter').fill(register);
  await open.getByLabel('Opening Float (₹)').fill(String(float));
  await open.getByRole('button', { name: 'Open Shift' }).click();
  await open.waitFor({ state: 'detached' });
}

/**
 * Sells `portions` of a dish at the first table and settles with a ₹2000 note. The grand total
 * the terminal showed before settling.
 */
export async function sellInCash(
  page: Page,
  dish = 'Belgian Molten Chocolate Lava Cake',
  portions = 1,
): Promise<number> {
  await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
  await page.getByTestId('dish-tile').first().waitFor();
  // A dine-in order is settled at a table.
  await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
  const tile = page.getByRole('button', { name: dish, exact: true });
  for (let i = 0; i < portions; i++) await tile.click();
  const shown = (await page.getByTestId('grand-total').first().textContent()) ?? '';
  const total = Number(shown.replace(/[^\d.-]/g, ''));
  await page.getByRole('button', { name: /Pay & Settle/ }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: '₹2000' }).click();
  await dialog.getByRole('button', { name: /Confirm & Settle/ }).click();
  await dialog.getByText('Payment Settled Successfully').waitFor();
  await dialog.getByRole('button', { name: 'Next Customer / New Order' }).click();
  return total;
}

/**
 * Closes the register's shift from the open shifts page: once the dialog shows the `expected`
 * cash (when given), the drawer is counted as `counts` (field label → value), and the close is
 * confirmed when the dialog shows `variance`.
 */
export async function closeShift(
  page: Page,
  count: { counts: Record<string, string>; variance: string; expected?: string },
  register = kRegister,
): Promise<void> {
  const { counts, variance, expected } = count;
  await registerRow(page, register)
    .getByRole('button', { name: /Close Shift & Drop/ })
    .click();
  const close = page.getByRole('dialog', { name: 'Close Shift & Drop' });
  if (expected) await close.getByTestId('expected-cash').getByText(expected).waitFor();
  for (const [label, value] of Object.entries(counts)) await close.getByLabel(label).fill(value);
  await close.getByTestId('cash-variance').getByText(variance).waitFor();
  await close.getByRole('button', { name: 'Close Shift & Drop' }).click();
  await close.waitFor({ state: 'detached' });
}

/** The GSTR-1 figures as the server reports them for a month. */
export interface Gstr1Figures {
  total_taxable_value: number;
  total_cgst: number;
  total_sgst: number;
  total_b2c_sales: number;
}

/** Opens the GSTR-1 tab on `month` and checks that its figures are the server's to the paisa. */
export async function expectGstr1Tab(
  page: Page,
  month: string,
  report: Gstr1Figures,
): Promise<void> {
  await openPage(page, 'finance_ai', 'GST Reports');
  await page.getByLabel('GST period').fill(month);
  const figure = (label: string) => page.getByTestId(`figure-${label}`);
  await expect
    .poll(async () => amountOf(await figure('Total Taxable Value').textContent()))
    .toBe(report.total_taxable_value);
  expect(amountOf(await figure('CGST Collected (2.5%)').textContent())).toBe(report.total_cgst);
  expect(amountOf(await figure('SGST Collected (2.5%)').textContent())).toBe(report.total_sgst);
  expect(amountOf(await figure('B2C Small Supplies').textContent())).toBe(report.total_b2c_sales);
}
