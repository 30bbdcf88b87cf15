import type { ApiResult, RequestOptions } from '@/core/api-client';
import { CacheService } from '@/core/cache-service';
import type { DataApi } from './deps';

export interface FakeCall {
  method: string;
  path: string;
  body?: unknown;
  headers?: Record<string, string>;
}

type Answer = ApiResult | ((call: FakeCall) => ApiResult);

export const ok = (data: unknown, status = 200): ApiResult => ({ success: true, data, status });
export const fail = (status: number, message = `HTTP ${status}`): ApiResult => ({
  success: false,
  status,
  message,
});
export const offline: ApiResult = { success: false, status: 0, message: 'Unable to connect' };

/**
 * A stand-in for the API client: answers are registered per "METHOD path"; anything not
 * registered gets the `otherwise` answer, by default that of an unreachable server. Every
 * call is recorded.
 */
export class FakeApi implements DataApi {
  calls: FakeCall[] = [];
  private readonly answers = new Map<string, Answer>();
  private fallback: Answer = offline;

  on(method: string, path: string, answer: Answer): this {
    this.answers.set(`${method} ${path}`, answer);
    return this;
  }

  otherwise(answer: Answer): this {
    this.fallback = answer;
    return this;
  }

  callsTo(method: string, path?: string): FakeCall[] {
    return this.calls.filter((c) => c.method === method && (path === undefined || c.path === path));
  }

  private answer(call: FakeCall): Promise<ApiResult> {
    this.calls.push(call);
    const answer = this.answers.get(`${call.method} ${call.path}`) ?? this.fallback;
    return Promise.resolve(typeof answer === 'function' ? answer(call) : answer);
  }

  get = <T>(path: string, options?: RequestOptions) =>
    this.answer({ method: 'GET', path, headers: options?.headers }) as Promise<ApiResult<T>>;
  post = <T>(path: string, body?: unknown, options?: RequestOptions) =>
    this.answer({ method: 'POST', path, body, headers: options?.headers }) as Promise<ApiResult<T>>;
  put = <T>(path: string, body?: unknown, options?: RequestOptions) =>
    this.answer({ method: 'PUT', path, body, headers: options?.headers }) as Promise<ApiResult<T>>;
  delete = <T>(path: string, options?: RequestOptions) =>
    this.answer({ method: 'DELETE', path, headers: options?.headers }) as Promise<ApiResult<T>>;
}

/** A cache with memory only, so tests do not share state through local storage. */
export function memoryCache(): CacheService {
  return new CacheService({ isHostAvailable: false, storage: () => null });
}

/**
 * A back end that can be switched off: while up it accepts every write (and answers no read), issues ids from
 * `nextId` to creates (POST) and answers a repeated `Idempotency-Key` with its first answer
 * without doing the write again. `accepted` lists the writes done, in order.
 */
export class FakeBackEnd {
  up = false;
  /** How many of the next writes are done but answered as if the connection had dropped. */
  loseAnswers = 0;
  readonly seen = new Map<string, unknown>();
  readonly accepted: FakeCall[] = [];
  readonly api = new FakeApi();

  constructor(
    public nextId = 501,
    answer: (call: FakeCall, server: FakeBackEnd) => unknown = (call) =>
      call.method === 'POST' ? { id: this.nextId++ } : {},
  ) {
    this.api.otherwise((call) => {
      if (!this.up) return offline;
      // It keeps no lists: a read gets an error, so services show what they hold.
      if (call.method === 'GET') return fail(503);
      const key = call.headers?.['Idempotency-Key'] ?? '';
      if (this.seen.has(key)) return ok(this.seen.get(key));
      this.accepted.push(call);
      const data = answer(call, this);
      this.seen.set(key, data);
      if (this.loseAnswers > 0) {
        this.loseAnswers--;
        return offline;
      }
      return ok(data, call.method === 'POST' ? 201 : 200);
    });
  }

  /** "METHOD path" of every write done. */
  writes(): string[] {
    return this.accepted.map((c) => `${c.method} ${c.path}`);
  }
}
