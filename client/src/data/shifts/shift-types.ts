/** A cash register shift as the shifts tab shows it. Money in rupees. */
export interface RegisterShift {
  id: number;
  register_name: string;
  /** The staff member who opened the shift. */
  user_name: string;
  opening_float: number;
  /** While open, what the drawer should hold now; once closed, what was counted. */
  closing_cash: number;
  opened_at: string;
  status: string;
  expected_cash: number;
  counted_cash: number | null;
  variance: number | null;
  closed_at: string | null;
  closed_by: string | null;
  count: DrawerCount | null;
  movements: CashMovement[];
  report: ShiftReport;
}

export type MovementKind = 'drop' | 'payout';

export interface CashMovement {
  id: number;
  kind: MovementKind;
  amount: number;
  reason: string;
  staff_name: string;
  created_at: string;
}

export interface TenderLine {
  method: string;
  payments: number;
  sales: number;
  refunds: number;
  net: number;
}

/** The X (while open) or Z (at close) report, as the server computed it. */
export interface ShiftReport {
  kind: 'X' | 'Z';
  as_of: string;
  cash: {
    opening_float: number;
    cash_taken: number;
    change_given: number;
    drops: number;
    payouts: number;
    refunds: number;
    expected: number;
  };
  tenders: TenderLine[];
  payments: number;
  total_sales: number;
  total_refunds: number;
  net_sales: number;
}

/** The notes a drawer is counted in, largest first; coins are counted as one amount. */
export const NOTE_DENOMINATIONS = [500, 200, 100, 50, 20, 10] as const;
export type Note = (typeof NOTE_DENOMINATIONS)[number];

/** How many of each note, and the coins' value in rupees. */
export type DrawerCount = Record<Note, number> & { coins: number };

export interface OpenShiftFields {
  register_name: string;
  opening_float: number;
}

export interface MovementFields {
  kind: MovementKind;
  amount: number;
  reason: string;
}

export type WriteResult<T> = { ok: true; value: T } | { ok: false; error: string };
