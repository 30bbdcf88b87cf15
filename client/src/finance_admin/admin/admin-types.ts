/** A member of staff as the server lists them; the PIN itself never leaves the server. */
export interface StaffMember {
  id: number;
  name: string;
  phone: string;
  email: string;
  role: string;
  role_label: string;
  outlet_ids: number[];
  active: boolean;
  has_pin: boolean;
  created_at?: string;
}

/** What a staff form sends: a PIN only when one was typed (it replaces the old one). */
export interface StaffInput {
  name: string;
  role: string;
  pin?: string;
  phone?: string;
  email?: string;
  active?: boolean;
}

export interface Outlet {
  id: number;
  code: string;
  name: string;
  address_line1: string;
  city: string;
  state: string;
  state_code: string;
  postal_code: string;
  phone: string;
  gstin: string;
  fssai_number: string;
  timezone: string;
  day_cutoff_hour: number;
  status: string;
}

export type OutletInput = Omit<Outlet, 'id' | 'status'>;

export type PrinterConnection = 'network' | 'usb' | 'queue';
export type PrintJob = 'bill' | 'kot' | 'report';

export interface Printer {
  id: number;
  name: string;
  connection: PrinterConnection;
  address: string;
  port: number;
  device: string;
  queue: string;
  paper_mm: 58 | 80;
  prints: PrintJob[];
  stations: string[];
  backup_printer_id: number | null;
  /** Only the demo's samples know whether a printer answers. */
  status?: 'Online' | 'Offline';
}

export type PrinterInput = Omit<Printer, 'id' | 'status'>;

export interface HoursSlot {
  open: string;
  close: string;
}

export interface DayHours {
  weekday: string;
  closed: boolean;
  slots: HoursSlot[];
}

export const DOC_TYPES = [
  'FSSAI Food License',
  'GST Registration Certificate',
  'Municipal Trade License',
  'Fire NOC',
  'Liquor License',
] as const;

export interface ComplianceDocument {
  id: number;
  doc_type: string;
  doc_number: string;
  issue_date: string;
  expiry_date: string;
  status: 'valid' | 'expiring_soon' | 'expired';
  status_text: string;
  days_left: number;
}

export type DocumentInput = Pick<
  ComplianceDocument,
  'doc_type' | 'doc_number' | 'issue_date' | 'expiry_date'
>;

export interface AuditEntry {
  id: number;
  action: string;
  user: string;
  details: string;
  timestamp: string;
  entity?: string;
  entity_id?: number | null;
}

export const AUDIT_ACTIONS = [
  'Order Void',
  'Refund',
  'Discount Override',
  'Manual Price Override',
  'Stale Menu Price',
  'Cash Register Drop',
  'Shift Close',
  'PIN Override',
  'Staff Change',
  'Permission Change',
] as const;

export interface AuditFilter {
  /** One of the action texts; empty for every type. */
  type: string;
  /** YYYY-MM-DD or empty. */
  from: string;
  to: string;
}

/** A write's answer: the record the server kept, or its refusal in its own words. */
export type SaveResult<T> = { ok: true; record: T } | { ok: false; message: string };
