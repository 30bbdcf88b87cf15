import { invokeCommand } from '@/bridge/invoke';
import { isInsideHost } from '@/core/host';

/** A paper: 'thermal_58mm', 'thermal_80mm' and 'kot' are slips off a roll; anything else is A4. */
export type PaperFormat = string;

export const kPrintRootId = 'zelmora-print-root';
export const kPrintStyleId = 'zelmora-print-style';
const kSettleMs = 120;
const kCleanupMs = 6000;

interface PageSetup {
  size: string;
  margin: string;
  width: string;
  /** The paper in millimetres; a height of null grows with the document (a slip off a roll). */
  paper: { widthMm: number; heightMm: number | null; marginMm: number };
}

function pageSetup(format: PaperFormat): PageSetup {
  if (format === 'thermal_58mm') {
    return {
      size: '58mm auto',
      margin: '0mm',
      width: '58mm',
      paper: { widthMm: 58, heightMm: null, marginMm: 0 },
    };
  }
  if (format === 'thermal_80mm' || format === 'kot') {
    return {
      size: '80mm auto',
      margin: '2mm',
      width: '80mm',
      paper: { widthMm: 80, heightMm: null, marginMm: 2 },
    };
  }
  return {
    size: 'A4 portrait',
    margin: '10mm',
    width: '210mm',
    paper: { widthMm: 210, heightMm: 297, marginMm: 10 },
  };
}

// Paper per CSS pixel of a printed page. WebKitGTK prints a CSS pixel as 0.8 pt (0.282 mm), a
// little more than the 0.265 mm of a 96 dpi screen; sizing a slip by the larger figure keeps
// the whole document on one page either way.
const kMmPerCssPx = (0.8 * 25.4) / 72;
// Room below a slip's last line, so that rounding never pushes it onto a second page.
const kSlipSlackMm = 4;

/**
 * The paper handed to the host's print: WebKit lays pages out on the print operation's paper,
 * not on the style sheet's page size, so a slip's width and length are passed explicitly. A
 * roll's length is the document's height at the slip's width, measured in the page.
 */
export function printPaper(
  format: PaperFormat,
  documentHeightPx: number,
): { width_mm: number; height_mm: number; margin_mm: number } {
  const { widthMm, heightMm, marginMm } = pageSetup(format).paper;
  const height =
    heightMm ?? Math.ceil(documentHeightPx * kMmPerCssPx + 2 * marginMm + kSlipSlackMm);
  return { width_mm: widthMm, height_mm: height, margin_mm: marginMm };
}

function important(decls: Record<string, string>): string {
  return Object.entries(decls)
    .map(([k, v]) => `${k}: ${v} !important;`)
    .join(' ');
}

export function printStyleSheet(format: PaperFormat): string {
  const page = pageSetup(format);
  const root = `#${kPrintRootId}`;
  return `@media screen {
  ${root} { ${important({ position: 'fixed', left: '-9999px', top: '0', width: page.width, visibility: 'hidden', 'pointer-events': 'none', 'z-index': '-1' })} }
}
@media print {
  @page { ${important({ size: page.size, margin: page.margin })} }
  html, body { ${important({ width: '100%', margin: '0', padding: '0', background: '#fff', color: '#000', '-webkit-print-color-adjust': 'exact', 'print-color-adjust': 'exact' })} }
  body > *:not(${root}) { ${important({ display: 'none', visibility: 'hidden' })} }
  ${root} { ${important({ display: 'block', visibility: 'visible', position: 'static', left: '0', top: '0', width: '100%', margin: '0', padding: '0', background: '#fff', color: '#000' })} }
  ${root} * { ${important({ visibility: 'visible' })} }
}`;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Prints run one at a time: the host renders a print after `print_webview` is called and
// answers when it has finished, so a print that replaced the holder earlier would print the
// wrong document. A print that never answers holds the next one back for at most this long.
const kQueueWaitMs = 60_000;
let lastPrint: Promise<void> = Promise.resolve();

/**
 * Places the document in the page, restricts printing to it and prints through the host's
 * `print_webview`, falling back to the web view's own print. Waits for any earlier print to
 * finish first; resolves once this print has been handed over and, with the host, finished;
 * never rejects. The document is removed after printing or after six seconds.
 */
export function printHtml(html: string, format: PaperFormat): Promise<void> {
  const previous = lastPrint;
  const mine = (async () => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([previous, new Promise<void>((r) => (timer = setTimeout(r, kQueueWaitMs)))]);
    clearTimeout(timer);
    await printNow(html, format);
  })();
  lastPrint = mine;
  return mine;
}

async function printNow(html: string, format: PaperFormat): Promise<void> {
  document.getElementById(kPrintRootId)?.remove();
  document.getElementById(kPrintStyleId)?.remove();

  const style = document.createElement('style');
  style.id = kPrintStyleId;
  style.textContent = printStyleSheet(format);
  const root = document.createElement('div');
  root.id = kPrintRootId;
  root.innerHTML = html;
  document.head.appendChild(style);
  document.body.appendChild(root);

  await sleep(kSettleMs);

  // Removes only this print's elements, so a later print's document is left alone. It runs on
  // the after-print event, or six seconds after the print was handed over: the host answers
  // only when its print has finished, and a print dialog may stay open longer than that.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cleanup = () => {
    root.remove();
    style.remove();
    window.removeEventListener('afterprint', cleanup);
    clearTimeout(timer);
  };
  const cleanupLater = () => {
    if (root.isConnected) timer = setTimeout(cleanup, kCleanupMs);
  };
  window.addEventListener('afterprint', cleanup);

  if (isInsideHost()) {
    try {
      const page = printPaper(format, root.getBoundingClientRect().height);
      await invokeCommand('print_webview', { page });
      cleanupLater();
      return;
    } catch (err) {
      console.warn('print_webview failed, using the web view print:', err);
    }
  }
  // The web view's print blocks the page until it is done, so no timer fires in between.
  cleanupLater();
  try {
    window.focus();
    window.print();
  } catch (err) {
    console.error('Window print error:', err);
  }
}
