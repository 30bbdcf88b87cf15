import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kPrintRootId, kPrintStyleId, printHtml, printPaper } from './print-html';
import { kPreferredPrintFormatKey, printBill } from './print';

type HostWindow = { __ZELMORA_HOST__?: { invoke: (cmd: string) => Promise<unknown> } };
const hostWindow = window as unknown as HostWindow;

beforeEach(() => {
  vi.useFakeTimers();
  window.print = vi.fn();
  localStorage.clear();
});

afterEach(() => {
  delete hostWindow.__ZELMORA_HOST__;
  document.body.innerHTML = '';
  document.head.innerHTML = '';
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function printed(run: Promise<void>) {
  await vi.advanceTimersByTimeAsync(120);
  await run;
}

describe('printHtml', () => {
  it('uses the web view print without the host and cleans up after six seconds', async () => {
    await printed(printHtml('<p>bill</p>', 'thermal_58mm'));
    expect(window.print).toHaveBeenCalledOnce();
    const style = document.getElementById(kPrintStyleId)?.textContent ?? '';
    expect(style).toContain('size: 58mm auto !important');
    expect(style).toContain('margin: 0mm !important');
    expect(document.getElementById(kPrintRootId)?.innerHTML).toBe('<p>bill</p>');
    await vi.advanceTimersByTimeAsync(6000);
    expect(document.getElementById(kPrintRootId)).toBeNull();
    expect(document.getElementById(kPrintStyleId)).toBeNull();
  });

  it('prints through the host, falling back when the command fails', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    hostWindow.__ZELMORA_HOST__ = { invoke };
    await printed(printHtml('<p>a</p>', 'a4'));
    expect(invoke.mock.calls[0][0]).toBe('print_webview');
    expect(window.print).not.toHaveBeenCalled();

    vi.spyOn(console, 'warn').mockImplementation(() => {});
    invoke.mockRejectedValueOnce('no printer');
    await printed(printHtml('<p>b</p>', 'kot'));
    expect(window.print).toHaveBeenCalledOnce();
    expect(document.getElementById(kPrintStyleId)?.textContent).toContain('80mm auto');
  });

  it("an earlier print's clean-up leaves a later document in place", async () => {
    await printed(printHtml('<p>first</p>', 'a4'));
    await vi.advanceTimersByTimeAsync(3000);
    await printed(printHtml('<p>second</p>', 'a4'));
    expect(document.querySelectorAll(`#${kPrintRootId}`)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3000); // the first print's timer fires
    expect(document.getElementById(kPrintRootId)?.textContent).toBe('second');
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById(kPrintRootId)).toBeNull();
  });

  it('runs prints one at a time, each on its own paper', async () => {
    const finish: (() => void)[] = [];
    const invoke = vi.fn(
      (_cmd: string, _args?: unknown) => new Promise<void>((done) => finish.push(done)),
    );
    hostWindow.__ZELMORA_HOST__ = { invoke };
    const root = () => document.getElementById(kPrintRootId)?.textContent;
    const bill = printHtml('<p>bill</p>', 'thermal_58mm');
    const kot = printHtml('<p>kot</p>', 'kot');
    await vi.advanceTimersByTimeAsync(500);
    // The KOT waits while the host is still printing the bill.
    expect(invoke).toHaveBeenCalledOnce();
    expect(invoke.mock.calls[0][1]).toEqual({
      page: { width_mm: 58, height_mm: 4, margin_mm: 0 },
    });
    expect(root()).toBe('bill');

    finish[0]();
    await bill;
    await vi.advanceTimersByTimeAsync(120);
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(invoke.mock.calls[1][1]).toEqual({
      page: { width_mm: 80, height_mm: 8, margin_mm: 2 },
    });
    expect(root()).toBe('kot');
    finish[1]();
    await kot;
  });

  it('keeps the document while the host print is open, then cleans up', async () => {
    let finish = () => {};
    hostWindow.__ZELMORA_HOST__ = {
      invoke: () => new Promise<void>((done) => (finish = done)),
    };
    const run = printHtml('<p>slow</p>', 'a4');
    await vi.advanceTimersByTimeAsync(10_000); // a print dialog left open
    expect(document.getElementById(kPrintRootId)?.textContent).toBe('slow');
    finish();
    await run;
    await vi.advanceTimersByTimeAsync(6000);
    expect(document.getElementById(kPrintRootId)).toBeNull();
  });

  it.each([
    ['thermal_58mm', 378, { width_mm: 58, height_mm: 111, margin_mm: 0 }],
    ['thermal_80mm', 378, { width_mm: 80, height_mm: 115, margin_mm: 2 }],
    ['a4', 5000, { width_mm: 210, height_mm: 297, margin_mm: 10 }],
  ])('gives %s a document of %i px the paper %o', (format, px, paper) => {
    expect(printPaper(format, px)).toEqual(paper);
  });

  it('logs a failing web view print and still resolves', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    window.print = () => {
      throw new Error('blocked');
    };
    await printed(printHtml('<p>x</p>', 'a4'));
    expect(error).toHaveBeenCalledWith('Window print error:', expect.any(Error));
  });
});

describe('printBill format', () => {
  const order = { order_number: 'ORD-1', items: [] };
  it.each([
    [null, 'zelmora-bill', '58mm auto'],
    ['thermal_80mm', 'zelmora-bill', '80mm auto'],
    ['a4', 'zelmora-invoice', 'A4 portrait'],
    ['kot', 'zelmora-bill', '58mm auto'],
  ])('stored %s prints %s on %s', async (stored, documentClass, page) => {
    if (stored) localStorage.setItem(kPreferredPrintFormatKey, stored);
    await printed(printBill({ order }));
    expect(document.querySelector(`#${kPrintRootId} .${documentClass}`)).not.toBeNull();
    expect(document.getElementById(kPrintStyleId)?.textContent).toContain(page);
  });
});
