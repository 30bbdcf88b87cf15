/**
 * Build settings of the client. The production API domain can be changed per build with
 * VITE_ZELMORA_API_DOMAIN; tenants live at "<name>-api.<domain>", the main API at "api.<domain>".
 */
export const PRODUCTION_DOMAIN: string =
  (import.meta.env.VITE_ZELMORA_API_DOMAIN as string | undefined) || 'zelmora.app';

/** Base address used for local development servers when no explicit address is typed. */
export const DEFAULT_DEV_BASE = 'http://localhost/zelmra-api';

/**
 * The release feed the host checks for updates; set per build with VITE_ZELMORA_UPDATE_FEED
 * (the Makefile passes the same address to the host's build).
 */
export const UPDATE_FEED_URL: string =
  (import.meta.env.VITE_ZELMORA_UPDATE_FEED as string | undefined) ||
  'https://zelmora.app/releases/latest.json';

/** The product site that publishes the releases: the feed's origin. */
export const PRODUCT_SITE: string = new URL(UPDATE_FEED_URL).origin;
