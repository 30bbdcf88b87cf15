// A signed update in the real window: the user menu opens "Software Updates", the release from
// a loopback feed is offered, its download shows progress in MB, the verified package reaches
// a stand-in installer, and the program starts again from its installed file.
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { BackEnd, freePort } from '../support/back-end';
import { HostSession, hostBinary, hostOrigin, logIn, waitFor } from './webdriver';

const testKey = fileURLToPath(new URL('../../../testdata/updater/test-key.sec', import.meta.url));
const MB = 1_048_576;

let dir: string;
let feedServer: Server;
let backEnd: BackEnd;
let host: HostSession | undefined;
let releaseRest: () => void = () => {};
const packageBytes = randomBytes(3 * MB);

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'zelmora-e2e-updates-'));
  writeFileSync(join(dir, 'zelmora_0.2.0_amd64.deb'), packageBytes);
  const signed = spawnSync('minisign', [
    '-S',
    '-s',
    testKey,
    '-m',
    join(dir, 'zelmora_0.2.0_amd64.deb'),
    '-t',
    'zelmora 0.2.0',
  ]);
  if (signed.status !== 0) throw new Error(`minisign failed: ${signed.stderr}`);
  const signature = readFileSync(join(dir, 'zelmora_0.2.0_amd64.deb.minisig')).toString('base64');

  // The package's first megabyte goes out at once; the rest when the test has seen progress.
  const rest = new Promise<void>((resolve) => (releaseRest = resolve));
  feedServer = createServer((req, res) => {
    const base = `http://127.0.0.1:${(feedServer.address() as { port: number }).port}`;
    if (req.url === '/releases/latest.json') {
      res.setHeader('Content-Type', 'application/json');
      res.end(
        JSON.stringify({
          version: '0.2.0',
          notes: 'Faster bills\nA new KOT layout',
          pub_date: '2026-12-01T10:00:00Z',
          platforms: {
            'linux-x86_64-deb': { url: `${base}/zelmora_0.2.0_amd64.deb`, signature },
            'linux-x86_64': { url: `${base}/wrong.tar.gz`, signature },
          },
        }),
      );
    } else if (req.url === '/zelmora_0.2.0_amd64.deb') {
      res.writeHead(200, { 'Content-Length': packageBytes.length });
      res.write(packageBytes.subarray(0, MB));
      void rest.then(() => res.end(packageBytes.subarray(MB)));
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((r) => feedServer.listen(0, '127.0.0.1', r));

  backEnd = new BackEnd(await freePort(), hostOrigin);
  backEnd.prepare();
  await backEnd.start();
});

afterAll(async () => {
  releaseRest();
  await host?.close();
  await backEnd?.dispose();
  feedServer?.closeAllConnections();
  feedServer?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

it('goes from the feed through the installer to a restart', async () => {
  // The program runs from a file of its own, which the stand-in installer replaces by a script
  // that records how it was started: the restart must start the new file, not the old one.
  const program = join(dir, 'zelmora');
  copyFileSync(hostBinary('zelmora-test-host'), program);
  chmodSync(program, 0o755);
  const installer = join(dir, 'installer.sh');
  writeFileSync(
    installer,
    `#!/bin/sh
printf '%s\\n' "$@" > '${dir}/installer-args'
cp "$1" '${dir}/installed.deb'
while [ ! -e '${dir}/go' ]; do sleep 0.1; done
printf '#!/bin/sh\\necho "$@" > "${dir}/restarted"\\n' > '${program}.new'
chmod 755 '${program}.new'
mv '${program}.new' '${program}'
`,
  );
  chmodSync(installer, 0o755);
  const feed = `http://127.0.0.1:${(feedServer.address() as { port: number }).port}/releases/latest.json`;

  host = await HostSession.start({
    binary: program,
    args: ['--update-feed', feed, '--update-installer', installer],
  });
  const session = host;
  await session.navigate(`${hostOrigin}/`);
  await logIn(session, {
    workspace: `127.0.0.1:${backEnd.port}`,
    email: backEnd.email,
    password: 'e2e-password-1234',
  });

  const dialogText = () =>
    session.execute<string>(`return document.querySelector('[role=dialog]')?.textContent ?? ''`);
  const dialogShows = (...texts: string[]) =>
    waitFor(async () => {
      const text = await dialogText();
      return texts.every((t) => text.includes(t));
    }, 20_000);

  // The shell may still render when it first shows: a click on a button it has just replaced
  // is retried until the menu is open.
  const menuShown = () =>
    session.execute<boolean>(`return !![...document.querySelectorAll('[role=menuitem]')]
      .find((e) => e.textContent.includes('Check for Updates'))`);
  await waitFor(async () => {
    await session.click(await session.findElement('button[aria-label="User menu"]'));
    return waitFor(menuShown, 3_000).then(
      () => true,
      () => false,
    );
  }, 20_000);
  await session.execute(`[...document.querySelectorAll('[role=menuitem]')]
    .find((e) => e.textContent.includes('Check for Updates')).click()`);
  await dialogShows('Software Updates', 'New Release Available', 'v0.2.0', 'Faster bills');

  await session.execute(`[...document.querySelectorAll('[role=dialog] button')]
    .find((b) => b.textContent === 'Install & Restart').click()`);
  await dialogShows('Downloading Update...', '1.0 MB / 3.0 MB', '33%', 'Do not close application');
  // Escape is a close request; it is ignored while downloading.
  await session.execute(
    `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`,
  );
  expect(await dialogText()).toContain('Downloading Update...');

  releaseRest();
  await dialogShows('Installing & Preparing Restart...', '100%', '3.0 MB / 3.0 MB');
  await waitFor(async () => existsSync(join(dir, 'installed.deb')), 20_000);
  const args = readFileSync(join(dir, 'installer-args'), 'utf8').trim().split('\n');
  expect(args).toHaveLength(1);
  expect(args[0]).toMatch(/\/zelmora-0\.2\.0-installer\.deb$/);
  expect(readFileSync(join(dir, 'installed.deb')).equals(packageBytes)).toBe(true);

  writeFileSync(join(dir, 'go'), '');
  await waitFor(async () => existsSync(join(dir, 'restarted')), 20_000);
  const restartedWith = readFileSync(join(dir, 'restarted'), 'utf8');
  expect(restartedWith).toContain('--automation');
  expect(restartedWith).toContain(`--update-installer ${installer}`);
});
