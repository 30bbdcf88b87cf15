import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatCountdown, useRefreshThrottle } from './refresh-throttle';

describe('useRefreshThrottle', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers({ now: 10_000_000 });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each([
    [299, '04:59'],
    [60, '01:00'],
    [0, '00:00'],
    [6000, '100:00'],
  ])('formats %i s as %s', (s, text) => expect(formatCountdown(s)).toBe(text));

  it('runs one refresh at a time, then counts down to unlocked', async () => {
    let finish!: () => void;
    const action = vi.fn(() => new Promise<void>((r) => (finish = r)));
    const { result } = renderHook(() => useRefreshThrottle('orders', 60));

    let first!: Promise<boolean>;
    let second!: boolean;
    await act(async () => {
      first = result.current.triggerRefresh(action);
      second = await result.current.triggerRefresh(action);
    });
    expect(second).toBe(false);
    expect(action).toHaveBeenCalledTimes(1);
    expect(result.current.isRefreshing).toBe(true);
    expect(result.current.canRefresh).toBe(false);

    await act(async () => {
      finish();
      expect(await first).toBe(true);
    });
    expect(localStorage.getItem('zelmora_refresh_orders')).toBe(String(Date.now()));
    expect(result.current.formattedCountdown).toBe('01:00');
    await act(async () => vi.advanceTimersByTime(20_000));
    expect(result.current.formattedCountdown).toBe('00:40');
    expect(await result.current.triggerRefresh(action)).toBe(false);
    await act(async () => vi.advanceTimersByTime(40_000));
    expect(result.current.remainingSeconds).toBe(0);
    expect(result.current.canRefresh).toBe(true);
  });

  it('a failed refresh stores nothing and stays unlocked', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { result } = renderHook(() => useRefreshThrottle('menu', 300));
    let ok = true;
    await act(async () => {
      ok = await result.current.triggerRefresh(() => Promise.reject(new Error('down')));
    });
    expect(ok).toBe(false);
    expect(console.warn).toHaveBeenCalledWith('Refresh failed for menu:', expect.any(Error));
    expect(result.current).toMatchObject({ remainingSeconds: 0, canRefresh: true });
    expect(localStorage.getItem('zelmora_refresh_menu')).toBeNull();
  });

  it.each([
    ['100 s after a refresh', String(10_000_000 - 100_500), 200],
    ['a stamp that is not a number', 'abc', 0],
    ['a stamp older than the cooldown', String(10_000_000 - 400_000), 0],
  ])('restores from %s', (_n, stamp, remaining) => {
    localStorage.setItem('zelmora_refresh_tables', stamp);
    const { result } = renderHook(() => useRefreshThrottle('tables', 300));
    expect(result.current.remainingSeconds).toBe(remaining);
  });
});
