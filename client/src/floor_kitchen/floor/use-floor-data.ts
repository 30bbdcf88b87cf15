import { isDemoMode } from '@/core/data-scope';
import { useCallback, useEffect, useState } from 'react';
import type { DiningTable, TableService, WaitlistEntry } from '@/data/tables/table-service';
import type { Booking } from './booking-dialog';
import {
  sampleReservations,
  sampleWaitlist,
  toReservationRow,
  type ReservationRow,
} from './floor-model';
import type { WalkIn } from './waitlist-dialog';

/** The table service operations the page uses; tests hand in a fake. */
export type FloorTables = Pick<
  TableService,
  | 'getTables'
  | 'getReservations'
  | 'createReservation'
  | 'getWaitlist'
  | 'addToWaitlist'
  | 'updateWaitlistStatus'
>;

/**
 * The outlet's tables, reservations and waitlist, loaded when the page opens, and the writes the
 * page makes to them. In the demo, with nothing booked or waiting, sample rows show instead;
 * marking a sample party stores nothing.
 */
export function useFloorData(service: FloorTables) {
  const [tables, setTables] = useState<DiningTable[]>([]);
  const [reservations, setReservations] = useState<ReservationRow[]>([]);
  const [waitlist, setWaitlist] = useState<WaitlistEntry[]>([]);
  const [waitlistIsSample, setWaitlistIsSample] = useState(false);
  const [waitlistError, setWaitlistError] = useState('');
  const [busyEntry, setBusyEntry] = useState<number | null>(null);

  const load = useCallback(
    async (force: boolean) => {
      const [t, r, w] = await Promise.all([
        service.getTables(force),
        service.getReservations(force),
        service.getWaitlist(force),
      ]);
      // Sample rows fill an empty floor in the demo only; a real outlet shows its empty state.
      const samples = isDemoMode();
      setTables(t);
      setReservations(
        r.length || !samples ? r.map((x) => toReservationRow(x, t)) : sampleReservations(),
      );
      setWaitlist(w.length || !samples ? w : sampleWaitlist());
      setWaitlistIsSample(samples && w.length === 0);
    },
    [service],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load(false);
  }, [load]);

  async function book(b: Booking) {
    const created = await service.createReservation({
      customer_name: b.customer_name,
      customer_phone: b.customer_phone,
      guest_count: b.guest_count,
      reservation_time: b.reservation_time,
      table_id: b.table?.id,
    });
    const row = toReservationRow(created, tables);
    setReservations((rows) => [...rows, { ...row, table_number: b.table?.table_number ?? '' }]);
  }

  async function addWalkIn(party: WalkIn): Promise<boolean> {
    if (!(await service.addToWaitlist({ ...party }))) return false;
    const list = await service.getWaitlist(true);
    setWaitlist(list);
    setWaitlistIsSample(false);
    return true;
  }

  async function markEntry(entry: WaitlistEntry, status: string) {
    setWaitlistError('');
    if (!waitlistIsSample) {
      setBusyEntry(entry.id);
      const stored = await service.updateWaitlistStatus(entry.id, status);
      setBusyEntry(null);
      if (!stored) {
        setWaitlistError(
          `${entry.customer_name} could not be updated. Check the connection and try again.`,
        );
        return;
      }
    }
    setWaitlist((list) => list.filter((e) => e.id !== entry.id));
  }

  return {
    tables,
    reservations,
    waitlist,
    waitlistError,
    busyEntry,
    load,
    book,
    addWalkIn,
    markEntry,
  };
}
