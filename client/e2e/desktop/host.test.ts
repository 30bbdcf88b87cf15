// The real desktop host in its real window, driven through WebKitWebDriver.
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostSession, hostOrigin, waitFor } from './webdriver';

let host: HostSession;
let printDir: string;
let fakeBin: string;
let foreign: Server;
let foreignOrigin: string;

// A page of another origin: reports what it could reach of the host bridge.
const foreignPage = `<!doctype html><body>foreign<script>
  const report = { hostObject: typeof window.__ZELMORA_HOST__, handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelmora) };
  try { report.parentHost = typeof parent.__ZELMORA_HOST__; } catch (e) { report.parentHost = 'blocked'; }
  try { parent.document.dispatchEvent(new CustomEvent('zelmora-host-call', { detail: '{"id":1,"cmd":"greet","args":{"name":"x"}}' })); report.parentDocument = 'reached'; } catch (e) { report.parentDocument = 'blocked'; }
  parent.postMessage(JSON.stringify(report), '*');
</script></body>`;

beforeAll(async () => {
  printDir = mkdtempSync(join(tmpdir(), 'zelmora-print-'));
  // xdg-open stand-in: records what the host asked it to open.
  fakeBin = mkdtempSync(join(tmpdir(), 'zelmora-bin-'));
  writeFileSync(join(fakeBin, 'xdg-open'), `#!/bin/sh\necho "$@" >> "${fakeBin}/opened"\n`);
  chmodSync(join(fakeBin, 'xdg-open'), 0o755);
  foreign = createServer((_req, res) =>
    res.writeHead(200, { 'Content-Type': 'text/html' }).end(foreignPage),
  );
  await new Promise<void>((r) => foreign.listen(0, '127.0.0.1', r));
  foreignOrigin = `http://127.0.0.1:${(foreign.address() as { port: number }).port}`;
  host = await HostSession.start({
    args: ['--print-to-pdf', printDir],
    env: { PATH: `${fakeBin}:${process.env.PATH}` },
  });
  await host.navigate(`${hostOrigin}/`);
});

afterAll(async () => {
  await host?.close();
  foreign?.close();
  for (const dir of [printDir, fakeBin]) if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('window and embedded page', () => {
  it('opens the window "ZelMora" with an inner size of 1280 × 800', async () => {
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    expect(tree).toMatch(/"ZelMora": \(.*\)\s+1280x800/);
    expect(await host.execute('return [window.innerWidth, window.innerHeight]')).toEqual([
      1280, 800,
    ]);
  });

  it('renders the embedded client into "root"', async () => {
    await waitFor(
      async () =>
        host.execute<boolean>('return document.getElementById("root").childElementCount > 0'),
      10_000,
    );
    expect(await host.execute('return location.href')).toBe(`${hostOrigin}/`);
  });

  it('serves assets with their types and the fall-back entry page', async () => {
    const answers = await host.executeAsync<
      Record<string, [string | null, string | null, boolean]>
    >(
      `const done = arguments[0];
       const css = document.querySelector('link[rel=stylesheet]').getAttribute('href');
       const probe = async (path) => { const r = await fetch(path); const t = await r.text();
         return [r.headers.get('content-type'), r.headers.get('access-control-allow-origin'), t.includes('id="root"')]; };
       Promise.all([probe(css), probe('/pos'), probe('/index.html/')]).then(([a, b, c]) => done({ css: a, pos: b, slash: c }));`,
    );
    expect(answers.css).toEqual(['text/css', hostOrigin, false]);
    expect(answers.pos).toEqual(['text/html', hostOrigin, true]);
    expect(answers.slash).toEqual(['text/html', hostOrigin, true]);
  });
});

describe('command bridge', () => {
  it.each([
    [
      'plugin:http|fetch',
      { clientConfig: { method: 'GET', url: 'http://127.0.0.1:1/' } },
      'Command plugin:http|fetch not allowed by ACL',
    ],
    ['plugin:webview|print', {}, 'Command plugin:webview|print not allowed by ACL'],
    ['frobnicate', {}, 'Command frobnicate not found'],
    ['greet', {}, 'command greet missing required key name'],
  ])('refuses %s with its exact text', async (cmd, args, text) => {
    expect(await host.invoke(cmd, args)).toEqual({ ok: false, error: text });
  });

  it('answers greet and the identity queries', async () => {
    expect(await host.invoke('greet', { name: 'Asha' })).toEqual({
      ok: true,
      value: "Hello, Asha! You've been greeted from C++!",
    });
    expect(await host.invoke('plugin:app|version')).toEqual({ ok: true, value: '0.1.1' });
    expect(await host.invoke('plugin:app|identifier')).toEqual({
      ok: true,
      value: 'com.quorvane.zelmora',
    });
  });

  it('gives a foreign-origin iframe no way to call a command', async () => {
    const report = await host.executeAsync<Record<string, string> & { unexpectedGreet: boolean }>(
      `const [src, done] = arguments;
       let greeted = false;
       const spy = (e) => { if (String(e.detail).includes('Hello')) greeted = true; };
       document.addEventListener('zelmora-host-reply', spy);
       window.addEventListener('message', (e) => setTimeout(() => done({ ...JSON.parse(e.data), unexpectedGreet: greeted }), 500), { once: true });
       const frame = document.createElement('iframe');
       frame.src = src;
       document.body.appendChild(frame);`,
      `${foreignOrigin}/`,
    );
    expect(report).toEqual({
      hostObject: 'undefined',
      handler: 'undefined',
      parentHost: 'blocked',
      parentDocument: 'blocked',
      unexpectedGreet: false,
    });
  });

  it('refuses every call from a top-level page of another origin', async () => {
    await host.navigate(`${foreignOrigin}/`);
    try {
      expect(await host.invoke('greet', { name: 'x' })).toEqual({
        ok: false,
        error: 'Command greet not allowed by ACL',
      });
      expect(await host.invoke('plugin:app|version')).toEqual({
        ok: false,
        error: 'Command plugin:app|version not allowed by ACL',
      });
    } finally {
      await host.navigate(`${hostOrigin}/`);
    }
  });
});

describe('links and printing', () => {
  it('hands new-window web links to the desktop and leaves other links alone', async () => {
    await host.execute(`document.body.insertAdjacentHTML('beforeend',
      '<a id="web" target="_blank" href="https://quorvane.example/site">web</a>' +
      '<a id="file" target="_blank" href="file:///etc/hostname">file</a>')`);
    await host.click(await host.findElement('#file'));
    await host.click(await host.findElement('#web'));
    const opened = join(fakeBin, 'opened');
    await waitFor(
      async () => existsSync(opened) && readFileSync(opened, 'utf8').endsWith('\n'),
      10_000,
    );
    expect(readFileSync(opened, 'utf8')).toBe('https://quorvane.example/site\n');
    expect(await host.execute('return location.href')).toBe(`${hostOrigin}/`);
  });

  it('print_webview resolves with null and prints the page to a PDF', async () => {
    await host.execute(`document.body.innerHTML = '<p>Zelmora print probe 4711</p>'`);
    expect(await host.invoke('print_webview')).toEqual({ ok: true, value: null });
    let text = '';
    await waitFor(async () => {
      const pdf = readdirSync(printDir).find((f) => f.endsWith('.pdf'));
      if (!pdf) return false;
      text = execFileSync('pdftotext', [join(printDir, pdf), '-'], { encoding: 'utf8' });
      return text.includes('Zelmora print probe 4711');
    }, 20_000);
    expect(text).toContain('Zelmora print probe 4711');
  });
});
