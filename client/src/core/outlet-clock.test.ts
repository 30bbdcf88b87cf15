// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  businessDate,
  orderBusinessDate,
  outletDate,
  outletDateTime,
  outletTime,
  todayBusinessDate,
} from './outlet-clock';

const ist = { timeZone: 'Asia/Kolkata', cutoffHour: 4 };

describe('business day', () => {
  // IST is UTC+05:30: 23:59 IST on the 16th is 18:29 UTC.
  it.each([
    ['23:59 IST belongs to that day', '2026-12-16T18:29:00Z', ist, '2026-12-16'],
    ['00:30 IST belongs to the day before', '2026-12-16T19:00:00Z', ist, '2026-12-16'],
    ['03:59 IST is still the day before', '2026-12-16T22:29:00Z', ist, '2026-12-16'],
    ['04:00 IST starts the next day', '2026-12-16T22:30:00Z', ist, '2026-12-17'],
    [
      'cut-off 0 is the calendar day',
      '2026-12-16T19:00:00Z',
      { ...ist, cutoffHour: 0 },
      '2026-12-17',
    ],
    [
      'another zone',
      '2026-12-17T03:00:00Z',
      { timeZone: 'America/New_York', cutoffHour: 4 },
      '2026-12-16',
    ],
    [
      'an unknown zone counts as IST',
      '2026-12-16T22:30:00Z',
      { timeZone: 'Nowhere/x', cutoffHour: 4 },
      '2026-12-17',
    ],
  ])('%s', (_name, instant, clock, day) => {
    expect(businessDate(instant, clock)).toBe(day);
  });

  it('is empty for an unreadable time', () => {
    expect(businessDate('not a time', ist)).toBe('');
  });

  describe('with a fake clock', () => {
    afterEach(() => vi.useRealTimers());

    it.each([
      ['2026-12-16T22:29:00Z', '2026-12-16'],
      ['2026-12-16T22:30:00Z', '2026-12-17'],
    ])('now %s is business day %s', (now, day) => {
      vi.useFakeTimers();
      vi.setSystemTime(new Date(now));
      expect(todayBusinessDate(ist)).toBe(day);
    });
  });

  it("prefers the order's business_date, else the day of its taken time", () => {
    expect(
      orderBusinessDate({ business_date: '2026-12-15', created_at: '2026-12-16T10:00:00Z' }),
    ).toBe('2026-12-15');
    expect(orderBusinessDate({ created_at: '2026-12-16T20:00:00Z' }, ist)).toBe('2026-12-16');
  });
});

describe('outlet date and time', () => {
  it("prints day first in the outlet's zone whatever the terminal's zone", () => {
    // 20:00 UTC on the 16th is 01:30 on the 17th in India.
    expect(outletDate('2026-12-16T20:00:00Z', ist)).toBe('17/12/2026');
    expect(outletTime('2026-12-16T20:00:00Z', ist)).toBe('01:30');
    expect(outletDateTime('2026-12-16T20:00:00Z', ist)).toBe('17/12/2026 01:30');
    expect(outletDateTime(undefined, ist)).toBe('');
  });
});
