import { apiClient, type ApiResult } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import { ROLE_LABELS } from '@/core/permissions';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '@/data/deps';
import { isRecord, listAnswer, toNumber, type Raw } from '@/data/normalize';
import { documentStatus, filterAudit, indiaToday } from './admin-checks';
import {
  sampleAudit,
  sampleDocuments,
  sampleHours,
  sampleOutlets,
  samplePrinters,
  sampleStaff,
  WEEKDAYS,
} from './admin-samples';
import type {
  AuditEntry,
  AuditFilter,
  ComplianceDocument,
  DayHours,
  DocumentInput,
  Outlet,
  OutletInput,
  Printer,
  PrinterInput,
  SaveResult,
  StaffInput,
  StaffMember,
} from './admin-types';

const text = (v: unknown, fallback = '') =>
  typeof v === 'string' ? v : typeof v === 'number' ? String(v) : fallback;
const ids = (v: unknown) => (Array.isArray(v) ? v.map(toNumber).filter((n) => n > 0) : []);

export function toStaff(raw: unknown): StaffMember {
  const r: Raw = isRecord(raw) ? raw : {};
  const role = text(r.role);
  return {
    id: toNumber(r.id),
    name: text(r.name),
    phone: text(r.phone),
    email: text(r.email),
    role,
    role_label: text(r.role_label) || ROLE_LABELS[role] || role,
    outlet_ids: ids(r.outlet_ids),
    active: r.active !== false,
    has_pin: r.has_pin === true,
    ...(typeof r.created_at === 'string' ? { created_at: r.created_at } : {}),
  };
}

export function toOutlet(raw: unknown): Outlet {
  const r: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(r.id),
    code: text(r.code),
    name: text(r.name),
    address_line1: text(r.address_line1),
    city: text(r.city),
    state: text(r.state),
    state_code: text(r.state_code),
    postal_code: text(r.postal_code),
    phone: text(r.phone),
    gstin: text(r.gstin),
    fssai_number: text(r.fssai_number),
    timezone: text(r.timezone) || 'Asia/Kolkata',
    day_cutoff_hour: toNumber(r.day_cutoff_hour),
    status: text(r.status) || 'active',
  };
}

export function toPrinter(raw: unknown): Printer {
  const r: Raw = isRecord(raw) ? raw : {};
  const connection = r.connection === 'usb' || r.connection === 'queue' ? r.connection : 'network';
  const prints = Array.isArray(r.prints)
    ? r.prints.filter(
        (p): p is Printer['prints'][number] => p === 'bill' || p === 'kot' || p === 'report',
      )
    : [];
  const printer: Printer = {
    id: toNumber(r.id),
    name: text(r.name),
    connection,
    address: text(r.address),
    port: toNumber(r.port) || 9100,
    device: text(r.device),
    queue: text(r.queue),
    paper_mm: toNumber(r.paper_mm) === 58 ? 58 : 80,
    prints,
    stations: Array.isArray(r.stations) ? r.stations.map((s) => text(s)).filter(Boolean) : [],
    backup_printer_id: toNumber(r.backup_printer_id) || null,
  };
  if (r.status === 'Online' || r.status === 'Offline') printer.status = r.status;
  return printer;
}

export function toDocument(raw: unknown, today = indiaToday()): ComplianceDocument {
  const r: Raw = isRecord(raw) ? raw : {};
  const expiry = text(r.expiry_date);
  const derived = documentStatus(expiry, today);
  const status =
    r.status === 'valid' || r.status === 'expiring_soon' || r.status === 'expired'
      ? r.status
      : derived.status;
  return {
    id: toNumber(r.id),
    doc_type: text(r.doc_type),
    doc_number: text(r.doc_number),
    issue_date: text(r.issue_date),
    expiry_date: expiry,
    status,
    // The server's words, worked out on the outlet's own date; ours only when it gave none.
    status_text: text(r.status_text) || derived.status_text,
    days_left: r.days_left === undefined ? derived.days_left : toNumber(r.days_left),
  };
}

export function toAudit(raw: unknown): AuditEntry {
  const r: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(r.id),
    action: text(r.action),
    user: text(r.user),
    details: text(r.details),
    timestamp: text(r.timestamp),
    ...(typeof r.entity === 'string' ? { entity: r.entity } : {}),
    ...(r.entity_id !== undefined ? { entity_id: toNumber(r.entity_id) || null } : {}),
  };
}

function toHours(raw: unknown): DayHours[] | undefined {
  const days = isRecord(raw) && Array.isArray(raw.days) ? raw.days : undefined;
  if (!days) return undefined;
  const byDay = new Map(
    days.filter(isRecord).map((d) => [
      text(d.weekday),
      {
        weekday: text(d.weekday),
        closed: d.closed === true,
        slots: Array.isArray(d.slots)
          ? d.slots.filter(isRecord).map((s) => ({ open: text(s.open), close: text(s.close) }))
          : [],
      },
    ]),
  );
  return WEEKDAYS.map((w) => byDay.get(w) ?? { weekday: w, closed: true, slots: [] });
}

/** Each family of records this page keeps: its path, its mapping and the demo's samples. */
interface Family<T extends { id: number }> {
  key: string;
  path: string;
  map(raw: unknown): T;
  samples(): T[];
}

const STAFF: Family<StaffMember> = {
  key: 'admin_staff',
  path: '/v2/staff',
  map: toStaff,
  samples: sampleStaff,
};
const OUTLETS: Family<Outlet> = {
  key: 'admin_outlets',
  path: '/v2/outlets',
  map: toOutlet,
  samples: sampleOutlets,
};
const PRINTERS: Family<Printer> = {
  key: 'admin_printers',
  path: '/v2/printers',
  map: toPrinter,
  samples: samplePrinters,
};
const DOCUMENTS: Family<ComplianceDocument> = {
  key: 'admin_documents',
  path: '/v2/compliance/documents',
  map: (raw) => toDocument(raw),
  samples: () => sampleDocuments().map((d) => toDocument(d)),
};

const TTL_SECONDS = 60;

const refusal = (result: ApiResult, fallback: string): { ok: false; message: string } => ({
  ok: false,
  message: result.message || fallback,
});

/**
 * Staff, outlets, printers, hours, licence documents and the manager audit trail. Live, the
 * server holds them all and every write waits for its verdict (a refused PIN or GSTIN is
 * shown in the form); the demo keeps its samples in memory for as long as the app runs.
 * Never rejects: a failed read lists what was last read, a failed write answers its reason.
 */
export class AdminService {
  private readonly demo = new ScopedValue<Map<string, unknown[]>>(() => new Map());
  private readonly demoHours = new ScopedValue<DayHours[]>(() => sampleHours());

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
  ) {}

  private demoList<T extends { id: number }>(family: Family<T>): T[] {
    const lists = this.demo.get();
    if (!lists.has(family.key)) lists.set(family.key, family.samples());
    return lists.get(family.key) as T[];
  }

  private async list<T extends { id: number }>(family: Family<T>, force = false): Promise<T[]> {
    const read = await readThrough<T[]>(this.api, this.cache, {
      key: family.key,
      ttlSeconds: TTL_SECONDS,
      force,
      path: family.path,
      fromCache: (cached) => anyList<T>(cached),
      map: (data) => listAnswer(data, 'items')?.map(family.map),
      fallback: () => (isDemoMode() ? [...this.demoList(family)] : []),
      failure: `Failed to fetch ${family.path}:`,
    });
    return read.value;
  }

  /**
   * Creates (no id) or changes a record. In the demo, `local` builds the record kept; live,
   * POST or PUT with the body and the server's record back.
   */
  private async save<T extends { id: number }>(
    family: Family<T>,
    id: number | undefined,
    body: Record<string, unknown>,
    local: (existing: T | undefined) => T,
  ): Promise<SaveResult<T>> {
    if (isDemoMode()) {
      const list = this.demoList(family);
      const at = list.findIndex((r) => r.id === id);
      const record = local(at >= 0 ? list[at] : undefined);
      if (at >= 0) list[at] = record;
      else list.push(record);
      return { ok: true, record };
    }
    const result =
      id === undefined
        ? await this.api.post(family.path, body, {
            headers: { 'Idempotency-Key': crypto.randomUUID() },
          })
        : await this.api.put(`${family.path}/${id}`, body);
    if (!result.success) return refusal(result, 'The server did not save it');
    await this.cache.invalidate(family.key);
    return { ok: true, record: family.map(result.data) };
  }

  private async remove<T extends { id: number }>(
    family: Family<T>,
    id: number,
  ): Promise<SaveResult<null>> {
    if (isDemoMode()) {
      const list = this.demoList(family);
      const at = list.findIndex((r) => r.id === id);
      if (at >= 0) list.splice(at, 1);
      return { ok: true, record: null };
    }
    const result = await this.api.delete(`${family.path}/${id}`);
    if (!result.success) return refusal(result, 'The server did not delete it');
    await this.cache.invalidate(family.key);
    return { ok: true, record: null };
  }

  getStaff(force = false) {
    return this.list(STAFF, force);
  }

  /** Adds or changes a member; a PIN is sent only when one was typed. */
  saveStaff(id: number | undefined, input: Partial<StaffInput>) {
    const body: Record<string, unknown> = { ...input };
    for (const key of Object.keys(body)) if (body[key] === undefined) delete body[key];
    return this.save(STAFF, id, body, (existing) => {
      const { pin, ...rest } = input;
      return {
        ...(existing ?? {
          id: Date.now(),
          phone: '+91 90000 00000',
          email: '',
          outlet_ids: [1],
          active: true,
          has_pin: true,
        }),
        ...Object.fromEntries(Object.entries(rest).filter(([, v]) => v !== undefined)),
        role_label: ROLE_LABELS[input.role ?? existing?.role ?? ''] ?? input.role ?? '',
        has_pin: pin ? true : (existing?.has_pin ?? true),
      } as StaffMember;
    });
  }

  getOutlets(force = false) {
    return this.list(OUTLETS, force);
  }

  saveOutlet(id: number | undefined, input: OutletInput) {
    return this.save(OUTLETS, id, { ...input }, (existing) => ({
      ...(existing ?? { id: Date.now(), status: 'active' }),
      ...input,
    }));
  }

  getPrinters(force = false) {
    return this.list(PRINTERS, force);
  }

  savePrinter(id: number | undefined, input: PrinterInput) {
    return this.save(PRINTERS, id, { ...input }, (existing) => ({
      ...(existing ?? { id: Date.now() }),
      ...input,
    }));
  }

  deletePrinter(id: number) {
    return this.remove(PRINTERS, id);
  }

  getDocuments(force = false) {
    return this.list(DOCUMENTS, force);
  }

  saveDocument(id: number | undefined, input: DocumentInput) {
    return this.save(DOCUMENTS, id, { ...input }, (existing) =>
      toDocument({ ...(existing ?? { id: Date.now() }), ...input, status: undefined }),
    );
  }

  deleteDocument(id: number) {
    return this.remove(DOCUMENTS, id);
  }

  async getHours(): Promise<DayHours[]> {
    const read = await readThrough<DayHours[]>(this.api, this.cache, {
      key: 'admin_hours',
      ttlSeconds: TTL_SECONDS,
      path: '/v2/operating-hours',
      fromCache: (cached) => toHours(cached),
      map: toHours,
      fallback: () => (isDemoMode() ? this.demoHours.get() : toHours({ days: [] })!),
      failure: 'Failed to fetch operating hours:',
    });
    return read.value;
  }

  async saveHours(days: DayHours[]): Promise<SaveResult<DayHours[]>> {
    if (isDemoMode()) {
      this.demoHours.set(days);
      return { ok: true, record: days };
    }
    const result = await this.api.put('/v2/operating-hours', { days });
    if (!result.success) return refusal(result, 'The server did not save the hours');
    await this.cache.invalidate('admin_hours');
    return { ok: true, record: toHours(result.data) ?? days };
  }

  /** The trail, newest first, of one type and date range; nothing when it cannot be read. */
  async getAudit(filter: AuditFilter): Promise<AuditEntry[]> {
    if (isDemoMode()) return filterAudit(sampleAudit(), filter);
    const query = new URLSearchParams();
    if (filter.type) query.set('type', filter.type);
    if (filter.from) query.set('from', filter.from);
    if (filter.to) query.set('to', filter.to);
    const qs = query.toString();
    const read = await readThrough<AuditEntry[]>(this.api, this.cache, {
      key: `admin_audit_${qs}`,
      ttlSeconds: 10,
      force: true,
      path: `/v2/audit/manager${qs ? `?${qs}` : ''}`,
      fromCache: (cached) => anyList<AuditEntry>(cached),
      map: (data) => listAnswer(data, 'items')?.map(toAudit),
      fallback: () => [],
      failure: 'Failed to fetch the manager audit trail:',
    });
    return read.value;
  }
}

export const adminService = new AdminService();
