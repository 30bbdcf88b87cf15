import { DEFAULT_DEV_BASE, PRODUCTION_DOMAIN } from './config';

export interface ServerAddress {
  /** API base address without trailing slash; empty when the input names no workspace. */
  apiUrl: string;
  /** True when the address is a local development server. */
  isDev: boolean;
}

function isLocalInput(text: string): boolean {
  return (
    text === 'localhost' ||
    text.startsWith('localhost:') ||
    text.includes('localhost/') ||
    text.startsWith('127.0.0.1')
  );
}

function devAddress(text: string): string {
  if (text.startsWith('http://') || text.startsWith('https://')) return text;
  if (text.startsWith('localhost:') || text.startsWith('127.0.0.1:')) return `http://${text}`;
  return DEFAULT_DEV_BASE;
}

/**
 * Turns the workspace text of the login screen into the API base address. Pure: the same
 * input and flag always give the same address.
 */
export function resolveServerAddress(
  input: string | null | undefined,
  devMode: boolean,
  productionDomain: string = PRODUCTION_DOMAIN,
): ServerAddress {
  const text = (input ?? '').trim().toLowerCase();
  if (devMode || isLocalInput(text)) return { apiUrl: devAddress(text), isDev: true };
  if (text === '') return { apiUrl: '', isDev: false };

  const host = text.replace(/^https?:\/\//, '').replace(/\/+$/, '');
  // A bare scheme names no workspace: treat it as unset rather than invent a host.
  if (host === '') return { apiUrl: '', isDev: false };
  if (host.includes('.')) {
    return { apiUrl: `https://${host.startsWith('api.') ? host : `api.${host}`}`, isDev: false };
  }
  if (host === 'zelmora' || host === 'zelmra') {
    return { apiUrl: `https://api.${productionDomain}`, isDev: false };
  }
  return { apiUrl: `https://${host}-api.${productionDomain}`, isDev: false };
}
