// A small W3C WebDriver client that drives the real desktop host through WebKitWebDriver.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const hostOrigin = 'zelmora://localhost';

/** The built host program ($ZELMORA_BUILD/host/<name>). */
export function hostBinary(name = 'zelmora'): string {
  const build =
    process.env.ZELMORA_BUILD ?? fileURLToPath(new URL('../../../build', import.meta.url));
  return join(build, 'host', name);
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

export interface HostOptions {
  binary?: string;
  args?: string[];
  env?: Record<string, string>;
}

/** The answer of a command called in the page: its value, or the rejection value. */
export type InvokeOutcome = { ok: true; value: unknown } | { ok: false; error: unknown };

/**
 * Starts a session bus of our own (fixtures/session-bus.conf) and resolves with its address.
 * The host under test gets it instead of the developer's bus, so a token it stores can never
 * land in the developer's keyring: with no Secret Service on it, the host keeps secrets in a file.
 */
async function startPrivateBus(): Promise<{ bus: ChildProcess; address: string }> {
  const config = fileURLToPath(new URL('./fixtures/session-bus.conf', import.meta.url));
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let text = '';
    bus.once('error', reject);
    bus.once('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
    bus.stdout!.on('data', (data: Buffer) => {
      text += data.toString();
      const newline = text.indexOf('\n');
      if (newline >= 0) resolve(text.slice(0, newline).trim());
    });
  });
  bus.removeAllListeners('exit');
  bus.stdout!.removeAllListeners('data').resume();
  return { bus, address };
}

export class HostSession {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly bus: ChildProcess,
    private readonly base: string,
    private readonly sessionId: string,
    /** The private XDG_DATA_HOME of this run (removed by close). */
    readonly dataHome: string,
  ) {}

  /**
   * Starts WebKitWebDriver and, through it, the host with a fresh XDG_DATA_HOME and a private
   * session bus.
   */
  static async start(options: HostOptions = {}): Promise<HostSession> {
    const dataHome = mkdtempSync(join(tmpdir(), 'zelmora-e2e-'));
    const port = await freePort();
    const { bus, address } = await startPrivateBus();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...process.env,
        XDG_DATA_HOME: dataHome,
        DBUS_SESSION_BUS_ADDRESS: address,
        // The private bus has no accessibility bus to offer; GTK would warn about it on each start.
        NO_AT_BRIDGE: '1',
        ...options.env,
      },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitFor(async () => (await fetch(`${base}/status`)).ok, 10_000);
      const created = await request(base, 'POST', '/session', {
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': {
              binary: options.binary ?? hostBinary(),
              args: ['--automation', ...(options.args ?? [])],
            },
          },
        },
      });
      const sessionId = (created as { sessionId: string }).sessionId;
      return new HostSession(driver, bus, base, sessionId, dataHome);
    } catch (error) {
      driver.kill('SIGKILL');
      bus.kill('SIGTERM');
      removeDataHome(dataHome);
      throw error;
    }
  }

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return request(this.base, method, `/session/${this.sessionId}${path}`, body);
  }

  /** Ids of the host processes the driver started (children of the driver). */
  hostPids(): number[] {
    const pids: number[] = [];
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
        const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        if (Number(parent) === this.driver.pid && state !== 'Z') pids.push(Number(entry));
      } catch {
        // the process ended while we looked
      }
    }
    return pids;
  }

  async navigate(url: string): Promise<void> {
    await this.call('POST', '/url', { url });
  }

  async title(): Promise<string> {
    return (await this.call('GET', '/title')) as string;
  }

  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.call('POST', '/execute/sync', { script, args })) as T;
  }

  /** Runs script with a callback as its last argument; resolves with what it passes. */
  async executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.call('POST', '/execute/async', { script, args })) as T;
  }

  /** Calls a native command from the page through window.__ZELMORA_HOST__. */
  invoke(cmd: string, args?: unknown): Promise<InvokeOutcome> {
    return this.executeAsync<InvokeOutcome>(
      `const [cmd, args, done] = arguments;
       const host = window.__ZELMORA_HOST__;
       if (!host) { done({ ok: false, error: 'no host bridge' }); return; }
       host.invoke(cmd, args === null ? undefined : args).then(
         (value) => done({ ok: true, value: value === undefined ? '<undefined>' : value }),
         (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
      cmd,
      args ?? null,
    );
  }

  async findElement(css: string): Promise<string> {
    const found = (await this.call('POST', '/element', { using: 'css selector', value: css })) as
      Record<string, string> | undefined;
    return Object.values(found ?? {})[0];
  }

  async click(elementId: string): Promise<void> {
    await this.call('POST', `/element/${elementId}/click`, {});
  }

  async close(): Promise<void> {
    try {
      await this.call('DELETE', '');
    } catch {
      // The host may already be gone; the driver is killed below either way.
    }
    this.driver.kill('SIGTERM');
    this.bus.kill('SIGTERM');
    await Promise.all([exited(this.driver), exited(this.bus)]);
    removeDataHome(this.dataHome);
  }
}

/** Resolves when the process has ended, or after `ms` if it has not. */
function exited(child: ChildProcess, ms = 10_000): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
  });
}

/**
 * Removes a host's data folder. The web engine's helper processes may still be writing their
 * storage for a moment after the host is gone, so a folder that is not yet empty is retried; one
 * still written after that is left in the temporary folder (a warning, not a failed test: every
 * check has run by then).
 */
export function removeDataHome(dir: string): void {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
  } catch (error) {
    console.warn(`left ${dir}: ${String(error)}`);
  }
}

async function request(base: string, method: string, path: string, body?: unknown) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = (await response.json()) as { value: unknown };
  if (!response.ok) {
    throw new Error(
      `WebDriver ${method} ${path}: ${response.status} ${JSON.stringify(json.value)}`,
    );
  }
  return json.value;
}

/** Logs in through the login screen in view and waits for the signed-in shell. */
export async function logIn(
  session: HostSession,
  { workspace, email, password }: { workspace: string; email: string; password: string },
): Promise<void> {
  const shown = (css: string) =>
    waitFor(
      () => session.execute<boolean>(`return !!document.querySelector(arguments[0])`, css),
      20_000,
    );
  await shown('#email');
  await session.execute(
    `const [workspace, email, password] = arguments;
     const setValue = (el, value) => {
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
       el.dispatchEvent(new Event('input', { bubbles: true }));
     };
     setValue(document.querySelector('input[aria-label="Workspace Domain"]'), workspace);
     setValue(document.getElementById('email'), email);
     setValue(document.getElementById('password'), password);
     document.querySelector('button[type=submit]').click();`,
    workspace,
    email,
    password,
  );
  await shown('[data-testid=module-pill]');
}

/** Polls check until it returns true (errors count as false) or timeoutMs passes. */
export async function waitFor(check: () => Promise<boolean>, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await check()) return;
    } catch {
      // not ready yet
    }
    if (Date.now() > deadline) throw new Error(`condition not met within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
