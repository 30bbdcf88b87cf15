// The real zelmora-server on a temporary SQLite file, and free loopback ports for it and for
// whatever serves the client.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection, createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const clientRoot = fileURLToPath(new URL('../..', import.meta.url));
const buildDir = process.env.ZELMORA_BUILD ?? resolve(clientRoot, '../build');
export const serverBinary = join(buildDir, 'server/zelmora-server');

export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createNetServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

function canConnect(port: number): Promise<boolean> {
  return new Promise((done) => {
    const socket = createConnection({ port, host: '127.0.0.1' });
    socket.once('connect', () => {
      socket.destroy();
      done(true);
    });
    socket.once('error', () => done(false));
  });
}

export interface Session {
  baseUrl: string;
  token: string;
  businessId: number;
  locationId: number;
}

/** One back end on a temporary database that can be stopped and started again on its port. */
export class BackEnd {
  readonly dir = mkdtempSync(join(tmpdir(), 'zelmora-data-e2e-'));
  readonly db = `sqlite:${join(this.dir, 'zelmora.db')}`;
  private process: ChildProcess | null = null;
  private readonly password = 'e2e-password-1234';
  readonly email = 'admin@demo.test';

  /** What the last start printed as "TLS certificate SHA-256 fingerprint: …" (with --tls). */
  fingerprint = '';

  constructor(
    readonly port: number,
    private readonly origin: string,
    /** Further options of `serve`, for example `['--tls', 'auto']`. */
    private readonly serveOptions: string[] = [],
  ) {}

  get baseUrl(): string {
    return `${this.serveOptions.includes('--tls') ? 'https' : 'http'}://127.0.0.1:${this.port}`;
  }

  prepare(): void {
    const passwordFile = join(this.dir, 'password');
    writeFileSync(passwordFile, `${this.password}\n`);
    const run = (args: string[]) => {
      const result = spawnSync(serverBinary, args, { encoding: 'utf8', timeout: 30_000 });
      if (result.status !== 0) {
        throw new Error(`zelmora-server ${args[0]} failed: ${result.stderr || result.error}`);
      }
    };
    run([
      'init',
      '--db',
      this.db,
      '--workspace',
      'demo',
      '--business-name',
      'Demo Bistro',
      '--admin-email',
      this.email,
      '--admin-password-file',
      passwordFile,
    ]);
    run(['seed-demo', '--db', this.db, '--workspace', 'demo']);
  }

  async start(): Promise<void> {
    const args = ['serve', '--listen', `127.0.0.1:${this.port}`, '--db', this.db, '--quiet'];
    this.process = spawn(
      serverBinary,
      [...args, '--allow-origin', this.origin, ...this.serveOptions],
      { stdio: ['ignore', 'pipe', 'inherit'] },
    );
    this.fingerprint = '';
    let printed = '';
    this.process.stdout!.on('data', (data: Buffer) => {
      printed += data.toString();
      const found = /TLS certificate SHA-256 fingerprint: (\S+)/.exec(printed);
      if (found) this.fingerprint = found[1];
    });
    for (let i = 0; i < 200; i++) {
      if (await canConnect(this.port)) return;
      if (this.process.exitCode !== null) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('zelmora-server did not start');
  }

  async stop(): Promise<void> {
    const child = this.process;
    this.process = null;
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  }

  /** Kills the back end as a power cut would: no chance to finish what it was doing. */
  async kill(): Promise<void> {
    const child = this.process;
    this.process = null;
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGKILL');
    await exited;
  }

  async login(): Promise<Session> {
    const answer = await this.request('POST', '/v2/auth/login', {
      email: this.email,
      password: this.password,
    });
    const data = answer.data as {
      access_token: string;
      business: { id: number };
      locations: { id: number }[];
    };
    return {
      baseUrl: this.baseUrl,
      token: data.access_token,
      businessId: data.business.id,
      locationId: data.locations[0].id,
    };
  }

  /** A request from outside the browser, to check what the back end holds. */
  async request(method: string, path: string, body?: unknown, session?: Session) {
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    if (session) {
      headers.Authorization = `Bearer ${session.token}`;
      headers['X-Business-ID'] = String(session.businessId);
      headers['X-Location-ID'] = String(session.locationId);
    }
    const response = await fetch(this.baseUrl + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await response.json()) as { data?: unknown; message?: string };
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${json.message}`);
    return json;
  }

  async dispose(): Promise<void> {
    await this.stop();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/** A back end prepared, started and logged in to, admitting `origin`; disposed if that fails. */
export async function startBackEnd(
  origin: string,
): Promise<{ backEnd: BackEnd; session: Session }> {
  const backEnd = new BackEnd(await freePort(), origin);
  try {
    backEnd.prepare();
    await backEnd.start();
    return { backEnd, session: await backEnd.login() };
  } catch (error) {
    await backEnd.dispose();
    throw error;
  }
}
