import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import type { ApiResult } from '@/core/api-client';
import { Outbox } from './outbox';
import { MemoryOutboxStore } from './outbox-store';
import { FakeApi, fail, offline, ok } from '../test-fakes';

/** An API whose session (business and outlet) can change, as after a new sign-in. */
function sessionApi() {
  const tenant = { business: '1', location: '1' };
  const api = Object.assign(new FakeApi(), {
    getHeaders: () => ({ 'X-Business-ID': tenant.business, 'X-Location-ID': tenant.location }),
  });
  return { api, tenant };
}

const write = (path: string) =>
  ({ kind: 'w', method: 'POST', path, body: {}, label: path }) as const;

describe('outbox and the session', () => {
  afterEach(() => setDemoMode(false));

  it('pauses on an expired session and resumes, in order, after the next sign-in', async () => {
    let answer: ApiResult = fail(401, 'Session expired');
    const { api } = sessionApi();
    api.otherwise(() => answer);
    const outbox = new Outbox(api, new MemoryOutboxStore());
    await outbox.write(write('/v2/customers'));
    await outbox.write(write('/v2/tables'));
    await outbox.flush();
    // One 401 stops the queue: nothing else is tried until the user signs in again.
    expect(api.calls.map((c) => c.path)).toEqual(['/v2/customers']);
    expect(outbox.pending).toHaveLength(2);
    answer = ok({});
    await outbox.flush();
    expect(api.calls).toHaveLength(1);
    await outbox.resume();
    expect(api.calls.map((c) => c.path)).toEqual(['/v2/customers', '/v2/customers', '/v2/tables']);
    expect(outbox.pending).toHaveLength(0);
  });

  it("never sends a business's writes under another business's session", async () => {
    let up = false;
    const { api, tenant } = sessionApi();
    api.otherwise(() => (up ? ok({}) : offline));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    await outbox.write(write('/v2/orders/1/cancel'));
    up = true;
    tenant.business = '2';
    await outbox.write(write('/v2/waitlist'));
    // Business 2's own write goes; business 1's waits.
    expect(api.calls.map((c) => [c.path, c.headers?.['X-Business-ID']])).toEqual([
      ['/v2/orders/1/cancel', '1'],
      ['/v2/waitlist', '2'],
    ]);
    expect(outbox.pending.map((e) => e.path)).toEqual(['/v2/orders/1/cancel']);
    tenant.business = '1';
    await outbox.resume();
    expect(api.calls.at(-1)).toMatchObject({
      path: '/v2/orders/1/cancel',
      headers: { 'X-Business-ID': '1' },
    });
    expect(outbox.pending).toHaveLength(0);
  });

  it('keeps the demo out of the queue', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const outbox = new Outbox(api, new MemoryOutboxStore());
    expect(await outbox.write(write('/v2/orders'))).toMatchObject({ state: 'accepted' });
    expect(outbox.pending).toHaveLength(0);
    expect(api.calls).toHaveLength(0);
  });
});

describe('a write that fails the same way again and again', () => {
  it.each<[string, ApiResult]>([
    ['a server error', fail(500, 'Internal error')],
    ['a dropped connection (the write takes the server down)', offline],
  ])('is refused after three sends with the server up: %s', async (_name, failure) => {
    const api = new FakeApi().on('POST', '/v2/orders', failure);
    const outbox = new Outbox(api, new MemoryOutboxStore(), { health: async () => true });
    await outbox.write(write('/v2/orders'));
    await outbox.flush();
    expect(outbox.pending).toHaveLength(1);
    await outbox.flush();
    expect(outbox.refused.map((e) => e.refused?.message)).toEqual([failure.message]);
    expect(api.callsTo('POST')).toHaveLength(3);
    await outbox.flush();
    expect(api.callsTo('POST')).toHaveLength(3);
  });

  it('is neither resent nor refused while the server does not answer its health check', async () => {
    let healthy = false;
    let answer: ApiResult = offline;
    const api = new FakeApi().on('POST', '/v2/orders', () => answer);
    const outbox = new Outbox(api, new MemoryOutboxStore(), { health: async () => healthy });
    await outbox.write(write('/v2/orders'));
    for (let i = 0; i < 5; i++) await outbox.flush();
    expect(api.callsTo('POST')).toHaveLength(1);
    expect(outbox.refused).toHaveLength(0);
    healthy = true;
    answer = ok({ id: 1 });
    await outbox.flush();
    expect(outbox.pending).toHaveLength(0);
    expect(outbox.refused).toHaveLength(0);
  });

  it('starts counting again when the failure changes', async () => {
    const answers = [
      fail(500, 'a'),
      fail(500, 'a'),
      fail(502, 'b'),
      fail(500, 'a'),
      fail(500, 'a'),
    ];
    const api = new FakeApi().on('POST', '/v2/orders', () => answers.shift() ?? ok({}));
    const outbox = new Outbox(api, new MemoryOutboxStore(), { health: async () => true });
    await outbox.write(write('/v2/orders'));
    for (let i = 0; i < 5; i++) await outbox.flush();
    expect(outbox.refused).toHaveLength(0);
    expect(outbox.pending).toHaveLength(0);
  });
});
