import { roundMoney } from '@/core/money';
import { isRecord, numberOr, optionalNumber, textOr, type Raw } from '../normalize';
import {
  NOTE_DENOMINATIONS,
  type CashMovement,
  type DrawerCount,
  type RegisterShift,
  type ShiftReport,
  type TenderLine,
} from './shift-types';

const rec = (v: unknown): Raw => (isRecord(v) ? v : {});

export function emptyCount(): DrawerCount {
  return { 500: 0, 200: 0, 100: 0, 50: 0, 20: 0, 10: 0, coins: 0 };
}

/** The value of a count in rupees: whole notes plus the coins to the paisa. */
export function countTotal(count: DrawerCount): number {
  let notes = 0;
  for (const d of NOTE_DENOMINATIONS) notes += d * Math.max(0, Math.trunc(count[d] || 0));
  return roundMoney(notes + roundMoney(Math.max(0, count.coins || 0)));
}

/** Counted minus expected: positive is over, negative short. */
export function variance(counted: number, expected: number): number {
  return roundMoney(counted - expected);
}

function normalizeCount(raw: unknown): DrawerCount | null {
  if (!isRecord(raw)) return null;
  const c = emptyCount();
  for (const d of NOTE_DENOMINATIONS) c[d] = numberOr(0, raw[String(d)]);
  c.coins = numberOr(0, raw.coins);
  return c;
}

function normalizeMovement(raw: unknown): CashMovement {
  const m = rec(raw);
  return {
    id: numberOr(0, m.id),
    kind: m.kind === 'payout' ? 'payout' : 'drop',
    amount: numberOr(0, m.amount),
    reason: textOr('', m.reason),
    staff_name: textOr('', m.staff_name),
    created_at: textOr('', m.created_at),
  };
}

function normalizeTender(raw: unknown): TenderLine {
  const t = rec(raw);
  const sales = numberOr(0, t.sales);
  const refunds = numberOr(0, t.refunds);
  return {
    method: textOr('other', t.method),
    payments: numberOr(0, t.payments),
    sales,
    refunds,
    net: numberOr(roundMoney(sales - refunds), t.net),
  };
}

function normalizeReport(raw: unknown, shift: Raw): ShiftReport {
  const r = rec(raw);
  const cash = rec(r.cash);
  const n = (v: unknown) => numberOr(0, v);
  return {
    kind: r.kind === 'Z' ? 'Z' : shift.status === 'closed' ? 'Z' : 'X',
    as_of: textOr('', r.as_of, shift.closed_at),
    cash: {
      opening_float: numberOr(n(shift.opening_float), cash.opening_float),
      cash_taken: n(cash.cash_taken),
      change_given: n(cash.change_given),
      drops: n(cash.drops),
      payouts: n(cash.payouts),
      refunds: n(cash.refunds),
      expected: numberOr(n(shift.expected_cash), cash.expected),
    },
    tenders: Array.isArray(r.tenders) ? r.tenders.map(normalizeTender) : [],
    payments: n(r.payments),
    total_sales: n(r.total_sales),
    total_refunds: n(r.total_refunds),
    net_sales: n(r.net_sales),
  };
}

export function normalizeShift(raw: unknown): RegisterShift {
  const s = rec(raw);
  const closing = numberOr(0, s.closing_cash, s.counted_cash, s.expected_cash);
  return {
    id: numberOr(0, s.id),
    register_name: textOr('Register', s.register_name),
    user_name: textOr('', s.user_name, s.opened_by),
    opening_float: numberOr(0, s.opening_float),
    closing_cash: closing,
    opened_at: textOr('', s.opened_at),
    status: textOr('open', s.status),
    expected_cash: numberOr(closing, s.expected_cash),
    counted_cash: optionalNumber(s.counted_cash) ?? null,
    variance: optionalNumber(s.variance) ?? null,
    closed_at: typeof s.closed_at === 'string' ? s.closed_at : null,
    closed_by: typeof s.closed_by === 'string' ? s.closed_by : null,
    count: normalizeCount(s.count),
    movements: Array.isArray(s.movements) ? s.movements.map(normalizeMovement) : [],
    report: normalizeReport(s.report, s),
  };
}
