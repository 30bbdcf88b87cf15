// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEFAULT_DEV_BASE } from './config';
import { resolveServerAddress } from './server-address';

const D = 'example.test';

describe('resolveServerAddress', () => {
  it.each([
    ['', false, '', false],
    ['', true, DEFAULT_DEV_BASE, true],
    ['localhost', false, DEFAULT_DEV_BASE, true],
    ['localhost:8080', false, 'http://localhost:8080', true],
    ['127.0.0.1:9000', false, 'http://127.0.0.1:9000', true],
    ['127.0.0.1', false, DEFAULT_DEV_BASE, true],
    ['localhost/anything', false, DEFAULT_DEV_BASE, true],
    ['  Bistro  ', false, `https://bistro-api.${D}`, false],
    ['bistro', true, DEFAULT_DEV_BASE, true],
    ['zelmora', false, `https://api.${D}`, false],
    ['ZELMRA', false, `https://api.${D}`, false],
    ['mybistro.in', false, 'https://api.mybistro.in', false],
    ['api.mybistro.in', false, 'https://api.mybistro.in', false],
    ['https://mybistro.in/', false, 'https://api.mybistro.in', false],
    ['http://mybistro.in', false, 'https://api.mybistro.in', false],
    ['mybistro.in/v1//', false, 'https://api.mybistro.in/v1', false],
    // dev mode wins: a custom domain without scheme goes to the dev base, a scheme is kept
    ['mybistro.in', true, DEFAULT_DEV_BASE, true],
    ['HTTPS://Dev.Box:8443/API', true, 'https://dev.box:8443/api', true],
    ['https://', false, '', false],
    // a server on the restaurant's network is reached at its own address, never under "api."
    ['192.168.1.10:8787', false, 'https://192.168.1.10:8787', false],
    ['192.168.1.10', false, 'https://192.168.1.10', false],
    ['https://10.0.0.5:8443/', false, 'https://10.0.0.5:8443', false],
    ['Till-1.Local:8787', false, 'https://till-1.local:8787', false],
    ['kitchen.bistro.local', false, 'https://kitchen.bistro.local', false],
    ['[fe80::1]:8787', false, 'https://[fe80::1]:8787', false],
    ['192.168.1.300:8787', false, '', false],
    ['192.168.1.10:70000', false, '', false],
    ['till.local:', false, '', false],
    ['192.168.1.10:8787/till/', false, 'https://192.168.1.10:8787/till', false],
    ['local', false, `https://local-api.${D}`, false],
    ['mylocal.in', false, 'https://api.mylocal.in', false],
  ])('%j dev=%s → %s', (input, dev, apiUrl, isDev) => {
    expect(resolveServerAddress(input, dev, D)).toEqual({ apiUrl, isDev });
  });
});
