import { useCallback, useEffect, useRef, useState } from 'react';
import { REFRESH_PREFIX } from './cache-service';

export interface RefreshThrottle {
  canRefresh: boolean;
  isRefreshing: boolean;
  remainingSeconds: number;
  formattedCountdown: string;
  triggerRefresh: (action: () => Promise<unknown>) => Promise<boolean>;
}

/** mm:ss with at least two digits each; minutes are not capped at 59. */
export function formatCountdown(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(s / 60))}:${pad(s % 60)}`;
}

/** Seconds of cooldown left from the stored stamp of `key`; 0 when none or unreadable. */
export function remainingFromStamp(key: string, cooldownSeconds: number, now = Date.now()): number {
  let raw: string | null = null;
  try {
    raw = localStorage.getItem(REFRESH_PREFIX + key);
  } catch {
    return 0;
  }
  if (raw === null || raw.trim() === '') return 0;
  const stamp = Number(raw);
  if (!Number.isFinite(stamp)) return 0;
  const left = cooldownSeconds - Math.floor((now - stamp) / 1000);
  return left > 0 ? Math.min(left, cooldownSeconds) : 0;
}

/** Per-screen cooldown for forced reloads, kept across screens and restarts by key. */
export function useRefreshThrottle(key: string, cooldownSeconds: number): RefreshThrottle {
  const [remainingSeconds, setRemaining] = useState(() => remainingFromStamp(key, cooldownSeconds));
  const [isRefreshing, setIsRefreshing] = useState(false);
  // Guards against a second click landing before React re-renders with isRefreshing.
  const running = useRef(false);
  const remainingRef = useRef(remainingSeconds);
  useEffect(() => {
    remainingRef.current = remainingSeconds;
  }, [remainingSeconds]);

  const [lastInputs, setLastInputs] = useState({ key, cooldownSeconds });
  if (lastInputs.key !== key || lastInputs.cooldownSeconds !== cooldownSeconds) {
    setLastInputs({ key, cooldownSeconds });
    setRemaining(remainingFromStamp(key, cooldownSeconds));
  }

  const ticking = remainingSeconds > 0;
  useEffect(() => {
    if (!ticking) return;
    const timer = setInterval(() => {
      setRemaining((s) => (s <= 1 ? 0 : s - 1));
    }, 1000);
    return () => clearInterval(timer);
  }, [ticking]);

  const triggerRefresh = useCallback(
    async (action: () => Promise<unknown>) => {
      if (remainingRef.current > 0 || running.current) return false;
      running.current = true;
      setIsRefreshing(true);
      try {
        await action();
        try {
          localStorage.setItem(REFRESH_PREFIX + key, String(Date.now()));
        } catch {
          // the cooldown still applies for this screen
        }
        remainingRef.current = cooldownSeconds;
        setRemaining(cooldownSeconds);
        return true;
      } catch (error) {
        console.warn(`Refresh failed for ${key}:`, error);
        return false;
      } finally {
        running.current = false;
        setIsRefreshing(false);
      }
    },
    [key, cooldownSeconds],
  );

  return {
    canRefresh: remainingSeconds === 0 && !isRefreshing,
    isRefreshing,
    remainingSeconds,
    formattedCountdown: formatCountdown(remainingSeconds),
    triggerRefresh,
  };
}
