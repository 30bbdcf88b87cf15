// The page's holder of one object the host keeps for it under a resource id.
import { invokeCommand } from './invoke';

export class HostResource {
  readonly #rid: number;

  constructor(rid: number) {
    this.#rid = rid;
  }

  get rid(): number {
    return this.#rid;
  }

  /** Drops the host's object; the id is invalid afterwards. */
  async close(): Promise<void> {
    await invokeCommand('plugin:resources|close', { rid: this.#rid });
  }
}
