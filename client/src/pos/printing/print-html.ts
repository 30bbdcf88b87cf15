import { invokeCommand } from '@/bridge/invoke';
import { isInsideHost } from '@/core/host';
import type { PrintFormat } from './documents';

export const kPrintRootId = 'zelmora-print-root';
export const kPrintStyleId = 'zelmora-print-style';
const kSettleMs = 120;
const kCleanupMs = 6000;

interface PageSetup {
  size: string;
  margin: string;
  width: string;
}

function pageSetup(format: PrintFormat | string): PageSetup {
  if (format === 'thermal_58mm') return { size: '58mm auto', margin: '0mm', width: '58mm' };
  if (format === 'thermal_80mm' || format === 'kot') {
    return { size: '80mm auto', margin: '2mm', width: '80mm' };
  }
  return { size: 'A4 portrait', margin: '10mm', width: '210mm' };
}

function important(decls: Record<string, string>): string {
  return Object.entries(decls)
    .map(([k, v]) => `${k}: ${v} !important;`)
    .join(' ');
}

export function printStyleSheet(format: PrintFormat | string): string {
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

/**
 * Places the document in the page, restricts printing to it and prints through the host's
 * `print_webview`, falling back to the web view's own print. Resolves once the print has been
 * handed over; never rejects. The document is removed after printing or after six seconds.
 */
export async function printHtml(html: string, format: PrintFormat | string): Promise<void> {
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

  // Removes only this print's elements, so a later print's document is left alone.
  const cleanup = () => {
    root.remove();
    style.remove();
    window.removeEventListener('afterprint', cleanup);
    clearTimeout(timer);
  };
  window.addEventListener('afterprint', cleanup);
  const timer = setTimeout(cleanup, kCleanupMs);

  if (isInsideHost()) {
    try {
      await invokeCommand('print_webview');
      return;
    } catch (err) {
      console.warn('print_webview failed, using the web view print:', err);
    }
  }
  try {
    window.focus();
    window.print();
  } catch (err) {
    console.error('Window print error:', err);
  }
}
