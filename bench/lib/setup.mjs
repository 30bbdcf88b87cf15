// What the browser benchmarks set up before they time anything: the built client served from
// loopback, a real zelmora-server on a new SQLite workspace, and Chromium signed in to it.
// Everything started is registered in `cleanups`; a benchmark calls `cleanup()` once at the end.
// Needs client/dist and $ZELMORA_BUILD/server/zelmora-server (see `requireBuild`).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root =
  process.env.ZELMORA_ROOT ?? resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const build = process.env.ZELMORA_BUILD ?? join(root, 'build');
const serverBinary = join(build, 'server/zelmora-server');
const dist = join(root, 'client/dist');
const { chromium } = createRequire(join(root, 'client/package.json'))('playwright-core');

/** Undone in reverse order by `cleanup`, each even when another fails. */
export const cleanups = [];
export const cleanup = async () => {
  for (const f of cleanups.reverse()) await f().catch(() => {});
};

const listen = (server) =>
  new Promise((done) => server.listen(0, '127.0.0.1', () => done(server.address().port)));

async function freePort() {
  const probe = createServer();
  const port = await listen(probe);
  await new Promise((r) => probe.close(r));
  return port;
}

/** Throws unless the built client and server are there. */
export function requireBuild() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error('client/dist is missing (make build)');
  if (!existsSync(serverBinary)) throw new Error(`${serverBinary} is missing (make build)`);
}

/** The built client as static files; its origin. */
export async function serveDist() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = join(dist, path === '/' ? 'index.html' : path);
    if (!file.startsWith(dist) || !existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  const port = await listen(server);
  cleanups.push(() => new Promise((r) => server.close(r)));
  return `http://127.0.0.1:${port}`;
}

/**
 * A new workspace on its own SQLite database (with the demo data when `demo`) and a server over
 * it that allows `origin`, signed in as its admin once it answers. Returns its base address, the
 * admin's e-mail and password, and `request(method, path, body)`, which answers the envelope's
 * data and throws on a failure.
 */
export async function startBackEnd(origin, { workspace = 'demo', demo = true, tmpPrefix = 'zelmora-bench-' } = {}) {
  const dir = mkdtempSync(join(tmpdir(), tmpPrefix));
  cleanups.push(async () => rmSync(dir, { recursive: true, force: true }));
  const db = `sqlite:${join(dir, 'zelmora.db')}`;
  const password = 'bench-password-1234';
  const email = 'admin@bench.test';
  writeFileSync(join(dir, 'password'), `${password}\n`);
  const steps = [
    ['init', '--db', db, '--workspace', workspace, '--business-name', 'Bench Bistro', '--admin-email',
      email, '--admin-password-file', join(dir, 'password')],
  ];
  if (demo) steps.push(['seed-demo', '--db', db, '--workspace', workspace]);
  for (const args of steps) {
    const r = spawnSync(serverBinary, args, { encoding: 'utf8', timeout: 30_000 });
    if (r.status !== 0) throw new Error(`zelmora-server ${args[0]}: ${r.stderr || r.error}`);
  }
  const port = await freePort();
  const child = spawn(serverBinary, ['serve', '--listen', `127.0.0.1:${port}`, '--db', db,
    '--quiet', '--allow-origin', origin], { stdio: ['ignore', 'ignore', 'inherit'] });
  cleanups.push(async () => {
    if (child.exitCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  });
  const base = `http://127.0.0.1:${port}`;
  // The first sign-in that answers is also the sign that the server is up.
  let session = null;
  for (let i = 0; i < 200 && !session; i++) {
    try {
      const res = await fetch(`${base}/v2/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password }),
      });
      const { data } = await res.json();
      session = { token: data.access_token, business: data.business.id, location: data.locations[0].id };
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  if (!session) throw new Error('zelmora-server did not start');
  const request = async (method, path, body) => {
    const res = await fetch(base + path, {
      method,
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${session.token}`,
        'X-Business-ID': String(session.business),
        'X-Location-ID': String(session.location),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${json.message}`);
    return json.data;
  };
  return { base, email, password, request };
}

/** Debian's headless Chromium, closed by `cleanup`. */
export async function launchChromium() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  cleanups.push(() => browser.close());
  return browser;
}

/** A 1280×800 page of `browser` on the client at `origin`, signing in to the back end `api`. */
export async function signedInPage(browser, origin, api) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(origin);
  await page.getByLabel('Workspace Domain').fill(api.base.replace('http://', ''));
  await page.locator('#email').fill(api.email);
  await page.locator('#password').fill(api.password);
  await page.getByRole('button', { name: 'Log In to Zelmora RMS' }).click();
  return page;
}

/** The `p`th percentile of `values` (nearest rank). */
export const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
