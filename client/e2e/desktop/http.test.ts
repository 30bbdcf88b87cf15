// hostFetch in the real window: refused by the product's permission set, and working against a
// loopback server in the test host, whose permission set admits http://127.0.0.1:*.
import { readFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import ts from 'typescript';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostSession, hostBinary, hostOrigin } from './webdriver';

interface Seen {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: string;
}

let server: Server;
let base: string;
const seen: Seen[] = [];

// The client's hostFetch, compiled for the page, calling the host bridge directly.
const hostFetchSource = (() => {
  const source = readFileSync(new URL('../../src/bridge/host-fetch.ts', import.meta.url), 'utf8');
  const js = ts.transpileModule(source, {
    compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext },
  }).outputText;
  return (
    'const invokeCommand = (cmd, args = {}) => window.__ZELMORA_HOST__.invoke(cmd, args);\n' +
    js.replace(/^import .*$/m, '').replace(/^export /gm, '')
  );
})();

interface Outcome {
  ok: boolean;
  error?: string;
  status?: number;
  statusText?: string;
  url?: string;
  cloneUrl?: string;
  headers?: [string, string][];
  body?: string | null;
}

/** Runs hostFetch(url, init) in the page; `abortAfterFirstChunk` aborts while reading. */
function pageFetch(
  host: HostSession,
  url: string,
  init: object = {},
  abortAfterFirstChunk = false,
) {
  return host.executeAsync<Outcome>(
    `const [url, init, abortLate, done] = arguments;
     ${hostFetchSource}
     (async () => {
       const controller = new AbortController();
       const response = await hostFetch(url, { ...init, signal: controller.signal });
       const clone = response.clone();
       let body = null;
       if (response.body) {
         const reader = response.body.getReader();
         const parts = [];
         for (;;) {
           const { done: end, value } = await reader.read();
           if (end) break;
           parts.push(new TextDecoder().decode(value));
           if (abortLate) controller.abort();
         }
         body = parts.join('');
       }
       return { ok: true, status: response.status, statusText: response.statusText,
                url: response.url, cloneUrl: clone.url, headers: [...response.headers], body };
     })().then(done, (e) => done({ ok: false, error: typeof e === 'string' ? e : e.message }));`,
    url,
    init,
    abortAfterFirstChunk,
  );
}

beforeAll(async () => {
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const url = req.url ?? '/';
      seen.push({
        method: req.method ?? '',
        url,
        headers: req.headers,
        body: Buffer.concat(chunks).toString(),
      });
      if (url.startsWith('/redirect')) return res.writeHead(302, { Location: '/final' }).end();
      if (url === '/no-content') return res.writeHead(204).end();
      if (url === '/slow') {
        res.writeHead(200, { 'Content-Length': '100000' });
        res.write('first');
        return; // never finishes
      }
      res.writeHead(200, { 'Content-Type': 'text/plain', 'X-Reply': 'yes' }).end(`hello ${url}`);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

describe('in the product window', () => {
  let host: HostSession;
  beforeAll(async () => {
    host = await HostSession.start();
    await host.navigate(`${hostOrigin}/`);
  });
  afterAll(async () => {
    await host?.close();
  });

  it('rejects with the refusal text and sends nothing', async () => {
    seen.length = 0;
    const outcome = await pageFetch(host, `${base}/anything`, { method: 'POST', body: 'x' });
    expect(outcome).toEqual({ ok: false, error: 'Command plugin:http|fetch not allowed by ACL' });
    expect(seen).toEqual([]);
  });
});

describe('in the test host', () => {
  let host: HostSession;
  beforeAll(async () => {
    host = await HostSession.start({ binary: hostBinary('zelmora-test-host') });
    await host.navigate(`${hostOrigin}/`);
  });
  afterAll(async () => {
    await host?.close();
  });

  it('answers the final URL, headers and body, also on a clone', async () => {
    const outcome = await pageFetch(host, `${base}/redirect`);
    expect(outcome).toMatchObject({
      ok: true,
      status: 200,
      statusText: 'OK',
      url: `${base}/final`,
      cloneUrl: `${base}/final`,
      body: 'hello /final',
    });
    expect(outcome.headers).toContainEqual(['x-reply', 'yes']);
  });

  it('sends a POST without body with Content-Length 0 and the host origin', async () => {
    seen.length = 0;
    expect(await pageFetch(host, `${base}/post`, { method: 'POST' })).toMatchObject({ ok: true });
    expect(seen[0]).toMatchObject({ method: 'POST', body: '' });
    expect(seen[0].headers['content-length']).toBe('0');
    expect(seen[0].headers.origin).toBe('zelmora://localhost');
    expect(seen[0].headers['user-agent']).toBe('zelmora-http/0.1.1');
  });

  it('gives a 204 a null body and decodes data URLs', async () => {
    expect(await pageFetch(host, `${base}/no-content`)).toMatchObject({ status: 204, body: null });
    expect(await pageFetch(host, 'data:text/plain;base64,aGk=')).toMatchObject({
      status: 200,
      body: 'hi',
    });
  });

  it('errors the body with "Request cancelled" when aborted during it', async () => {
    expect(await pageFetch(host, `${base}/slow`, {}, true)).toEqual({
      ok: false,
      error: 'Request cancelled',
    });
  });

  it('refuses other schemes and URLs outside the allow-list', async () => {
    expect(await pageFetch(host, 'ftp://127.0.0.1/x')).toEqual({
      ok: false,
      error: 'scheme ftp not supported',
    });
    expect(await pageFetch(host, 'http://example.invalid/x')).toEqual({
      ok: false,
      error: 'url not allowed on the configured scope: http://example.invalid/x',
    });
  });
});
