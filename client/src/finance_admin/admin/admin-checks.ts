import type { AuditEntry, ComplianceDocument, DayHours } from './admin-types';

// The checks a form makes before it sends, worded as the server words its refusals, so that
// a mistake is named at once; the server checks everything again and has the last word.

/** Empty when acceptable, else the refusal. */
export function pinProblem(pin: string): string {
  return /^\d{4,6}$/.test(pin) ? '' : 'PIN must be 4 to 6 digits';
}

function validStateCode(code: string): boolean {
  if (!/^\d{2}$/.test(code)) return false;
  const n = Number(code);
  return (n >= 1 && n <= 38) || n === 97;
}

/**
 * A GSTIN: 15 characters, the state code, a PAN (5 letters, 4 digits, a letter), the entity
 * number (not 0), "Z" and a check character; its state code must be the outlet's.
 */
export function gstinProblem(gstin: string, stateCode: string): string {
  const g = gstin.trim().toUpperCase();
  if (g === '') return '';
  if (!/^\d{2}[A-Z]{5}\d{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/.test(g) || !validStateCode(g.slice(0, 2))) {
    return 'gstin: is not a GSTIN';
  }
  const state = stateCode.trim();
  if (state !== '' && g.slice(0, 2) !== state) {
    return `gstin: belongs to state code ${g.slice(0, 2)}, not ${state}`;
  }
  return '';
}

export function fssaiProblem(number: string): string {
  const n = number.trim();
  return n === '' || /^\d{14}$/.test(n) ? '' : 'fssai_number: must be 14 digits';
}

const minutes = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return h * 60 + m;
};

/**
 * The first problem of a week's hours: a slot must close after it opens, except that the last
 * slot of a day may run past midnight (close before open); slots may not overlap.
 */
export function hoursProblem(days: readonly DayHours[]): string {
  for (const day of days) {
    if (day.closed) continue;
    let end = -1;
    for (const [i, slot] of day.slots.entries()) {
      if (!/^\d{2}:\d{2}$/.test(slot.open) || !/^\d{2}:\d{2}$/.test(slot.close)) {
        return `${day.weekday}: give every slot an opening and a closing time`;
      }
      const open = minutes(slot.open);
      const close = minutes(slot.close);
      if (open === close) return `${day.weekday}: a slot must close after it opens`;
      if (close < open && i !== day.slots.length - 1) {
        return `${day.weekday}: only the last slot may close after midnight`;
      }
      if (open < end) return `${day.weekday}: slots may not overlap`;
      end = close < open ? 24 * 60 : close;
    }
  }
  return '';
}

/** "11:00" → "11:00 AM", "23:30" → "11:30 PM". */
export function clockText(hhmm: string): string {
  const [h, m] = hhmm.split(':').map(Number);
  if (!Number.isFinite(h) || !Number.isFinite(m)) return hhmm;
  const suffix = h >= 12 ? 'PM' : 'AM';
  const hour = h % 12 === 0 ? 12 : h % 12;
  return `${String(hour).padStart(2, '0')}:${String(m).padStart(2, '0')} ${suffix}`;
}

const DAY_MS = 86_400_000;

/**
 * A document's status on `today` (YYYY-MM-DD, the outlet's date): "Expired" after its expiry
 * day, "Expires in N days" within 30 days, else "Valid".
 */
export function documentStatus(
  expiry: string,
  today: string,
): Pick<ComplianceDocument, 'status' | 'status_text' | 'days_left'> {
  const days = Math.round(
    (Date.parse(`${expiry}T00:00:00Z`) - Date.parse(`${today}T00:00:00Z`)) / DAY_MS,
  );
  if (!Number.isFinite(days)) return { status: 'valid', status_text: 'Valid', days_left: 0 };
  if (days < 0) return { status: 'expired', status_text: 'Expired', days_left: days };
  if (days <= 30) {
    return {
      status: 'expiring_soon',
      status_text: `Expires in ${days} day${days === 1 ? '' : 's'}`,
      days_left: days,
    };
  }
  return { status: 'valid', status_text: 'Valid', days_left: days };
}

/** Today's date (YYYY-MM-DD) in India. */
export function indiaToday(now = Date.now()): string {
  return new Date(now + 330 * 60_000).toISOString().slice(0, 10);
}

function csvCell(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The audit trail as CSV with a header row, in the order given. */
export function auditCsv(entries: readonly AuditEntry[]): string {
  const rows = [['Timestamp', 'Action Type', 'User / Role', 'Details']];
  for (const e of entries) rows.push([e.timestamp, e.action, e.user, e.details]);
  return rows.map((r) => r.map(csvCell).join(',')).join('\r\n') + '\r\n';
}

/** The entries of a type within a date range (inclusive), as the demo filters its samples. */
export function filterAudit(
  entries: readonly AuditEntry[],
  filter: { type: string; from: string; to: string },
): AuditEntry[] {
  return entries.filter((e) => {
    const day = e.timestamp.slice(0, 10);
    return (
      (!filter.type || e.action === filter.type) &&
      (!filter.from || day >= filter.from) &&
      (!filter.to || day <= filter.to)
    );
  });
}
