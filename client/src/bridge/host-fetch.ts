// fetch() through the host's HTTP bridge: the request is sent by the native side and the body
// comes back in chunks. Rejects with the host's text when the bridge refuses the request.
import { invokeCommand } from './invoke';

export interface HostFetchInit extends RequestInit {
  /** How many redirects to follow; 0 follows none. */
  maxRedirections?: number;
  /** Connection time-out in milliseconds. */
  connectTimeout?: number;
  proxy?: unknown;
  danger?: unknown;
}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const CANCELLED = 'Request cancelled';
const NULL_BODY_STATUSES = [101, 103, 204, 205, 304];

function ignore(): void {}

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer))
    return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  return Uint8Array.from(answer as number[]);
}

/** Gives response the final url and the answered headers, also on every clone. */
function decorate(response: Response, url: string, pairs: [string, string][]): Response {
  const clone = response.clone.bind(response);
  Object.defineProperty(response, 'url', { value: url, enumerable: true });
  Object.defineProperty(response, 'headers', { value: new Headers(pairs), enumerable: true });
  Object.defineProperty(response, 'clone', { value: () => decorate(clone(), url, pairs) });
  return response;
}

function bodyStream(
  rid: number,
  signal: AbortSignal | null | undefined,
): ReadableStream<Uint8Array> {
  let ended = false;
  const cancelBody = () => {
    if (ended) return;
    ended = true;
    invokeCommand('plugin:http|fetch_cancel_body', { rid }).catch(ignore);
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      signal?.addEventListener(
        'abort',
        () => {
          if (ended) return;
          controller.error(new Error(CANCELLED));
          cancelBody();
        },
        { once: true },
      );
    },
    async pull(controller) {
      let chunk: Uint8Array;
      try {
        chunk = toBytes(await invokeCommand('plugin:http|fetch_read_body', { rid }));
      } catch (error) {
        controller.error(error);
        cancelBody();
        return;
      }
      if (ended) return; // aborted while the read was out
      if (chunk.length === 0 || chunk[chunk.length - 1] === 1) {
        ended = true; // the host dropped the body id with its last chunk
        controller.close();
        return;
      }
      controller.enqueue(chunk.slice(0, chunk.length - 1));
    },
    cancel() {
      cancelBody();
    },
  });
}

export async function hostFetch(
  input: string | URL | Request,
  init: HostFetchInit = {},
): Promise<Response> {
  const signal = init.signal;
  if (signal?.aborted) throw new Error(CANCELLED);

  const { maxRedirections, connectTimeout, proxy, danger, ...requestInit } = init;
  const headers =
    requestInit.headers instanceof Headers ? requestInit.headers : new Headers(requestInit.headers);
  const request = new Request(input, requestInit);
  const bytes = new Uint8Array(await request.arrayBuffer());
  const data = bytes.length > 0 ? Array.from(bytes) : null;
  request.headers.forEach((value, name) => {
    if (!headers.has(name)) headers.set(name, value);
  });
  const pairs: [string, string][] = [];
  headers.forEach((value, name) => pairs.push([name, String(value)]));

  if (signal?.aborted) throw new Error(CANCELLED);
  const clientConfig = {
    method: request.method,
    url: request.url,
    headers: pairs,
    data,
    maxRedirections,
    connectTimeout,
    proxy,
    danger,
  };
  const rid = await invokeCommand<number>('plugin:http|fetch', { clientConfig });
  const cancelRequest = () => {
    invokeCommand('plugin:http|fetch_cancel', { rid }).catch(ignore);
  };
  if (signal?.aborted) {
    cancelRequest();
    throw new Error(CANCELLED);
  }
  signal?.addEventListener('abort', cancelRequest, { once: true });

  let answer: SendAnswer;
  try {
    answer = await invokeCommand<SendAnswer>('plugin:http|fetch_send', { rid });
  } catch (error) {
    if (signal?.aborted) throw new Error(CANCELLED);
    throw error;
  } finally {
    signal?.removeEventListener('abort', cancelRequest);
  }

  const body = NULL_BODY_STATUSES.includes(answer.status) ? null : bodyStream(answer.rid, signal);
  const response = new Response(body, { status: answer.status, statusText: answer.statusText });
  return decorate(response, answer.url, answer.headers);
}
