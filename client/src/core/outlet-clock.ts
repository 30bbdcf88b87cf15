/**
 * Dates and times as the outlet keeps them: in its own time zone whatever the terminal's clock
 * zone, and with a business day that runs from the day cut-off hour to the same hour next day
 * (a sale at 00:30 with a cut-off of 4 belongs to the evening before).
 */

export const kDefaultTimeZone = 'Asia/Kolkata';
export const kDefaultCutoffHour = 4;

export interface OutletClock {
  /** IANA zone name, e.g. "Asia/Kolkata". */
  timeZone: string;
  /** Whole hour 0–23 at which the next business day starts. */
  cutoffHour: number;
}

export const kDefaultClock: OutletClock = {
  timeZone: kDefaultTimeZone,
  cutoffHour: kDefaultCutoffHour,
};

const formatters = new Map<string, Intl.DateTimeFormat>();

// Formatters are costly to build and a busy orders log asks for thousands of dates.
function formatter(timeZone: string): Intl.DateTimeFormat {
  let f = formatters.get(timeZone);
  if (!f) {
    try {
      f = new Intl.DateTimeFormat('en-GB', {
        timeZone,
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        hourCycle: 'h23',
      });
    } catch {
      // An unknown zone name from the back end: the outlet's default zone, not the terminal's.
      f = formatter(kDefaultTimeZone);
    }
    formatters.set(timeZone, f);
  }
  return f;
}

interface WallClock {
  year: string;
  month: string;
  day: string;
  hour: string;
  minute: string;
}

function wallClock(instant: Date, timeZone: string): WallClock {
  const parts: Record<string, string> = {};
  for (const p of formatter(timeZone).formatToParts(instant)) parts[p.type] = p.value;
  return {
    year: parts.year,
    month: parts.month,
    day: parts.day,
    hour: parts.hour,
    minute: parts.minute,
  };
}

function toDate(value: Date | string | number | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const d = value instanceof Date ? value : new Date(value);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** The outlet's business day of an instant as "YYYY-MM-DD"; "" for an unreadable time. */
export function businessDate(
  instant: Date | string | number | null | undefined,
  clock: OutletClock = kDefaultClock,
): string {
  const d = toDate(instant);
  if (!d) return '';
  const { year, month, day } = wallClock(
    new Date(d.getTime() - clock.cutoffHour * 3_600_000),
    clock.timeZone,
  );
  return `${year}-${month}-${day}`;
}

/** The business day the outlet is in now. */
export function todayBusinessDate(clock: OutletClock = kDefaultClock, now = Date.now()): string {
  return businessDate(now, clock);
}

/** Day first, as printed and shown: "16/12/2026"; "" for an unreadable time. */
export function outletDate(
  instant: Date | string | number | null | undefined,
  clock: Pick<OutletClock, 'timeZone'> = kDefaultClock,
): string {
  const d = toDate(instant);
  if (!d) return '';
  const { year, month, day } = wallClock(d, clock.timeZone);
  return `${day}/${month}/${year}`;
}

/** Hours and minutes on the outlet's clock, 24-hour: "21:05"; "" for an unreadable time. */
export function outletTime(
  instant: Date | string | number | null | undefined,
  clock: Pick<OutletClock, 'timeZone'> = kDefaultClock,
): string {
  const d = toDate(instant);
  if (!d) return '';
  const { hour, minute } = wallClock(d, clock.timeZone);
  return `${hour}:${minute}`;
}

/** "16/12/2026 21:05" on the outlet's clock. */
export function outletDateTime(
  instant: Date | string | number | null | undefined,
  clock: Pick<OutletClock, 'timeZone'> = kDefaultClock,
): string {
  const date = outletDate(instant, clock);
  return date ? `${date} ${outletTime(instant, clock)}` : '';
}

/**
 * The business day of an order: the back end's `business_date` when it sent one, else the day
 * of the time the order was taken.
 */
export function orderBusinessDate(
  order: { business_date?: string | null; created_at?: string | null },
  clock: OutletClock = kDefaultClock,
): string {
  if (order.business_date && /^\d{4}-\d{2}-\d{2}$/.test(order.business_date)) {
    return order.business_date;
  }
  return businessDate(order.created_at, clock);
}
