/**
 * Build settings of the client. The production API domain can be changed per build with
 * VITE_ZELMORA_API_DOMAIN; tenants live at "<name>-api.<domain>", the main API at "api.<domain>".
 */
export const PRODUCTION_DOMAIN: string =
  (import.meta.env.VITE_ZELMORA_API_DOMAIN as string | undefined) || 'zelmora.app';

/** Base address used for local development servers when no explicit address is typed. */
export const DEFAULT_DEV_BASE = 'http://localhost/zelmra-api';
