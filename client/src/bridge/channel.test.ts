import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StreamChannel } from './channel';
import { HostResource } from './resource';
import { invokeCommand, type HostBridge } from './invoke';

// A stand-in for the host's page object: records registered handlers and calls.
function fakeHost() {
  const handlers = new Map<number, (raw: unknown) => void>();
  let next = 1;
  const host: HostBridge = {
    invoke: vi.fn(async () => null),
    registerChannel: (h) => {
      handlers.set(next, h);
      return next++;
    },
    unregisterChannel: vi.fn((id: number) => void handlers.delete(id)),
  };
  return { host, handlers };
}

let fake: ReturnType<typeof fakeHost>;
beforeEach(() => {
  fake = fakeHost();
  (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__ = fake.host;
});
afterEach(() => {
  delete (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
});

const msg = (index: number, message: unknown) => ({ index, message });
const end = (index: number) => ({ index, end: true });

describe('StreamChannel', () => {
  it.each([
    ['in order', [msg(0, 'a'), msg(1, 'b'), msg(2, 'c'), end(3)]],
    ['1 before 0', [msg(1, 'b'), msg(0, 'a'), msg(2, 'c'), end(3)]],
    ['reversed, end first', [end(3), msg(2, 'c'), msg(1, 'b'), msg(0, 'a')]],
    ['end before the last message', [msg(0, 'a'), msg(1, 'b'), end(3), msg(2, 'c')]],
    ['a repeated index', [msg(0, 'a'), msg(0, 'a'), msg(1, 'b'), msg(2, 'c'), end(3)]],
  ])('delivers each message once and in order: %s', (_name, arrivals) => {
    const seen: unknown[] = [];
    const channel = new StreamChannel((m) => seen.push(m));
    const handler = fake.handlers.get(channel.id)!;
    const last = arrivals.length - 1;
    arrivals.slice(0, last).forEach((a) => handler(a));
    // The handler stays registered until the end marker and every earlier message arrived.
    expect(fake.host.unregisterChannel).not.toHaveBeenCalled();
    handler(arrivals[last]);
    expect(seen).toEqual(['a', 'b', 'c']);
    expect(fake.host.unregisterChannel).toHaveBeenCalledWith(channel.id);
    expect(fake.handlers.has(channel.id)).toBe(false);
  });

  it('ignores malformed objects and uses a handler set later', () => {
    const channel = new StreamChannel<string>();
    const handler = fake.handlers.get(channel.id)!;
    handler(null);
    handler({ message: 'no index' });
    handler({ index: -1, message: 'x' });
    const seen: string[] = [];
    channel.onmessage = (m) => seen.push(m);
    handler(msg(0, 'a'));
    expect(seen).toEqual(['a']);
  });

  it('is written as a channel reference in arguments', async () => {
    const channel = new StreamChannel();
    await invokeCommand('plugin:updater|download', { onEvent: channel });
    const [, args] = vi.mocked(fake.host.invoke).mock.calls[0];
    expect(JSON.parse(JSON.stringify(args))).toEqual({ onEvent: `__CHANNEL__:${channel.id}` });
  });
});

describe('invokeCommand and HostResource', () => {
  it('passes an empty object when no arguments are given and closes resources by rid', async () => {
    await invokeCommand('greet');
    await new HostResource(7).close();
    expect(vi.mocked(fake.host.invoke).mock.calls).toEqual([
      ['greet', {}, undefined],
      ['plugin:resources|close', { rid: 7 }, undefined],
    ]);
  });

  it('rejects with a text when the page runs without a host', async () => {
    delete (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
    await expect(invokeCommand('greet', { name: 'x' })).rejects.toBe('Host bridge unavailable');
  });
});
