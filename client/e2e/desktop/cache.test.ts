// The disk cache and secret commands called from the page through the real host's bridge.
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostSession, hostOrigin } from './webdriver';

let host: HostSession;

beforeAll(async () => {
  host = await HostSession.start();
  await host.navigate(`${hostOrigin}/`);
});

afterAll(async () => {
  await host?.close();
});

const dataDir = () => join(host.dataHome, 'com.quorvane.zelmora');
const cacheFile = () => join(dataDir(), 'zelmora_cache.json');

async function value(cmd: string, args?: unknown): Promise<unknown> {
  const outcome = await host.invoke(cmd, args);
  if (!outcome.ok) throw new Error(`${cmd} failed: ${String(outcome.error)}`);
  return outcome.value;
}

describe('cache commands', () => {
  it('stores, answers and removes values', async () => {
    const menu = Array.from({ length: 300 }, (_, i) => ({ id: i, name: `Dish ${i}` }));
    await value('plugin:cache|set', {
      key: 'menu_list',
      value: menu,
      options: { compressionMethod: 'lzma2' },
    });
    await value('plugin:cache|set', { key: 'orders', value: 1, options: {} });
    await value('plugin:cache|set', { key: 'orders_list', value: [1, 2], options: { ttl: 600 } });

    expect(await value('plugin:cache|get', { key: 'menu_list' })).toEqual(menu);
    expect(await value('plugin:cache|get', { key: 'never' })).toBeNull();
    expect(await value('plugin:cache|has', { key: 'orders_list' })).toEqual({ value: true });
    expect(await value('plugin:cache|has', { key: 'never' })).toEqual({ value: false });
    expect(await value('plugin:cache|stats')).toEqual({ totalSize: 3, activeSize: 3 });

    const file = JSON.parse(readFileSync(cacheFile(), 'utf8'));
    const packed = Buffer.from(file.menu_list.value, 'base64');
    expect(file.menu_list.is_compressed).toBe(true);
    expect([...packed.subarray(0, 8)]).toEqual([1, 2, 0xfd, 0x37, 0x7a, 0x58, 0x5a, 0]);
    expect(typeof file.orders_list.expires_at).toBe('number');

    await value('plugin:cache|remove', { key: 'orders' });
    expect(await value('plugin:cache|has', { key: 'orders_list' })).toEqual({ value: true });
    expect(await value('plugin:cache|stats')).toEqual({ totalSize: 2, activeSize: 2 });
    await value('plugin:cache|clear');
    expect(await value('plugin:cache|stats')).toEqual({ totalSize: 0, activeSize: 0 });
  });

  it('reads a damaged file as empty', async () => {
    writeFileSync(cacheFile(), 'not json at all');
    expect(await value('plugin:cache|stats')).toEqual({ totalSize: 0, activeSize: 0 });
    expect(await value('plugin:cache|get', { key: 'menu_list' })).toBeNull();
    await value('plugin:cache|set', { key: 'fresh', value: 'x', options: {} });
    expect(Object.keys(JSON.parse(readFileSync(cacheFile(), 'utf8')))).toEqual(['fresh']);
  });

  it('rejects bad arguments with the command text', async () => {
    expect(await host.invoke('plugin:cache|get', {})).toEqual({
      ok: false,
      error: 'command get missing required key key',
    });
  });
});

describe('secret commands', () => {
  it('keeps a secret in a file only the user can read', async () => {
    expect(await value('plugin:secrets|get', { key: 'zelmora_auth_token' })).toBeNull();
    await value('plugin:secrets|set', { key: 'zelmora_auth_token', value: 'tok' });
    expect(await value('plugin:secrets|get', { key: 'zelmora_auth_token' })).toBe('tok');
    expect(statSync(join(dataDir(), 'secrets.json')).mode & 0o777).toBe(0o600);
    await value('plugin:secrets|delete', { key: 'zelmora_auth_token' });
    expect(await value('plugin:secrets|get', { key: 'zelmora_auth_token' })).toBeNull();
  });
});
