import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from './invoke';
import { UpdateHandle, UpdateService } from './updater';

// A host whose updater answers from `answers`; download_and_install plays `events` through the
// channel it was given, as the host does, before answering.
function fakeHost(answers: Record<string, unknown>, events: unknown[] = []) {
  const handlers = new Map<number, (raw: unknown) => void>();
  let next = 1;
  const calls: [string, unknown][] = [];
  const host: HostBridge = {
    invoke: vi.fn(async (cmd: string, args?: unknown) => {
      calls.push([cmd, JSON.parse(JSON.stringify(args ?? {}))]);
      const answer = answers[cmd];
      if (answer instanceof Error) throw answer.message;
      if (cmd === 'plugin:updater|download_and_install') {
        const id = Number(
          String((args as { onEvent: { toJSON(): string } }).onEvent.toJSON()).split(':')[1],
        );
        events.forEach((message, index) => handlers.get(id)?.({ index, message }));
        handlers.get(id)?.({ index: events.length, end: true });
      }
      return answer ?? null;
    }),
    registerChannel: (h) => {
      handlers.set(next, h);
      return next++;
    },
    unregisterChannel: (id) => void handlers.delete(id),
  };
  (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__ = host;
  return calls;
}

const metadata = { rid: 4, currentVersion: '0.1.1', version: '0.2.0', rawJson: {} };

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  delete (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
  vi.restoreAllMocks();
});

describe('UpdateService.checkForUpdates', () => {
  it.each([
    [
      'an update with notes',
      { ...metadata, body: 'Faster bills', date: '2026-12-01T10:00:00Z' },
      {
        available: true,
        currentVersion: '0.1.1',
        version: '0.2.0',
        body: 'Faster bills',
        date: '2026-12-01T10:00:00Z',
      },
    ],
    [
      'an update without notes',
      { ...metadata, body: '' },
      {
        available: true,
        currentVersion: '0.1.1',
        version: '0.2.0',
        body: 'A new update is available with performance improvements and bug fixes.',
        date: undefined,
      },
    ],
    ['no update: no current version either', null, { available: false }],
    [
      'a failure',
      new Error('Could not fetch a valid release JSON from the remote'),
      { available: false, error: 'Could not fetch a valid release JSON from the remote' },
    ],
  ])('%s', async (_name, answer, expected) => {
    const calls = fakeHost({ 'plugin:updater|check': answer });
    const service = new UpdateService();
    expect(await service.checkForUpdates()).toEqual(expected);
    expect(calls[0]).toEqual(['plugin:updater|check', {}]);
    expect(service.getActiveUpdate() !== null).toBe(expected.available);
  });
});

describe('UpdateService.installAndRelaunch', () => {
  it('reports progress, installs, and restarts', async () => {
    const calls = fakeHost({ 'plugin:updater|check': metadata }, [
      { event: 'Started', data: { contentLength: 4_000_000 } },
      { event: 'Progress', data: { chunkLength: 1_000_000 } },
      { event: 'Progress', data: { chunkLength: 3_000_000 } },
      { event: 'Finished' },
    ]);
    const service = new UpdateService();
    const progress: number[][] = [];
    // No active update yet: it checks first.
    await expect(service.installAndRelaunch((...p) => progress.push(p))).resolves.toBe(true);
    expect(progress).toEqual([
      [0, 0, 4_000_000],
      [25, 1_000_000, 4_000_000],
      [100, 4_000_000, 4_000_000],
      [100, 4_000_000, 4_000_000],
    ]);
    expect(calls.map(([cmd]) => cmd)).toEqual([
      'plugin:updater|check',
      'plugin:updater|download_and_install',
      'plugin:process|restart',
    ]);
    expect(calls[1][1]).toMatchObject({ rid: 4, onEvent: expect.stringMatching(/^__CHANNEL__:/) });
    expect(service.getActiveUpdate()).toBeNull();
  });

  it('reports 0 % until the end when the size is not announced', async () => {
    fakeHost({ 'plugin:updater|check': metadata }, [
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 500 } },
      { event: 'Finished' },
    ]);
    const progress: number[][] = [];
    await new UpdateService().installAndRelaunch((...p) => progress.push(p));
    expect(progress).toEqual([
      [0, 0, 0],
      [0, 500, 0],
      [100, 0, 0],
    ]);
  });

  it.each([
    ['no update', { 'plugin:updater|check': null }, 'No update is currently available to install.'],
    [
      'a refused package, never restarting',
      {
        'plugin:updater|check': metadata,
        'plugin:updater|download_and_install': new Error('The signature verification failed'),
      },
      'The signature verification failed',
    ],
  ])('throws on %s', async (_name, answers, text) => {
    const calls = fakeHost(answers);
    await expect(new UpdateService().installAndRelaunch()).rejects.toSatisfy(
      (e) => (e instanceof Error ? e.message : e) === text,
    );
    expect(calls.map(([cmd]) => cmd)).not.toContain('plugin:process|restart');
  });
});

describe('UpdateHandle', () => {
  it('installs the downloaded bytes and releases both ids on close', async () => {
    const calls = fakeHost({ 'plugin:updater|download': 9 });
    const handle = new UpdateHandle(metadata);
    await expect(handle.install()).rejects.toThrow('Update.install called before Update.download');
    await handle.download(undefined, { headers: { 'X-Channel': 'beta' } });
    await handle.install();
    await handle.download();
    await handle.close();
    expect(calls.map(([cmd, args]) => [cmd, args])).toEqual([
      [
        'plugin:updater|download',
        { onEvent: expect.any(String), rid: 4, headers: [['x-channel', 'beta']] },
      ],
      ['plugin:updater|install', { updateRid: 4, bytesRid: 9 }],
      ['plugin:updater|download', { onEvent: expect.any(String), rid: 4 }],
      ['plugin:resources|close', { rid: 9 }],
      ['plugin:resources|close', { rid: 4 }],
    ]);
  });
});
