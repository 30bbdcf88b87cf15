import { describe, expect, it, vi } from 'vitest';
import { ApiClient } from './api-client';
import type { ApiTransport } from './api-client';

function reply(status: number, body: string): Response {
  return new Response(body === '' ? null : body, { status });
}

function client(overrides: Partial<ApiTransport> = {}) {
  const transport: ApiTransport = {
    insideHost: () => false,
    hostFetch: vi.fn(() => Promise.reject('Command plugin:http|fetch not allowed by ACL')),
    fetch: vi.fn(async () => reply(200, '{"data":[]}')),
    ...overrides,
  };
  const api = new ApiClient(transport);
  api.setConfig({ baseUrl: 'http://h/x///' });
  return { api, transport };
}

describe('ApiClient', () => {
  it('joins base and path with exactly one slash', () => {
    const { api } = client();
    expect(api.formatUrl('v2/orders')).toBe('http://h/x/v2/orders');
    expect(api.formatUrl('/v2/orders')).toBe('http://h/x/v2/orders');
    api.setConfig({ baseUrl: '' });
    expect(api.formatUrl('v2/orders')).toBe('/v2/orders');
  });

  it('builds headers from the current configuration', () => {
    const { api } = client();
    expect(api.getHeaders()).toEqual({
      'Content-Type': 'application/json',
      Accept: 'application/json',
    });
    api.setConfig({ token: 'abc', businessId: 4, locationId: 0 });
    expect(api.getHeaders()).toMatchObject({
      Authorization: 'Bearer abc',
      'X-Business-ID': '4',
      'X-Location-ID': '0',
    });
    api.setConfig({ token: undefined, locationId: null });
    const headers = api.getHeaders();
    expect(headers.Authorization).toBeUndefined();
    expect(headers['X-Location-ID']).toBeUndefined();
    api.setConfig({ token: '' });
    expect(api.getHeaders().Authorization).toBeUndefined();
  });

  it.each([
    [
      '2xx with null data gives the whole body',
      200,
      '{"data":null,"ok":1}',
      { success: true, data: { data: null, ok: 1 } },
    ],
    ['2xx with empty list data', 201, '{"data":[]}', { success: true, data: [] }],
    ['2xx without data member', 200, '{"id":5}', { success: true, data: { id: 5 } }],
    ['500 with a message', 500, '{"message":"Boom"}', { success: false, message: 'Boom' }],
    ['404 without a message', 404, '{}', { success: false, message: 'HTTP 404' }],
    ['401 with an empty message', 401, '{"message":""}', { success: false, message: 'HTTP 401' }],
  ])('reads the envelope: %s', async (_name, status, body, expected) => {
    const { api } = client({ fetch: async () => reply(status, body) });
    expect(await api.get('/v2/x')).toEqual({ ...expected, status });
  });

  it.each([
    ['502 HTML page', 502, '<html>Bad gateway</html>'],
    ['2xx empty body', 200, ''],
  ])('reports the parser error for a non-JSON body: %s', async (_n, status, body) => {
    const { api } = client({ fetch: async () => reply(status, body) });
    const result = await api.get('/v2/x');
    expect(result.success).toBe(false);
    expect(result.status).toBe(status);
    expect(result.message).not.toMatch(/^HTTP /);
    expect(result.message).toMatch(/JSON/i);
  });

  it('turns a failed connection into the connection message with status 0', async () => {
    const { api } = client({
      fetch: () => Promise.reject(new TypeError('Failed to fetch')),
    });
    expect(await api.get('/v2/orders')).toEqual({
      success: false,
      status: 0,
      message:
        'Unable to connect to server API at http://h/x/v2/orders. Please verify that your server is running and CORS headers (Access-Control-Allow-Origin) are enabled.',
    });
    const other = client({ fetch: () => Promise.reject({}) });
    expect((await other.api.delete('/v2/x')).message).toBe('Network request failed');
  });

  it('sends no body for falsy bodies but keeps Content-Type, and merges extra headers', async () => {
    const fetch = vi.fn(async () => reply(200, '{}'));
    const { api } = client({ fetch });
    await api.post('/v2/a', '', { headers: { 'Idempotency-Key': 'k1' } });
    await api.put('/v2/b', { n: 1 });
    const [[, first], [, second]] = fetch.mock.calls as unknown as [string, RequestInit][];
    expect(first.body).toBeUndefined();
    expect(first.method).toBe('POST');
    expect(first.headers).toMatchObject({
      'Content-Type': 'application/json',
      'Idempotency-Key': 'k1',
    });
    expect(second).toMatchObject({ method: 'PUT', body: '{"n":1}' });
  });

  it('inside the host tries the bridge first and falls back to fetch only on bridge errors', async () => {
    const refused = client({ insideHost: () => true });
    expect((await refused.api.get('/v2/x')).success).toBe(true);
    expect(refused.transport.hostFetch).toHaveBeenCalledTimes(1);
    expect(refused.transport.fetch).toHaveBeenCalledTimes(1);

    const bridged = client({
      insideHost: () => true,
      hostFetch: vi.fn(async () => reply(404, '{}')),
    });
    expect(await bridged.api.get('/v2/x')).toEqual({
      success: false,
      message: 'HTTP 404',
      status: 404,
    });
    expect(bridged.transport.fetch).not.toHaveBeenCalled();
  });

  it('gives up on a request that gets no answer in time, inside the host as well', async () => {
    const never = () => new Promise<Response>(() => {});
    for (const transport of [
      { fetch: vi.fn(never) },
      { insideHost: () => true, hostFetch: vi.fn(never) },
    ]) {
      const { api } = client(transport);
      api.setConfig({ timeoutMs: 20 });
      expect(await api.post('/v2/orders', { a: 1 })).toEqual({
        success: false,
        status: 0,
        timedOut: true,
        message: 'The server did not answer in time',
      });
    }
  });

  it('tells its listeners of a 401 to a request made with a token, never of a failed sign-in', async () => {
    const { api } = client({ fetch: vi.fn(async () => reply(401, '{"message":"expired"}')) });
    const heard = vi.fn();
    api.onUnauthorized(heard);
    await api.get('/v2/orders');
    api.setConfig({ token: 'tok' });
    await api.post('/v2/auth/login', {});
    expect(heard).not.toHaveBeenCalled();
    expect(await api.get('/v2/orders')).toMatchObject({ success: false, status: 401 });
    expect(heard).toHaveBeenCalledWith('/v2/orders');
  });

  it('sends bytes as they are and reads a picture answer as a blob', async () => {
    const fetch = vi.fn(async (_url: string, init: RequestInit) =>
      init.method === 'GET'
        ? new Response('PNGBYTES', { status: 200 })
        : reply(200, '{"data":{"id":1}}'),
    );
    const { api } = client({ fetch });
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
    const put = await api.put('/v2/menu/items/1/image', bytes, {
      headers: { 'Content-Type': 'image/png' },
    });
    expect(put).toMatchObject({ success: true, data: { id: 1 } });
    const sent = fetch.mock.calls[0][1];
    expect(sent.body).toBe(bytes);
    expect((sent.headers as Record<string, string>)['Content-Type']).toBe('image/png');
    const got = await api.get<Blob>('/v2/menu/items/1/image', { responseType: 'blob' });
    expect(await (got.data as Blob).text()).toBe('PNGBYTES');
    fetch.mockImplementationOnce(async () =>
      reply(404, '{"message":"Menu item 1 has no picture"}'),
    );
    expect(await api.get('/v2/menu/items/1/image', { responseType: 'blob' })).toMatchObject({
      success: false,
      message: 'Menu item 1 has no picture',
    });
  });
});
