// The road of one order in the real desktop window against the real back end: placed on the
// terminal and sent to the kitchen, found in the Orders Log, moved to "Served", settled in cash,
// invoiced with the server's invoice number and printed to PDF with the bill's total.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { BackEnd, freePort, type Session } from '../support/back-end';
import { HostSession, hostOrigin, logIn, waitFor } from './webdriver';

type ServerOrder = {
  id: number;
  order_number: string;
  status: string;
  payment_status?: string;
  total_amount?: number;
  grand_total?: number;
  invoices?: { invoice_number: string }[];
  payments?: { method: string; amount: number }[];
};

let backEnd: BackEnd;
let session: Session;
let host: HostSession;
let printDir: string;

// Page helpers, prepended to every script: plain DOM clicks, which the UI primitives accept as
// non-mouse activation, so no pointer choreography is needed.
const kHelpers = `
  const visible = (el) => !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
  const matches = (el, text) => {
    const own = (el.textContent || '').replace(/\\s+/g, ' ').trim();
    return text.startsWith('/') ? new RegExp(text.slice(1, -1)).test(own) : own === text;
  };
  const clickIn = (scope, selector, text) => {
    const root = typeof scope === 'string' ? document.querySelector(scope) : scope;
    if (!root) return false;
    const el = [...root.querySelectorAll(selector)].find((e) => visible(e) && matches(e, text));
    if (!el) return false;
    el.click();
    return true;
  };`;

const run = <T>(body: string, ...args: unknown[]) => host.execute<T>(kHelpers + body, ...args);

/** Clicks the first visible `selector` inside `scope` whose text is `text` (or /regex/). */
const click = (text: string, selector = 'button', scope = 'body') =>
  waitFor(
    () =>
      run<boolean>(
        `return clickIn(arguments[0], arguments[1], arguments[2]);`,
        scope,
        selector,
        text,
      ),
    20_000,
  );

const shown = (css: string) =>
  waitFor(
    () => host.execute<boolean>(`return !!document.querySelector(arguments[0])`, css),
    20_000,
  );

const textShown = (text: string) =>
  waitFor(
    () => host.execute<boolean>(`return document.body.innerText.includes(arguments[0])`, text),
    20_000,
  );

const serverOrders = async (): Promise<ServerOrder[]> => {
  const data = (await backEnd.request('GET', '/v2/orders', undefined, session)).data as
    ServerOrder[] | { orders: ServerOrder[] };
  return Array.isArray(data) ? data : data.orders;
};

const serverOrder = async (id: number): Promise<ServerOrder> => {
  const data = (await backEnd.request('GET', `/v2/orders/${id}`, undefined, session)).data as {
    order?: ServerOrder;
  } & ServerOrder;
  return data.order ?? data;
};

/** Polls the server until `check` holds; writes reach it shortly after the screen moves on. */
async function until<T>(read: () => Promise<T>, check: (v: T) => boolean): Promise<T> {
  let value = await read();
  await waitFor(async () => check((value = await read())), 20_000);
  return value;
}

beforeAll(async () => {
  printDir = mkdtempSync(join(tmpdir(), 'zelmora-order-road-'));
  backEnd = new BackEnd(await freePort(), hostOrigin);
  backEnd.prepare();
  await backEnd.start();
  session = await backEnd.login();
  host = await HostSession.start({ args: ['--print-to-pdf', printDir] });
  await host.navigate(`${hostOrigin}/`);
});

afterAll(async () => {
  await host?.close();
  await backEnd?.dispose();
  if (printDir) rmSync(printDir, { recursive: true, force: true });
});

it('takes one order from the terminal through the log, settlement and invoice to paper', async () => {
  await logIn(host, {
    workspace: `127.0.0.1:${backEnd.port}`,
    email: backEnd.email,
    password: 'e2e-password-1234',
  });

  // Terminal: one dish, sent to the kitchen; the window moves on to the Orders Log.
  const before = Math.max(0, ...(await serverOrders()).map((o) => o.id));
  await click('POS Terminal');
  await shown('[data-testid=dish-tile]');
  // The grid renders only the rows in view: find the dish through the search.
  await host.execute(
    `const input = document.querySelector('input[aria-label="Search dishes by name..."]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    'Molten Chocolate',
  );
  await click('/.*/', '[data-testid=dish-tile][aria-label="Belgian Molten Chocolate Lava Cake"]');
  // A dine-in order sits at a table the cashier chose: the outlet's first one.
  await waitFor(
    () =>
      run<boolean>(
        `const select = document.querySelector('select[aria-label="Select Table"]');
         if (!select || select.options.length < 2) return false;
         Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')
           .set.call(select, select.options[1].value);
         select.dispatchEvent(new Event('change', { bubbles: true }));
         return true;`,
      ),
    20_000,
  );
  await click('Send KOT');
  const list = await until(serverOrders, (l) => l.some((o) => o.id > before));
  const placed = list.find((o) => o.id > before)!;
  await textShown('Orders Management & Intelligence');

  // Log → detail → "Served".
  await waitFor(
    () =>
      run<boolean>(
        `const tr = [...document.querySelectorAll('tr')].find((r) =>
           r.textContent.includes(arguments[0]));
         return !!tr && clickIn(tr, 'button', 'Inspect 360 →');`,
        placed.order_number,
      ),
    20_000,
  );
  await shown('[data-testid=detail-order-number]');
  await click('/.*/', '[aria-labelledby=order-status-label]');
  await click('Served', '[role=option]');
  await until(
    () => serverOrder(placed.id),
    (o) => o.status === 'served',
  );

  // Cash settlement: one payment and an invoice on the server, settle buttons gone.
  await click('/Settle & Pay Bill/');
  await click('/^Settle & Pay ₹/', 'button', '[role=dialog]');
  await textShown('Payment Settled Successfully');
  await click('Done & Return to Orders', 'button', '[role=dialog]');
  const paid = await until(
    () => serverOrder(placed.id),
    (o) => o.payment_status === 'paid' && (o.invoices?.length ?? 0) > 0,
  );
  expect(paid.status).toBe('completed');
  expect(paid.payments?.map((p) => p.method)).toEqual(['cash']);
  const total = Number(paid.total_amount ?? paid.grand_total);
  expect(paid.payments![0].amount).toBeCloseTo(total, 2);
  await waitFor(
    () =>
      run<boolean>(
        `return !document.querySelector('[data-testid=payment-badge]')?.textContent.includes('Paid & Settled') ? false
           : ![...document.querySelectorAll('button')].some((b) => visible(b) && /Settle & Pay Bill/.test(b.textContent));`,
      ),
    20_000,
  );

  // Invoice dialog with the server's number, then the 80 mm bill to PDF.
  const invoiceNumber = paid.invoices![0].invoice_number;
  await click('/Invoice & Print/');
  await waitFor(
    async () =>
      (await host.execute<string | null>(
        `return document.querySelector('[role=dialog] [data-testid=invoice-number]')?.textContent ?? null`,
      )) === invoiceNumber,
    20_000,
  );
  const earlier = new Set(readdirSync(printDir));
  await click('/80mm Slip/', 'button', '[role=dialog]');
  let text = '';
  await waitFor(async () => {
    const pdf = readdirSync(printDir).find((f) => f.endsWith('.pdf') && !earlier.has(f));
    if (!pdf) return false;
    text = execFileSync('pdftotext', ['-raw', join(printDir, pdf), '-'], { encoding: 'utf8' });
    return text.trim() !== '';
  }, 20_000);
  text = text.replace(/[ \t]+/g, ' ');
  // The narrow slip may wrap the number at its hyphen; read it in content order without breaks.
  expect(text.replace(/\s+/g, '')).toContain(invoiceNumber);
  expect(text).toMatch(new RegExp(`NET PAYABLE: ?₹${total.toFixed(2).replace('.', '\\.')}`));
  expect(text).not.toContain('Orders Management & Intelligence');
});
