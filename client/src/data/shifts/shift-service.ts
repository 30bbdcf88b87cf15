import { apiClient } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import { roundMoney } from '@/core/money';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import { listAnswer, type Raw } from '../normalize';
import { countTotal, normalizeShift, variance } from './shift-mapping';
import { sampleShifts } from './shift-samples';
import { forgetTerminalShift, rememberTerminalShift, terminalShiftId } from './terminal-shift';
import type {
  DrawerCount,
  MovementFields,
  OpenShiftFields,
  RegisterShift,
  WriteResult,
} from './shift-types';

export type * from './shift-types';
export { countTotal, emptyCount, variance } from './shift-mapping';
export { NOTE_DENOMINATIONS } from './shift-types';
export { terminalShiftId } from './terminal-shift';

const LIST_KEY = 'register_shifts_list';

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

const refused = <T>(error: string): WriteResult<T> => ({ ok: false, error });

/**
 * Cash register shifts of the outlet: open a shift on a register with its float, record cash
 * drops and pay-outs, close it with a count of the drawer. The expected cash, the variance and
 * the X and Z reports are the server's, computed from the payments and refunds taken at the
 * shift's register; the client only previews a count's total before it is sent. The shift this
 * terminal opens is remembered as the terminal's own until it is closed: its payments name it. Writes go straight to the server
 * (each POST with its own Idempotency-Key) and answer the stored shift or the server's refusal
 * text. A demo session sends nothing: its writes change the sample shifts in memory.
 */
export class ShiftService {
  private readonly held = new ScopedValue<RegisterShift[]>((demo) => (demo ? sampleShifts() : []));

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
  ) {}

  /** The outlet's shifts, open ones first (a short cache: figures move with every sale). */
  async getShifts(force = false): Promise<RegisterShift[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: LIST_KEY,
      ttlSeconds: 15,
      force,
      path: '/v2/shifts',
      fromCache: (cached) => anyList<RegisterShift>(cached),
      map: (data) => listAnswer(data, 'shifts')?.map(normalizeShift),
      fallback: () => this.held.get(),
      failure: 'Failed to fetch /v2/shifts, using what is held:',
    });
    this.held.set(outcome.value);
    // A shift of this terminal closed elsewhere no longer takes its payments.
    const mine = terminalShiftId();
    const closed = outcome.value.find((s) => s.id === mine && s.status !== 'open');
    if (closed) forgetTerminalShift(closed.id);
    return outcome.value;
  }

  /** One shift read fresh from the server (for a report to print); undefined when unknown. */
  async getShift(id: number): Promise<RegisterShift | undefined> {
    if (isDemoMode()) return this.held.get().find((s) => s.id === id);
    const result = await this.api.get(`/v2/shifts/${id}`);
    return result.success ? normalizeShift(result.data) : undefined;
  }

  private async post(path: string, body: Raw): Promise<WriteResult<RegisterShift>> {
    const result = await this.api.post(path, body, { headers: { 'Idempotency-Key': newKey() } });
    if (!result.success) return refused(result.message || `HTTP ${result.status}`);
    await this.cache.invalidate(LIST_KEY);
    return { ok: true, value: normalizeShift(result.data) };
  }

  private demoUpdate(id: number, change: (s: RegisterShift) => string | undefined) {
    const shift = this.held.get().find((s) => s.id === id);
    if (!shift) return refused<RegisterShift>(`Shift ${id} not found`);
    const problem = change(shift);
    return problem ? refused<RegisterShift>(problem) : { ok: true as const, value: shift };
  }

  async openShift(fields: OpenShiftFields): Promise<WriteResult<RegisterShift>> {
    const body = {
      register_name: fields.register_name.trim(),
      opening_float: fields.opening_float,
    };
    if (!isDemoMode()) {
      const opened = await this.post('/v2/shifts', body);
      if (opened.ok) rememberTerminalShift(opened.value.id);
      return opened;
    }
    const list = this.held.get();
    if (list.some((s) => s.status === 'open' && s.register_name === body.register_name)) {
      return refused(`${body.register_name} already has an open shift; close it first`);
    }
    const shift = normalizeShift({
      ...body,
      id: Date.now(),
      user_name: 'Demo Cashier',
      closing_cash: body.opening_float,
      expected_cash: body.opening_float,
      opened_at: new Date().toISOString(),
      status: 'open',
    });
    this.held.set([shift, ...list]);
    return { ok: true, value: shift };
  }

  async recordMovement(id: number, fields: MovementFields): Promise<WriteResult<RegisterShift>> {
    if (!isDemoMode()) return this.post(`/v2/shifts/${id}/movements`, { ...fields });
    return this.demoUpdate(id, (s) => {
      if (s.status !== 'open') return 'A closed shift cannot be changed';
      if (fields.amount <= 0) return 'amount: must be more than 0';
      if (fields.amount > s.expected_cash) return 'amount: more than the drawer should hold';
      const field = fields.kind === 'drop' ? 'drops' : 'payouts';
      s.report.cash[field] = roundMoney(s.report.cash[field] + fields.amount);
      s.expected_cash =
        s.closing_cash =
        s.report.cash.expected =
          roundMoney(s.expected_cash - fields.amount);
      s.movements.push({
        id: Date.now(),
        ...fields,
        staff_name: 'Demo Cashier',
        created_at: new Date().toISOString(),
      });
      return undefined;
    });
  }

  async closeShift(id: number, count: DrawerCount): Promise<WriteResult<RegisterShift>> {
    const counts: Raw = {};
    for (const [k, v] of Object.entries(count)) counts[k] = v;
    if (!isDemoMode()) {
      const closed = await this.post(`/v2/shifts/${id}/close`, { counts });
      if (closed.ok) forgetTerminalShift(id);
      return closed;
    }
    return this.demoUpdate(id, (s) => {
      if (s.status !== 'open') return `Shift ${id} is already closed; it cannot be closed twice`;
      const counted = countTotal(count);
      s.status = 'closed';
      s.counted_cash = s.closing_cash = counted;
      s.variance = variance(counted, s.expected_cash);
      s.closed_at = s.report.as_of = new Date().toISOString();
      s.closed_by = 'Demo Manager';
      s.count = { ...count };
      s.report.kind = 'Z';
      return undefined;
    });
  }
}

export const shiftService = new ShiftService();
