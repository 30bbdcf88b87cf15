import type { Outbox, OutboxOutcome } from '../outbox/outbox';
import { OutboxWriter } from '../outbox/outbox-writer';
import type { WriteResult } from './finance-types';

/**
 * The writes of one family of finance records (expenses, ledgers, bank accounts), made through
 * the outbox: each is stored with its idempotency key before it is sent and resent until the
 * server takes or refuses it. A record created while the server cannot take it is listed from
 * the local copy until then; a create the server refused is not listed (the outbox shows it
 * among the refused writes).
 */
export class FinanceWrites<T extends { id: number }> {
  private readonly writer: OutboxWriter<T>;
  /** Local ids of creates the server refused. */
  private readonly refusedIds = new Set<number>();

  constructor(
    outbox: Outbox,
    private readonly family: string,
    /** Called whenever the server takes a create, also one sent after the call returned. */
    onAccepted: (record: T) => void,
  ) {
    this.writer = new OutboxWriter<T>(outbox, family, {
      accepted: (record, localId) => {
        this.refusedIds.delete(localId);
        onAccepted(record);
      },
      refused: (record) => this.refusedIds.add(record.id),
    });
  }

  /** A new local id for a record not yet taken by the server. */
  localId(): number {
    return this.writer.localId();
  }

  /** `list` with the records created here and not yet taken by the server in front of it. */
  async withQueued(list: T[]): Promise<T[]> {
    await this.writer.restored;
    return this.writer.withUnsynced(list, 'front').filter((r) => !this.refusedIds.has(r.id));
  }

  /**
   * Sends the create of `local` (a record with a local id). The server's record when it took
   * the write now, the local record when the write waits in the outbox, or the server's
   * refusal text.
   */
  async create(
    path: string,
    body: Record<string, unknown>,
    local: T,
    label: string,
    map: (data: unknown) => T,
  ): Promise<WriteResult<T>> {
    const outcome = await this.writer.write({
      kind: `create_${this.family}`,
      method: 'POST',
      path,
      body,
      id: local.id,
      record: local,
      creates: true,
      label,
    });
    if (outcome.state === 'refused') return refusal(outcome);
    return { ok: true, value: outcome.state === 'queued' ? local : map(outcome.data) };
  }

  /**
   * Sends the removal of the record with the id in `list` (a local id of a record the server
   * has since taken too); the local record goes at once. The server's refusal as its text.
   */
  async remove(
    list: readonly T[],
    id: number,
    path: string,
    label: string,
  ): Promise<WriteResult<true>> {
    const record = this.writer.find(list, id);
    const outcome = await this.writer.write({
      kind: `delete_${this.family}`,
      method: 'DELETE',
      path,
      id: record?.id ?? id,
      label,
    });
    return outcome.state === 'refused' ? refusal(outcome) : { ok: true, value: true };
  }
}

function refusal(outcome: Extract<OutboxOutcome, { state: 'refused' }>): {
  ok: false;
  error: string;
} {
  return { ok: false, error: outcome.message || `HTTP ${outcome.status}` };
}
