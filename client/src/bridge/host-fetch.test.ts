// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { hostFetch } from './host-fetch';
import { invokeCommand } from './invoke';

vi.mock('./invoke', () => ({ invokeCommand: vi.fn() }));

type Handler = (args: Record<string, unknown>) => unknown;

const ACL = 'Command plugin:http|fetch not allowed by ACL';
const chunk = (text: string) => new Uint8Array([...new TextEncoder().encode(text), 0]).buffer;
const END = new Uint8Array([1]).buffer;

/** A scripted host: each command answers from its handler; every call is recorded. */
function fakeHost(handlers: Record<string, Handler>) {
  const calls: [string, Record<string, unknown>][] = [];
  vi.mocked(invokeCommand).mockImplementation(async (cmd, args) => {
    const name = cmd.replace('plugin:http|', '');
    calls.push([name, args as Record<string, unknown>]);
    const handler = handlers[name];
    if (!handler) return null;
    return handler(args as Record<string, unknown>);
  });
  return { calls, names: () => calls.map(([name]) => name) };
}

function answer(
  status: number,
  body: ArrayBuffer[] = [END],
  extra: Partial<Record<string, unknown>> = {},
) {
  const chunks = [...body];
  return {
    fetch: () => 7,
    fetch_send: () => ({
      status,
      statusText: 'Fine',
      url: 'http://127.0.0.1/final',
      headers: [['X-Answer', 'yes']],
      rid: 8,
      ...extra,
    }),
    fetch_read_body: () => chunks.shift() ?? END,
  };
}

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset();
});

describe('hostFetch', () => {
  it('sends the normalised request and streams the answered body', async () => {
    const host = fakeHost(answer(200, [chunk('hel'), chunk('lo'), END]));
    const response = await hostFetch('http://127.0.0.1/api/../orders?x=1', {
      method: 'post',
      body: 'a=1',
      headers: { Authorization: 'Bearer t' },
      maxRedirections: 2,
      connectTimeout: 500,
    });
    const config = host.calls[0][1].clientConfig as Record<string, unknown>;
    expect(config).toEqual({
      method: 'POST',
      url: 'http://127.0.0.1/orders?x=1',
      headers: [
        ['authorization', 'Bearer t'],
        ['content-type', 'text/plain;charset=UTF-8'],
      ],
      data: [97, 61, 49],
      maxRedirections: 2,
      connectTimeout: 500,
      proxy: undefined,
      danger: undefined,
    });
    expect(host.calls[1]).toEqual(['fetch_send', { rid: 7 }]);
    expect(response.status).toBe(200);
    expect(response.statusText).toBe('Fine');
    const clone = response.clone();
    expect(await response.text()).toBe('hello');
    expect(await clone.text()).toBe('hello');
    for (const r of [response, clone]) {
      expect(r.url).toBe('http://127.0.0.1/final');
      expect(r.headers.get('x-answer')).toBe('yes');
    }
    expect(host.names().filter((n) => n === 'fetch_cancel_body')).toEqual([]);
  });

  it('sends null data for an empty body', async () => {
    const host = fakeHost(answer(200));
    await hostFetch(new Request('http://127.0.0.1/x'));
    expect((host.calls[0][1].clientConfig as { data: unknown }).data).toBeNull();
  });

  it.each([204, 205, 304])('gives status %i a null body without reading', async (status) => {
    const host = fakeHost(answer(status));
    const response = await hostFetch('http://127.0.0.1/x');
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(host.names()).not.toContain('fetch_read_body');
  });

  // A web Response cannot carry a 1xx status (its constructor throws a RangeError), so these
  // never reach a response at all: the limit is the platform's. They still read nothing.
  it.each([101, 103])('rejects status %i with a RangeError without reading', async (status) => {
    const host = fakeHost(answer(status));
    await expect(hostFetch('http://127.0.0.1/x')).rejects.toBeInstanceOf(RangeError);
    expect(host.names()).toEqual(['fetch', 'fetch_send']);
  });

  it('closes an empty body on the first pull', async () => {
    const host = fakeHost(answer(200, [END]));
    const response = await hostFetch('http://127.0.0.1/x');
    const reader = response.body!.getReader();
    expect(await reader.read()).toEqual({ done: true, value: undefined });
    expect(host.names().filter((n) => n === 'fetch_read_body')).toHaveLength(1);
  });

  it('rejects with the refusal text and sends nothing more', async () => {
    const host = fakeHost({
      fetch: () => {
        throw ACL;
      },
    });
    await expect(hostFetch('http://127.0.0.1/x')).rejects.toBe(ACL);
    expect(host.names()).toEqual(['fetch']);
  });

  it('does not call the host when already aborted', async () => {
    const host = fakeHost(answer(200));
    const controller = new AbortController();
    controller.abort();
    await expect(hostFetch('http://127.0.0.1/x', { signal: controller.signal })).rejects.toThrow(
      'Request cancelled',
    );
    expect(host.calls).toEqual([]);
  });

  it('cancels the request when aborted during the send', async () => {
    const controller = new AbortController();
    let failSend: (reason: string) => void = () => {};
    const host = fakeHost({
      fetch: () => 7,
      fetch_send: () =>
        new Promise((_resolve, reject) => {
          failSend = reject;
        }),
      fetch_cancel: () => {
        failSend('Request canceled');
        return null;
      },
    });
    const pending = hostFetch('http://127.0.0.1/x', { signal: controller.signal });
    await vi.waitFor(() => expect(host.names()).toContain('fetch_send'));
    controller.abort();
    await expect(pending).rejects.toThrow('Request cancelled');
    expect(host.calls.find(([n]) => n === 'fetch_cancel')![1]).toEqual({ rid: 7 });
  });

  it('errors the body and releases it when aborted during the body', async () => {
    const controller = new AbortController();
    const host = fakeHost(answer(200, [chunk('part')]));
    host.calls.length = 0;
    const response = await hostFetch('http://127.0.0.1/x', { signal: controller.signal });
    const reader = response.body!.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('part');
    controller.abort();
    await expect(reader.read()).rejects.toThrow('Request cancelled');
    expect(host.calls.filter(([n]) => n === 'fetch_cancel_body')).toEqual([
      ['fetch_cancel_body', { rid: 8 }],
    ]);
    expect(host.names()).not.toContain('fetch_cancel');
  });

  it('errors the body with a failed read and releases it', async () => {
    const host = fakeHost({
      ...answer(200),
      fetch_read_body: () => {
        throw 'connection reset';
      },
    });
    const response = await hostFetch('http://127.0.0.1/x');
    await expect(response.text()).rejects.toBe('connection reset');
    expect(host.names()).toContain('fetch_cancel_body');
  });

  it('releases the body when the reader cancels it', async () => {
    const host = fakeHost(answer(200, [chunk('a'), chunk('b')]));
    const response = await hostFetch('http://127.0.0.1/x');
    await response.body!.cancel();
    expect(host.names()).toContain('fetch_cancel_body');
  });
});
