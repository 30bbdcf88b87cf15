import { useDeferredValue, useMemo, useState } from 'react';
import { kDefaultClock, todayBusinessDate, type OutletClock } from '@/core/outlet-clock';
import type { Order } from '@/data/orders/order-service';
import { filterOrders, indexOrders, orderFigures, pageOf } from './orders-filter';

/**
 * The date, channel and search a cashier narrows the list by, the page shown, and the figures
 * of what is left. Changing a filter goes back to the first page.
 */
export function useOrdersView(orders: readonly Order[], clock: OutletClock = kDefaultClock) {
  const [channel, setChannel] = useState('all');
  const [search, setSearch] = useState('');
  // Opens on the outlet's business day, which runs past midnight to the day cut-off hour.
  const [date, setDate] = useState(() => todayBusinessDate(clock));
  const [page, setPage] = useState(1);

  // Typing stays responsive: the list filters against a deferred copy of the search text.
  const deferredSearch = useDeferredValue(search);
  const indexed = useMemo(() => indexOrders(orders, clock), [orders, clock]);
  const filtered = useMemo(
    () => filterOrders(indexed, { date, channel, search: deferredSearch }),
    [indexed, date, channel, deferredSearch],
  );
  const figures = useMemo(() => orderFigures(filtered), [filtered]);
  const shown = useMemo(() => pageOf(filtered, page), [filtered, page]);

  const resetPage =
    <T>(set: (v: T) => void) =>
    (v: T) => {
      set(v);
      setPage(1);
    };

  return {
    channel,
    onChannel: resetPage(setChannel),
    search,
    deferredSearch,
    onSearch: resetPage(setSearch),
    date,
    onDate: resetPage(setDate),
    setPage,
    resetPage,
    figures,
    shown,
  };
}
