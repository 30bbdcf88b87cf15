// Injected by the host into the page world of its top frame at document start: defines
// window.__ZELMORA_HOST__. The page and the relay (relay.ts, in the isolated world) share the DOM
// but no script objects; they exchange JSON texts through events on the document, since only
// primitive values cross between script worlds safely. A classic script: no import or export.
(() => {
  interface Reply {
    id?: number;
    ok?: boolean;
    value?: unknown;
    bytes?: string;
    error?: unknown;
    channel?: number;
    payload?: unknown;
  }
  interface Pending {
    resolve: (value: unknown) => void;
    reject: (reason: unknown) => void;
  }
  type HostWindow = { __ZELMORA_HOST__?: import('../invoke').HostBridge };

  if ((window as HostWindow).__ZELMORA_HOST__) return;
  const CALL = 'zelmora-host-call';
  const REPLY = 'zelmora-host-reply';
  const pending = new Map<number, Pending>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextCall = 1;
  let nextChannel = 1;
  const toBytes = (v: unknown): number[] | null => {
    if (v instanceof ArrayBuffer) return Array.from(new Uint8Array(v));
    if (ArrayBuffer.isView(v))
      return Array.from(new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
    return null;
  };
  const replacer = (_key: string, v: unknown): unknown => {
    if (v instanceof Map) return Object.fromEntries(v);
    const bytes = toBytes(v);
    return bytes === null ? v : bytes;
  };
  const fromBase64 = (text: string): ArrayBuffer => {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out.buffer;
  };
  document.addEventListener(REPLY, (event) => {
    let m: Reply | null;
    try {
      m = JSON.parse((event as CustomEvent).detail);
    } catch {
      return;
    }
    if (m === null || typeof m !== 'object') return;
    if (m.channel !== undefined) {
      const handler = channels.get(m.channel);
      if (handler) handler(m.payload);
      return;
    }
    const call = pending.get(m.id as number);
    if (!call) return;
    pending.delete(m.id as number);
    if (m.ok)
      call.resolve(
        m.bytes !== undefined ? fromBase64(m.bytes) : m.value === undefined ? null : m.value,
      );
    else call.reject(m.error);
  });
  const host: import('../invoke').HostBridge = Object.freeze({
    invoke(cmd: string, args: unknown = {}, options?: unknown) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args) || Array.isArray(args);
        let text: string;
        try {
          text = JSON.stringify(
            { id, cmd: String(cmd), args: args ?? {}, raw, options: options ?? null },
            replacer,
          );
        } catch (error) {
          reject(String(error));
          return;
        }
        pending.set(id, { resolve, reject });
        document.dispatchEvent(new CustomEvent(CALL, { detail: text }));
      });
    },
    registerChannel(handler: (message: unknown) => void) {
      const id = nextChannel++;
      channels.set(id, handler);
      return id;
    },
    unregisterChannel(id: number) {
      channels.delete(id);
    },
  });
  Object.defineProperty(window, '__ZELMORA_HOST__', {
    value: host,
    writable: false,
    configurable: false,
  });
})();
