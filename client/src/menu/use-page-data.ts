import { useCallback, useEffect, useRef, useState } from 'react';

/**
 * What a menu page shows: loaded when the page opens and again on `reload` (after each change).
 * `loaded` turns true after the first answer; a load that fails keeps the previous data, and a
 * slower earlier load never overwrites a later one.
 */
export function usePageData<T>(load: () => Promise<T>, initial: T) {
  const latest = useRef(load);
  const runs = useRef(0);
  const [data, setData] = useState<T>(initial);
  const [loading, setLoading] = useState(true);
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    latest.current = load;
  });
  const reload = useCallback(async () => {
    const run = ++runs.current;
    setLoading(true);
    try {
      const next = await latest.current();
      if (run !== runs.current) return;
      setData(next);
      setLoaded(true);
    } catch (error) {
      console.warn('Menu page load failed:', error);
    } finally {
      if (run === runs.current) setLoading(false);
    }
  }, []);
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void reload();
  }, [reload]);
  return { data, loading, loaded, reload };
}
