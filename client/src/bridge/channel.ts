// A one-way message stream from the host to the page. The host numbers its messages 0, 1, 2, …
// and ends with a marker carrying the index after the last message; messages may arrive out of
// order, and onmessage still sees each exactly once, in order.
import { hostBridge } from './invoke';

type Handler = (raw: unknown) => void;

// Used when the page runs without a host: ids stay unique, no message ever arrives.
let nextLocalId = 1;
function register(handler: Handler): number {
  const host = hostBridge();
  return host ? host.registerChannel(handler) : nextLocalId++;
}
function unregister(id: number): void {
  hostBridge()?.unregisterChannel(id);
}

interface Delivery {
  index: number;
  message?: unknown;
  end?: unknown;
}

function isDelivery(raw: unknown): raw is Delivery {
  return (
    typeof raw === 'object' &&
    raw !== null &&
    Number.isInteger((raw as Delivery).index) &&
    (raw as Delivery).index >= 0
  );
}

export class StreamChannel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #nextIndex = 0;
  #early = new Map<number, T>();
  #endIndex: number | undefined;
  #finished = false;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    this.id = register((raw) => this.#deliver(raw));
  }

  /** The form the host reads in command arguments. */
  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }

  #deliver(raw: unknown): void {
    if (this.#finished || !isDelivery(raw)) return;
    if ('end' in raw) {
      if (raw.index === this.#nextIndex) this.#finish();
      else this.#endIndex = raw.index;
      return;
    }
    if (raw.index !== this.#nextIndex) {
      // A stale or repeated index is ignored so that no message is seen twice.
      if (raw.index > this.#nextIndex) this.#early.set(raw.index, raw.message as T);
      return;
    }
    this.onmessage(raw.message as T);
    this.#nextIndex++;
    while (this.#early.has(this.#nextIndex)) {
      const message = this.#early.get(this.#nextIndex) as T;
      this.#early.delete(this.#nextIndex);
      this.onmessage(message);
      this.#nextIndex++;
    }
    if (this.#nextIndex === this.#endIndex) this.#finish();
  }

  #finish(): void {
    this.#finished = true;
    unregister(this.id);
  }
}
