import type {
  AuditEntry,
  ComplianceDocument,
  DayHours,
  Outlet,
  Printer,
  StaffMember,
} from './admin-types';

// The demo's records. They exist only in the demo; a real outlet starts from the server's.

const member = (
  id: number,
  name: string,
  role: string,
  role_label: string,
  phone: string,
): StaffMember => ({
  id,
  name,
  role,
  role_label,
  phone,
  email: '',
  outlet_ids: [1],
  active: true,
  has_pin: true,
});

export function sampleStaff(): StaffMember[] {
  return [
    member(1, 'Arjun Mehta', 'owner', 'Super Admin', '+91 98765 43210'),
    member(2, 'Priya Sharma', 'manager', 'Store Manager', '+91 98200 11223'),
    member(3, 'Rahul Verma', 'cashier', 'POS Cashier', '+91 99300 44556'),
    member(4, 'Suresh Kumar', 'kitchen', 'Kitchen Staff', '+91 97400 77889'),
  ];
}

const outlet = (
  id: number,
  code: string,
  name: string,
  city: string,
  gstin: string,
  fssai: string,
): Outlet => ({
  id,
  code,
  name,
  address_line1: '',
  city,
  state: 'Maharashtra',
  state_code: '27',
  postal_code: '',
  phone: '',
  gstin,
  fssai_number: fssai,
  timezone: 'Asia/Kolkata',
  day_cutoff_hour: 4,
  status: 'active',
});

export const SAMPLE_GSTIN = '27AABCZ1234M1Z5';
export const SAMPLE_FSSAI = '11521999000123';

export function sampleOutlets(): Outlet[] {
  return [
    outlet(1, 'LOC-DT-01', 'Downtown Flagship', 'Pune', SAMPLE_GSTIN, '11521999000123'),
    outlet(
      2,
      'LOC-AP-02',
      'Airport Terminal 3 Outlet',
      'Pune',
      '27AABCZ1234M2Z4',
      '11521999000456',
    ),
    outlet(3, 'LOC-CK-03', 'Express Cloud Kitchen', 'Mumbai', '27AABCZ1234M3Z3', '11521999000789'),
  ];
}

const printer = (
  id: number,
  name: string,
  prints: Printer['prints'],
  stations: string[],
  paper_mm: Printer['paper_mm'],
  address: string,
  status: Printer['status'],
): Printer => ({
  id,
  name,
  connection: 'network',
  address,
  port: 9100,
  device: '',
  queue: '',
  paper_mm,
  prints,
  stations,
  backup_printer_id: null,
  status,
});

export function samplePrinters(): Printer[] {
  return [
    printer(1, 'Billing Counter Thermal Printer', ['bill'], [], 80, '192.168.1.100', 'Online'),
    printer(2, 'Main Kitchen KOT Printer', ['kot'], [], 80, '192.168.1.101', 'Online'),
    printer(3, 'Bar & Express KOT Printer', ['kot'], ['Bar'], 58, '192.168.1.102', 'Offline'),
  ];
}

export const WEEKDAYS = [
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
  'Sunday',
] as const;

export function sampleHours(): DayHours[] {
  return WEEKDAYS.map((weekday) => ({
    weekday,
    closed: false,
    slots: [{ open: '11:00', close: '23:30' }],
  }));
}

/** The demo's documents; their status is worked out from the expiry like the server's. */
export function sampleDocuments(): Omit<
  ComplianceDocument,
  'status' | 'status_text' | 'days_left'
>[] {
  return [
    {
      id: 1,
      doc_type: 'FSSAI Food License',
      doc_number: '11521999000123',
      issue_date: '2022-12-31',
      expiry_date: '2027-12-31',
    },
    {
      id: 2,
      doc_type: 'GST Registration Certificate',
      doc_number: SAMPLE_GSTIN,
      issue_date: '2019-04-01',
      expiry_date: '2029-03-31',
    },
    {
      id: 3,
      doc_type: 'Municipal Trade License',
      doc_number: 'TL-PUNE-2026-99',
      issue_date: '2025-10-01',
      expiry_date: '2026-09-30',
    },
  ];
}

export function sampleAudit(): AuditEntry[] {
  return [
    {
      id: 3,
      action: 'Order Void',
      user: 'Priya Sharma (Manager)',
      details: 'Voided Order ORD-2026-802 (₹750.00)',
      timestamp: '2026-08-13 22:40:12',
    },
    {
      id: 2,
      action: 'Manual Price Override',
      user: 'Arjun Mehta (Owner)',
      details: 'Overrode Dish #102 price to ₹350.00',
      timestamp: '2026-08-13 21:15:00',
    },
    {
      id: 1,
      action: 'Cash Register Drop',
      user: 'Rahul Verma (Cashier)',
      details: 'Mid-shift cash drop of ₹5,000.00',
      timestamp: '2026-08-13 18:00:00',
    },
  ];
}
