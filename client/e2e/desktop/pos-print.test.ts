// The thermal bill, the KOT and the A4 tax invoice printed by the real desktop window to PDF
// through the client's own print routines (document holder, print style sheet, `print_webview`):
// each PDF must hold exactly its document, text intact, on the paper of its format, and none of
// the application behind it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type Rolldown } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { PrintOrder, PrintRequest } from '@/pos/printing/documents';
import { kPrintRootId } from '@/pos/printing/print-html';
import { HostSession, hostOrigin, waitFor } from './webdriver';

let host: HostSession;
let printDir: string;
let moduleScript: Promise<string> | undefined;
let lastPdf = '';

const order: PrintOrder = {
  id: 1001,
  order_number: 'ORD-849102',
  order_type: 'dine_in',
  table_number: 'T-01',
  // The kitchen ticket number the back end issued; the slip prints it as given.
  kot_number: 'KOT-9102',
  customer_name: 'Asha <Rao>',
  subtotal: 1458,
  discount_amount: 145.8,
  tax_amount: 65.6,
  total_amount: 1377.8,
  items: [
    { item_name: 'Truffle Arancini', quantity: 2, unit_price: 349, total_price: 698 },
    { item_name: 'Paneer Tikka', quantity: 1, unit_price: 760, total_price: 760 },
  ],
};

/** The client's print module as one script for the page, exposed as `window.__zelmoraPrint`. */
async function printModuleScript(): Promise<string> {
  const src = fileURLToPath(new URL('../../src', import.meta.url));
  const result = (await build({
    configFile: false,
    logLevel: 'silent',
    resolve: { alias: { '@': src } },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL('./fixtures/print-entry.ts', import.meta.url)),
        formats: ['iife'],
        name: 'zelmoraPrintModule',
      },
    },
  })) as Rolldown.RolldownOutput | Rolldown.RolldownOutput[];
  const output = Array.isArray(result) ? result[0] : result;
  return `${output.output[0].code}\nwindow.__zelmoraPrint = zelmoraPrintModule;`;
}

/** A host on the application page with the print module loaded, printing into dir. */
async function startPrintingHost(dir: string): Promise<HostSession> {
  moduleScript ??= printModuleScript();
  const [script, session] = await Promise.all([
    moduleScript,
    HostSession.start({ args: ['--print-to-pdf', dir] }),
  ]);
  await session.navigate(`${hostOrigin}/`);
  await session.execute(script);
  await session.execute(
    `document.body.insertAdjacentHTML('afterbegin', '<p>APPLICATION SCREEN 5150</p>');`,
  );
  return session;
}

beforeAll(async () => {
  printDir = mkdtempSync(join(tmpdir(), 'zelmora-pos-print-'));
  host = await startPrintingHost(printDir);
});

afterAll(async () => {
  await host?.close();
  if (printDir) rmSync(printDir, { recursive: true, force: true });
});

/** Prints through the page's `printBill` / `printTaxInvoice`; returns the new PDF's text. */
async function printToText(
  routine: 'printBill' | 'printTaxInvoice',
  req: PrintRequest,
  session = host,
  dir = printDir,
) {
  const before = new Set(readdirSync(dir));
  const outcome = await session.executeAsync<string>(
    `const [routine, req, done] = arguments;
     window.__zelmoraPrint[routine](req).then(() => done('printed'), (e) => done(String(e)));`,
    routine,
    req,
  );
  expect(outcome).toBe('printed');
  let text = '';
  await waitFor(async () => {
    const pdf = readdirSync(dir).find((f) => f.endsWith('.pdf') && !before.has(f));
    if (!pdf) return false;
    lastPdf = join(dir, pdf);
    text = execFileSync('pdftotext', ['-layout', lastPdf, '-'], { encoding: 'utf8' });
    return text.trim() !== '';
  }, 20_000);
  return text.replace(/[ \t]+/g, ' ');
}

/** Page count and first page's width in millimetres of a PDF, from pdfinfo. */
function pdfPages(file: string): { pages: number; widthMm: number } {
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  const widthPt = Number(/^Page size:\s+([\d.]+) x/m.exec(info)?.[1]);
  return { pages, widthMm: (widthPt * 25.4) / 72 };
}

it.each(['thermal_58mm', 'thermal_80mm'] as const)(
  'prints the %s bill alone with its lines and net amount',
  async (format) => {
    const text = await printToText('printBill', { order, format });
    expect(text).not.toContain('APPLICATION SCREEN 5150');
    expect(text).toContain('PANEER TIKKA');
    // Unpaid: a bill, never a tax invoice with a number the client made up.
    expect(text).toContain('NOT A TAX INVOICE');
    expect(text).not.toContain('INV-849102');
    expect(text).toContain('ASHA <RAO>');
    expect(text).toMatch(/NET PAYABLE: ?₹1377\.80/);
    expect(text).toMatch(/CGST \(2\.5%\): ?₹32\.80/);
  },
);

it('prints the A4 tax invoice with its GSTIN and SAC rows and grand total', async () => {
  const text = await printToText('printTaxInvoice', { order, invoiceNumber: 'INV-123456' });
  expect(text).not.toContain('APPLICATION SCREEN 5150');
  expect(text).toContain('TAX INVOICE');
  expect(text).toContain('INV-123456');
  expect(text).toContain('Paneer Tikka');
  expect(text).toContain('Asha <Rao>');
  expect(text).toContain('GSTIN:');
  expect(text).toContain('SAC 996331');
  expect(text).toMatch(/GRAND TOTAL: ?₹1377\.80/);
  expect(pdfPages(lastPdf).widthMm).toBeCloseTo(210, 0);
});

it('prints a bill and a KOT asked for back to back, each whole and on its slip width', async () => {
  const before = new Set(readdirSync(printDir));
  const outcome = await host.executeAsync<string>(
    `const [order, done] = arguments;
     const print = window.__zelmoraPrint;
     Promise.all([
       print.printBill({ order, format: 'thermal_58mm' }),
       print.printKitchenTicket({ order, format: 'kot' }),
     ]).then(() => done('printed'), (e) => done(String(e)));`,
    order,
  );
  expect(outcome).toBe('printed');
  // Both have finished when the prints resolve; the host numbers its files in print order.
  const serial = (f: string) => Number(/-(\d+)\.pdf$/.exec(f)?.[1]);
  const pdfs = readdirSync(printDir)
    .filter((f) => f.endsWith('.pdf') && !before.has(f))
    .sort((a, b) => serial(a) - serial(b))
    .map((f) => join(printDir, f));
  expect(pdfs).toHaveLength(2);
  const [bill, kot] = pdfs.map((f) =>
    execFileSync('pdftotext', ['-layout', f, '-'], { encoding: 'utf8' }).replace(/[ \t]+/g, ' '),
  );
  expect(bill).toMatch(/NET PAYABLE: ?₹1377\.80/);
  expect(bill).not.toContain('KITCHEN TICKET');
  expect(kot).toContain('*** KITCHEN TICKET ***');
  expect(kot).toContain('TABLE: T-01');
  expect(kot).toContain('KOT-9102');
  expect(kot).not.toContain('NET PAYABLE');

  const [billPage, kotPage] = pdfs.map(pdfPages);
  expect(billPage.pages).toBe(1);
  expect(billPage.widthMm).toBeCloseTo(58, 0);
  expect(kotPage.pages).toBe(1);
  expect(kotPage.widthMm).toBeCloseTo(80, 0);
});

it('takes the document out of the page once it is printed', async () => {
  await waitFor(
    async () =>
      !(await host.execute<boolean>(
        `return !!document.getElementById(arguments[0]);`,
        kPrintRootId,
      )),
    10_000,
  );
});

it('prints into a folder given relative to the working directory', async () => {
  // The driver starts the host in this process's working directory.
  const dir = mkdtempSync(join(tmpdir(), 'zelmora-pos-print-rel-'));
  const session = await startPrintingHost(relative(process.cwd(), dir));
  try {
    const text = await printToText('printBill', { order, format: 'thermal_80mm' }, session, dir);
    expect(text).toMatch(/NET PAYABLE: ?₹1377\.80/);
  } finally {
    await session.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
