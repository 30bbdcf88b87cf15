// The thermal bill and the A4 tax invoice printed by the real desktop window to PDF through the
// client's own print routines (document holder, print style sheet, `print_webview`): the PDF
// must hold exactly the document, text intact, and none of the application behind it.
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

const order: PrintOrder = {
  id: 1001,
  order_number: 'ORD-849102',
  order_type: 'dine_in',
  table_number: 'T-01',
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
    text = execFileSync('pdftotext', ['-layout', join(dir, pdf), '-'], { encoding: 'utf8' });
    return text.trim() !== '';
  }, 20_000);
  return text.replace(/[ \t]+/g, ' ');
}

it.each(['thermal_58mm', 'thermal_80mm'] as const)(
  'prints the %s bill alone with its lines and net amount',
  async (format) => {
    const text = await printToText('printBill', { order, format });
    expect(text).not.toContain('APPLICATION SCREEN 5150');
    expect(text).toContain('PANEER TIKKA');
    expect(text).toContain('INV-849102');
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
