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

const IPV4 = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;
const LOCAL_NAME = /^([a-z0-9]([a-z0-9-]*[a-z0-9])?\.)+local$/;
const IPV6 = /^\[[0-9a-f:.]+\]$/;

/**
 * Whether `authority` (host and optional port) names a server on the restaurant's own network:
 * an IP address or a `.local` name. Undefined when it does not look like one; false when it does
 * but the address or port is out of range.
 */
function lanServer(authority: string): boolean | undefined {
  const port = /^(.*?)(?::(\d*))?$/.exec(authority);
  if (!port) return undefined;
  const [, name = '', digits] = port;
  const ipv4 = IPV4.exec(name);
  if (!ipv4 && !LOCAL_NAME.test(name) && !IPV6.test(name)) return undefined;
  const octetsOk = !ipv4 || ipv4.slice(1).every((o) => Number(o) <= 255);
  const portOk = digits === undefined || (Number(digits) >= 1 && Number(digits) <= 65535);
  return octetsOk && portOk;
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
  const lan = lanServer(host.split('/')[0] ?? '');
  if (lan !== undefined) return { apiUrl: lan ? `https://${host}` : '', isDev: false };
  if (host.includes('.')) {
    return { apiUrl: `https://${host.startsWith('api.') ? host : `api.${host}`}`, isDev: false };
  }
  if (host === 'zelmora' || host === 'zelmra') {
    return { apiUrl: `https://api.${productionDomain}`, isDev: false };
  }
  return { apiUrl: `https://${host}-api.${productionDomain}`, isDev: false };
}
