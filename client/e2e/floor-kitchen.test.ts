// The floor and the kitchen in Chromium against the real back end: a KOT sent from the terminal
// reaches the kitchen wall and its bump is stored; a booking and a seated walk-in reach the server.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, type App } from './support/app';
import { until } from './support/navigate';

type Ticket = { id: number; order_id: number; ticket_number: string; status: string };
type ServerReservation = {
  customer_name: string;
  customer_phone: string;
  guest_count: number;
  reservation_time: string;
  table_id: number | null;
};
type ServerTable = { id: number; table_number: string };
type Party = { id: number; customer_name: string; status: string };

describe('Floor and kitchen against the real back end', () => {
  let app: App;
  let page: Page;
  let ticket: Ticket;

  beforeAll(async () => {
    app = await openApp();
    page = app.page;
  });

  afterAll(async () => {
    await app?.close();
  });

  const read = async <T>(path: string): Promise<T> => {
    const data = (await app.backEnd.request('GET', path, undefined, app.session)).data;
    if (Array.isArray(data)) return data as T;
    const list = Object.values(data as object).find(Array.isArray);
    return (list ?? []) as T;
  };
  /** Opens a page from the sidebar, expanding its module first when it is folded. */
  const openPage = async (moduleId: string, label: string) => {
    const module = page.locator(`[data-module="${moduleId}"] > button`);
    if ((await module.getAttribute('aria-expanded')) !== 'true') await module.click();
    await page.getByRole('button', { name: label, exact: true }).click();
  };
  const openKitchen = async () => {
    await openPage('kitchen_kds', 'Live KOT Wall');
    await page.getByText('Kitchen Display System (KDS)').waitFor();
  };
  const openFloor = async (view: 'Reservations' | 'Waitlist') => {
    await openPage('operations_pos', 'Tables & Floor');
    await page.getByText('Tables, Reservations & Guest Waitlist').waitFor();
    await page.getByRole('tab', { name: view }).click();
  };
  const card = (number: string) =>
    page.getByTestId('kitchen-ticket').filter({ has: page.getByText(number, { exact: true }) });

  it('shows a KOT sent from the terminal on the kitchen wall', async () => {
    const before = Math.max(0, ...(await read<Ticket[]>('/v2/kitchen/tickets')).map((t) => t.id));
    await page.getByRole('button', { name: 'POS Terminal', exact: true }).first().click();
    await page.getByTestId('dish-tile').first().waitFor();
    await page.getByRole('button', { name: 'Belgian Molten Chocolate Lava Cake' }).click();
    await page.getByRole('combobox', { name: 'Select Table' }).selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Send KOT' }).click();
    const tickets = await until(
      () => read<Ticket[]>('/v2/kitchen/tickets'),
      (l) => l.some((t) => t.id > before),
    );
    ticket = tickets.find((t) => t.id > before)!;

    await openKitchen();
    await page.getByRole('button', { name: 'Refresh KDS Tickets' }).click();
    await card(ticket.ticket_number).waitFor();
    await expect(card(ticket.ticket_number).innerText()).resolves.toContain(
      'Belgian Molten Chocolate Lava Cake',
    );
  });

  it('stores a bump as ready on the server, and the wall keeps it after a reload', async () => {
    await card(ticket.ticket_number).getByRole('button', { name: 'Bump Ready' }).click();
    await card(ticket.ticket_number).getByRole('button', { name: 'Marked Ready' }).waitFor();
    await until(
      () => read<Ticket[]>('/v2/kitchen/tickets'),
      (l) => l.find((t) => t.id === ticket.id)?.status === 'ready',
    );

    await page.reload();
    await openKitchen();
    await card(ticket.ticket_number).getByRole('button', { name: 'Marked Ready' }).waitFor();
    expect(await card(ticket.ticket_number).getAttribute('data-status')).toBe('ready');
  });

  it('stores a reservation booked in the dialog with its table and time', async () => {
    const tables = await read<ServerTable[]>('/v2/tables');
    await openFloor('Reservations');
    await page.getByRole('button', { name: 'Book Table Reservation' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Customer Name').fill('Farah Khan');
    await dialog.getByLabel('Phone').fill('+91 98450 12345');
    await dialog.getByLabel('Guest Count').fill('3');
    await dialog.getByLabel('Date & Time').fill('2026-12-24T19:30');
    await dialog.getByRole('combobox').click();
    const chosen = tables[1];
    await page.getByRole('option', { name: new RegExp(`^Table ${chosen.table_number} `) }).click();
    await dialog.getByRole('button', { name: 'Save Reservation' }).click();
    await page.getByRole('row', { name: /Farah Khan/ }).waitFor();

    const stored = await until(
      () => read<ServerReservation[]>('/v2/reservations'),
      (l) => l.some((r) => r.customer_name === 'Farah Khan'),
    );
    expect(stored.find((r) => r.customer_name === 'Farah Khan')).toMatchObject({
      customer_phone: '+91 98450 12345',
      guest_count: 3,
      table_id: chosen.id,
      reservation_time: new Date(2026, 11, 24, 19, 30).toISOString(),
    });
    await expect(page.getByRole('row', { name: /Farah Khan/ }).innerText()).resolves.toContain(
      chosen.table_number,
    );
  });

  it('takes a walk-in party off the waiting list when marked seated', async () => {
    await openFloor('Waitlist');
    await page.getByRole('button', { name: 'Add to Waitlist' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Customer Name').fill('Nikhil Bose');
    await dialog.getByLabel('Party Size').fill('4');
    await dialog.getByRole('button', { name: 'Add to Waitlist' }).click();
    await page.getByRole('row', { name: /Nikhil Bose/ }).waitFor();
    const waiting = await read<Party[]>('/v2/waitlist');
    const party = waiting.find((p) => p.customer_name === 'Nikhil Bose')!;
    expect(party.status).toBe('waiting');

    await page.getByRole('button', { name: 'Mark Nikhil Bose seated' }).click();
    await page.getByRole('row', { name: /Nikhil Bose/ }).waitFor({ state: 'detached' });
    const after = await read<Party[]>('/v2/waitlist');
    expect(after.some((p) => p.id === party.id)).toBe(false);

    await page.reload();
    await openFloor('Waitlist');
    // The loaded list: the parties still waiting on the server, or none (never samples).
    const stillWaiting = await read<Party[]>('/v2/waitlist');
    if (stillWaiting.some((p) => p.status === 'waiting')) {
      await page
        .getByRole('button', { name: /^Mark .+ seated$/ })
        .first()
        .waitFor();
    } else {
      await page.getByText('No parties waiting.').waitFor();
    }
    expect(await page.getByRole('row', { name: /Nikhil Bose/ }).count()).toBe(0);
  });
});
