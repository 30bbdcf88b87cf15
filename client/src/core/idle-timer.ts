import { useEffect, useRef } from 'react';

/** What counts as someone using the terminal. */
const ACTIVITY = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'] as const;

/**
 * Calls `onIdle` once `minutes` pass with no input on the window; any input starts the wait
 * again. Nothing runs while `enabled` is false.
 */
export function useIdleTimer(minutes: number, enabled: boolean, onIdle: () => void): void {
  const latest = useRef(onIdle);
  useEffect(() => {
    latest.current = onIdle;
  }, [onIdle]);

  useEffect(() => {
    if (!enabled || !(minutes > 0)) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => latest.current(), minutes * 60_000);
    };
    restart();
    for (const kind of ACTIVITY) window.addEventListener(kind, restart, { passive: true });
    return () => {
      clearTimeout(timer);
      for (const kind of ACTIVITY) window.removeEventListener(kind, restart);
    };
  }, [minutes, enabled]);
}
