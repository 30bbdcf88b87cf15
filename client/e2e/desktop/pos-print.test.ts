// The thermal bill and the A4 tax invoice printed by the real desktop window to PDF: the print
// style sheet must hide the application and leave exactly the document, text intact.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { billHtml, taxInvoiceHtml, type PrintOrder } from '@/pos/printing/documents';
import { kPrintRootId, kPrintStyleId, printStyleSheet } from '@/pos/printing/print-html';
import { HostSession, hostOrigin, waitFor } from './webdriver';

let host: HostSession;
let printDir: string;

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
  items: [{ item_name: 'Truffle Arancini', quantity: 2, unit_price: 349, total_price: 698 }],
};

beforeAll(async () => {
  printDir = mkdtempSync(join(tmpdir(), 'zelmora-pos-print-'));
  host = await HostSession.start({ args: ['--print-to-pdf', printDir] });
  await host.navigate(`${hostOrigin}/`);
});

afterAll(async () => {
  await host?.close();
  if (printDir) rmSync(printDir, { recursive: true, force: true });
});

/** Places a document as the print routine does, prints it and returns the PDF's text. */
async function printToText(html: string, format: string): Promise<string> {
  const before = new Set(readdirSync(printDir));
  await host.execute(
    `const [html, css, rootId, styleId] = arguments;
     document.body.insertAdjacentHTML('afterbegin', '<p>APPLICATION SCREEN 5150</p>');
     const style = document.createElement('style'); style.id = styleId; style.textContent = css;
     const root = document.createElement('div'); root.id = rootId; root.innerHTML = html;
     document.head.appendChild(style); document.body.appendChild(root);`,
    html,
    printStyleSheet(format),
    kPrintRootId,
    kPrintStyleId,
  );
  expect(await host.invoke('print_webview')).toEqual({ ok: true, value: null });
  let text = '';
  await waitFor(async () => {
    const pdf = readdirSync(printDir).find((f) => f.endsWith('.pdf') && !before.has(f));
    if (!pdf) return false;
    text = execFileSync('pdftotext', ['-layout', join(printDir, pdf), '-'], { encoding: 'utf8' });
    return text.trim() !== '';
  }, 20_000);
  await host.execute(
    `document.getElementById(arguments[0])?.remove(); document.getElementById(arguments[1])?.remove();`,
    kPrintRootId,
    kPrintStyleId,
  );
  return text.replace(/[ \t]+/g, ' ');
}

it('prints the 58 mm bill alone, upper-cased, with the net amount', async () => {
  const text = await printToText(billHtml({ order }, 'thermal_58mm'), 'thermal_58mm');
  expect(text).not.toContain('APPLICATION SCREEN 5150');
  expect(text).toContain('INV-849102');
  expect(text).toContain('ASHA <RAO>');
  expect(text).toMatch(/NET PAYABLE: ?₹1377\.80/);
  expect(text).toMatch(/CGST \(2\.5%\): ?₹32\.80/);
});

it('prints the A4 tax invoice with its grand total', async () => {
  const text = await printToText(taxInvoiceHtml({ order, invoiceNumber: 'INV-123456' }), 'a4');
  expect(text).not.toContain('APPLICATION SCREEN 5150');
  expect(text).toContain('TAX INVOICE');
  expect(text).toContain('INV-123456');
  expect(text).toMatch(/GRAND TOTAL: ?₹1377\.80/);
});
