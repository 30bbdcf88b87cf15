import { DEFAULT_DEV_BASE } from './config';
import { isInsideHost } from './host';

export interface ApiClientConfig {
  baseUrl: string;
  token?: string;
  businessId?: number | null;
  locationId?: number | null;
  /** How long a request may wait for its answer before it counts as unanswered. */
  timeoutMs?: number;
}

/** Every request gives up after this long unless the configuration says otherwise. */
export const DEFAULT_TIMEOUT_MS = 15_000;

/** The failure text of a request that got no answer in time. */
export const TIMEOUT_MESSAGE = 'The server did not answer in time';

export interface ApiResult<T = unknown> {
  /** True only for a 2xx response whose body parsed as JSON. */
  success: boolean;
  /** The body's `data` member when present and not null, else the whole body. */
  data?: T;
  /** What went wrong; present on failure. */
  message?: string;
  /** HTTP status of the answer; 0 when no answer arrived (network failure). */
  status: number;
  /** True when no answer arrived within the request's time-out. */
  timedOut?: boolean;
}

class RequestTimeout extends Error {}

export interface RequestOptions {
  /** Extra headers merged over the standard ones (for example `Idempotency-Key`). */
  headers?: Record<string, string>;
  /** This request's own time-out. */
  timeoutMs?: number;
  /**
   * "blob": a successful answer's body is the data as a Blob (a picture), not JSON. Failures
   * are still read as the JSON envelope.
   */
  responseType?: 'json' | 'blob';
}

/** A body sent as it is (a file's bytes) rather than as JSON. */
function isRawBody(body: unknown): body is Blob | ArrayBuffer | Uint8Array {
  return (
    (typeof Blob !== 'undefined' && body instanceof Blob) ||
    body instanceof ArrayBuffer ||
    body instanceof Uint8Array
  );
}

type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

export interface ApiTransport {
  /** Whether the host's HTTP bridge should be tried first. */
  insideHost: () => boolean;
  hostFetch: FetchLike;
  fetch: FetchLike;
}

const defaultTransport: ApiTransport = {
  insideHost: isInsideHost,
  // Loaded on first use: only the desktop host needs the bridge adapter, and keeping it out of
  // the login screen's script keeps start-up small.
  hostFetch: async (input, init) => (await import('../bridge/host-fetch')).hostFetch(input, init),
  fetch: (input, init) => globalThis.fetch(input, init),
};

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return '';
}

function isConnectionFailure(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  return /failed to fetch|load failed|networkerror/i.test(errorText(error));
}

/**
 * The one JSON client of the back end. Every operation completes with an `ApiResult` and
 * never rejects; the configuration is read anew for every request.
 */
export class ApiClient {
  private config: ApiClientConfig = { baseUrl: DEFAULT_DEV_BASE };
  private readonly unauthorized = new Set<(path: string) => void>();
  private readonly forbidden = new Set<(message: string, path: string) => void>();

  constructor(private readonly transport: ApiTransport = defaultTransport) {}

  /**
   * Calls `listener` whenever a request made with a token is answered 401 (the session has
   * expired or was revoked); sign-in requests themselves never call it.
   */
  onUnauthorized(listener: (path: string) => void): () => void {
    this.unauthorized.add(listener);
    return () => this.unauthorized.delete(listener);
  }

  /** Calls `listener` with the text of every 403 answer (a refused role, a locked terminal). */
  onForbidden(listener: (message: string, path: string) => void): () => void {
    this.forbidden.add(listener);
    return () => this.forbidden.delete(listener);
  }

  setConfig(partial: Partial<ApiClientConfig>): void {
    this.config = { ...this.config, ...partial };
  }

  getConfig(): Readonly<ApiClientConfig> {
    return { ...this.config };
  }

  getHeaders(): Record<string, string> {
    const headers: Record<string, string> = {
      'Content-Type': 'application/json',
      Accept: 'application/json',
    };
    const { token, businessId, locationId } = this.config;
    if (token) headers['Authorization'] = `Bearer ${token}`;
    if (businessId !== undefined && businessId !== null) {
      headers['X-Business-ID'] = String(businessId);
    }
    if (locationId !== undefined && locationId !== null) {
      headers['X-Location-ID'] = String(locationId);
    }
    return headers;
  }

  formatUrl(path: string): string {
    const base = this.config.baseUrl.replace(/\/+$/, '');
    return base + (path.startsWith('/') ? path : `/${path}`);
  }

  get<T = unknown>(path: string, options?: RequestOptions): Promise<ApiResult<T>> {
    return this.request<T>('GET', path, undefined, options);
  }

  post<T = unknown>(path: string, body?: unknown, options?: RequestOptions): Promise<ApiResult<T>> {
    return this.request<T>('POST', path, body, options);
  }

  put<T = unknown>(path: string, body?: unknown, options?: RequestOptions): Promise<ApiResult<T>> {
    return this.request<T>('PUT', path, body, options);
  }

  delete<T = unknown>(path: string, options?: RequestOptions): Promise<ApiResult<T>> {
    return this.request<T>('DELETE', path, undefined, options);
  }

  private async request<T>(
    method: string,
    path: string,
    body: unknown,
    options?: RequestOptions,
  ): Promise<ApiResult<T>> {
    const url = this.formatUrl(path);
    let status = 0;
    const headers = { ...this.getHeaders(), ...options?.headers };
    const timeoutMs = options?.timeoutMs ?? this.config.timeoutMs ?? DEFAULT_TIMEOUT_MS;
    const abort = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        abort.abort();
        reject(new RequestTimeout());
      }, timeoutMs);
    });
    try {
      const init: RequestInit = { method, headers, signal: abort.signal };
      // Falsy bodies (absent, null, false, 0, "") send no body at all; bytes go as they are,
      // under the Content-Type the caller names.
      if (isRawBody(body)) init.body = body as BodyInit;
      else if (body) init.body = JSON.stringify(body);

      const response = await Promise.race([this.send(url, init), timedOut]);
      status = response.status;
      if (status === 401 && headers.Authorization && !path.startsWith('/v2/auth/')) {
        for (const listener of this.unauthorized) listener(path);
      }
      if (options?.responseType === 'blob' && status >= 200 && status < 300) {
        const blob = await Promise.race([response.blob(), timedOut]);
        return { success: true, data: blob as T, status };
      }
      const text = await Promise.race([response.text(), timedOut]);
      const parsed: unknown = JSON.parse(text);
      const record =
        parsed !== null && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : null;

      if (response.status >= 200 && response.status < 300) {
        const data =
          record && record.data !== undefined && record.data !== null ? record.data : parsed;
        return { success: true, data: data as T, status };
      }
      const message =
        record && typeof record.message === 'string' && record.message !== ''
          ? record.message
          : `HTTP ${response.status}`;
      if (status === 403) for (const listener of this.forbidden) listener(message, path);
      return { success: false, message, status };
    } catch (error) {
      if (error instanceof RequestTimeout) {
        return { success: false, status: 0, timedOut: true, message: TIMEOUT_MESSAGE };
      }
      if (status === 0 && isConnectionFailure(error)) {
        return {
          success: false,
          status,
          message:
            `Unable to connect to server API at ${url}. Please verify that your server is running ` +
            'and CORS headers (Access-Control-Allow-Origin) are enabled.',
        };
      }
      return { success: false, status, message: errorText(error) || 'Network request failed' };
    } finally {
      clearTimeout(timer);
      // The race's loser must not surface as an unhandled rejection.
      timedOut.catch(() => {});
    }
  }

  /** Bridge first inside the host; any bridge error falls back once to the web view's fetch. */
  private async send(url: string, init: RequestInit): Promise<Response> {
    if (this.transport.insideHost()) {
      try {
        return await this.transport.hostFetch(url, init);
      } catch {
        // The permission set normally refuses the bridge; the web view's fetch is final.
      }
    }
    return this.transport.fetch(url, init);
  }
}

export const apiClient = new ApiClient();

export const setConfig = (partial: Partial<ApiClientConfig>): void => apiClient.setConfig(partial);
export const getHeaders = (): Record<string, string> => apiClient.getHeaders();
export const formatUrl = (path: string): string => apiClient.formatUrl(path);
