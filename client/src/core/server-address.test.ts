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
  ])('%j dev=%s → %s', (input, dev, apiUrl, isDev) => {
    expect(resolveServerAddress(input, dev, D)).toEqual({ apiUrl, isDev });
  });
});
