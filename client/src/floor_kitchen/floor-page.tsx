import { useCallback, useEffect, useMemo, useState } from 'react';
import { CalendarPlus, RefreshCw, Search, UserPlus } from 'lucide-react';
import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { tableService, type TableService, type WaitlistEntry } from '@/data/tables/table-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
  Input,
  Pager,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
  cn,
  type BadgeVariant,
} from '@/ui';
import { BookingDialog, type Booking } from './booking-dialog';
import {
  STATUS_FILTERS,
  filterTables,
  sampleReservations,
  sampleWaitlist,
  slicePage,
  toReservationRow,
  viewFromPage,
  type FloorView,
  type ReservationRow,
} from './floor-model';
import { WaitlistDialog, type WalkIn } from './waitlist-dialog';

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

/** Waitlist statuses the back end stores for a party that was seated or walked away. */
const SEATED = 'seated';
const LEFT = 'cancelled';

const capitalise = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

function tableBadge(status: string): BadgeVariant {
  if (status === 'available') return 'success';
  if (status === 'occupied') return 'destructive';
  return 'warning';
}

export function FloorPage({
  pageId,
  service = tableService,
}: Pick<PageProps, 'pageId'> & { service?: FloorTables }) {
  const [view, setView] = useState<FloorView>(() => viewFromPage(pageId));
  const [tables, setTables] = useState<Awaited<ReturnType<FloorTables['getTables']>>>([]);
  const [statusFilter, setStatusFilter] = useState('all');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [reservations, setReservations] = useState<ReservationRow[]>([]);
  const [waitlist, setWaitlist] = useState<WaitlistEntry[]>([]);
  const [waitlistIsSample, setWaitlistIsSample] = useState(false);
  const [bookingOpen, setBookingOpen] = useState(false);
  const [walkInOpen, setWalkInOpen] = useState(false);
  const [waitlistError, setWaitlistError] = useState('');
  const [busyEntry, setBusyEntry] = useState<number | null>(null);
  const throttle = useRefreshThrottle('tables', 300);

  const load = useCallback(
    async (force: boolean) => {
      const [t, r, w] = await Promise.all([
        service.getTables(force),
        service.getReservations(force),
        service.getWaitlist(force),
      ]);
      setTables(t);
      setReservations(r.length ? r.map((x) => toReservationRow(x, t)) : sampleReservations());
      setWaitlist(w.length ? w : sampleWaitlist());
      setWaitlistIsSample(w.length === 0);
    },
    [service],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load(false);
  }, [load]);

  const filtered = useMemo(
    () => filterTables(tables, statusFilter, search),
    [tables, statusFilter, search],
  );
  const slice = slicePage(filtered, page);

  async function refresh() {
    await throttle.triggerRefresh(() => load(true));
    setPage(1);
  }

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

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Tables, Reservations &amp; Guest Waitlist</h1>
          <p className="text-sm text-muted-foreground">
            Dining area table floor maps, advance table bookings, and live customer queue waitlist
          </p>
        </div>
        <div className="ml-auto flex items-center gap-2">
          {view === 'reservations' && (
            <Button variant="module" onClick={() => setBookingOpen(true)}>
              <CalendarPlus /> Book Table Reservation
            </Button>
          )}
          {view === 'waitlist' && (
            <Button variant="module" onClick={() => setWalkInOpen(true)}>
              <UserPlus /> Add to Waitlist
            </Button>
          )}
          <Button variant="outline" onClick={() => void refresh()} disabled={!throttle.canRefresh}>
            <RefreshCw className={cn(throttle.isRefreshing && 'animate-spin')} />
            Refresh Floor ({throttle.formattedCountdown})
          </Button>
        </div>
      </div>

      <Tabs value={view} onValueChange={(v) => setView(viewFromPage(v))}>
        <TabsList>
          <TabsTrigger value="floor">Floor</TabsTrigger>
          <TabsTrigger value="reservations">Reservations</TabsTrigger>
          <TabsTrigger value="waitlist">Waitlist</TabsTrigger>
        </TabsList>

        <TabsContent value="floor">
          <Card>
            <div className="flex flex-wrap items-center justify-between gap-3 p-3">
              <div className="flex gap-1" role="group" aria-label="Status filter">
                {STATUS_FILTERS.map((s) => (
                  <Button
                    key={s}
                    size="sm"
                    variant={statusFilter === s ? 'module' : 'outline'}
                    aria-pressed={statusFilter === s}
                    onClick={() => {
                      setStatusFilter(s);
                      setPage(1);
                    }}
                  >
                    {capitalise(s)}
                  </Button>
                ))}
              </div>
              <div className="w-64">
                <Input
                  icon={<Search />}
                  placeholder="Filter table number..."
                  value={search}
                  onChange={(e) => {
                    setSearch(e.target.value);
                    setPage(1);
                  }}
                />
              </div>
            </div>
            <DataList
              columns="1fr 1.4fr 1fr 1.4fr 1fr"
              header={['Table Number', 'Dining Area', 'Capacity', 'Occupant / Guest', 'Status']}
            >
              {slice.rows.map((t) => (
                <DataRow key={t.id}>
                  <DataCell className="font-semibold">{t.table_number}</DataCell>
                  <DataCell>{t.area_name}</DataCell>
                  <DataCell>{t.capacity} Guests</DataCell>
                  <DataCell>
                    {t.guest_name ? t.guest_name : <i className="text-muted-foreground">None</i>}
                  </DataCell>
                  <DataCell>
                    <Badge variant={tableBadge(t.status)}>{t.status}</Badge>
                  </DataCell>
                </DataRow>
              ))}
            </DataList>
            <Pager
              footer={`Showing ${slice.first} to ${slice.last} of ${slice.total} Tables`}
              page={slice.page}
              pages={slice.pages}
              onPage={setPage}
            />
          </Card>
        </TabsContent>

        <TabsContent value="reservations">
          <Card>
            <CardHeader>
              <CardTitle>Table Reservations Log</CardTitle>
              <CardDescription>
                Matching schema.sql database tables reservations and reservation_tables
              </CardDescription>
            </CardHeader>
            <CardContent>
              <DataList
                columns="1.3fr 1.2fr 0.8fr 0.9fr 1.4fr 0.8fr"
                header={[
                  'Guest Name',
                  'Phone',
                  'Party Size',
                  'Assigned Table',
                  'Reservation Time',
                  'Status',
                ]}
              >
                {reservations.map((r) => (
                  <DataRow key={r.id}>
                    <DataCell className="font-semibold">{r.customer_name}</DataCell>
                    <DataCell>{r.customer_phone}</DataCell>
                    <DataCell>{r.guest_count} People</DataCell>
                    <DataCell>{r.table_number || '—'}</DataCell>
                    <DataCell>{new Date(r.reservation_time).toLocaleString()}</DataCell>
                    <DataCell>
                      <Badge variant="success">{r.status}</Badge>
                    </DataCell>
                  </DataRow>
                ))}
              </DataList>
            </CardContent>
          </Card>
        </TabsContent>

        <TabsContent value="waitlist">
          <Card>
            <CardHeader>
              <CardTitle>Live Customer Queue Waitlist</CardTitle>
              <CardDescription>Matching schema.sql database table waitlist_entries</CardDescription>
            </CardHeader>
            <CardContent>
              {waitlistError && (
                <p role="alert" className="mb-2 text-sm text-destructive">
                  {waitlistError}
                </p>
              )}
              <DataList
                columns="1.3fr 1.2fr 0.8fr 0.9fr 0.8fr 1.6fr"
                header={[
                  'Customer Name',
                  'Phone',
                  'Party Size',
                  'Est. Wait Time',
                  'Status',
                  'Actions',
                ]}
              >
                {waitlist.map((w) => (
                  <DataRow key={w.id}>
                    <DataCell className="font-semibold">{w.customer_name}</DataCell>
                    <DataCell>{w.customer_phone}</DataCell>
                    <DataCell>{w.party_size} Guests</DataCell>
                    <DataCell>{w.estimated_wait_min} Mins</DataCell>
                    <DataCell>
                      <Badge variant="warning">{w.status}</Badge>
                    </DataCell>
                    <DataCell className="flex gap-2">
                      <Button
                        size="sm"
                        disabled={busyEntry === w.id}
                        aria-label={`Mark ${w.customer_name} seated`}
                        onClick={() => void markEntry(w, SEATED)}
                      >
                        Mark Seated
                      </Button>
                      <Button
                        size="sm"
                        variant="outline"
                        disabled={busyEntry === w.id}
                        aria-label={`Mark ${w.customer_name} left`}
                        onClick={() => void markEntry(w, LEFT)}
                      >
                        Mark Left
                      </Button>
                    </DataCell>
                  </DataRow>
                ))}
              </DataList>
              {waitlist.length === 0 && (
                <p className="p-6 text-center text-sm text-muted-foreground">No parties waiting.</p>
              )}
            </CardContent>
          </Card>
        </TabsContent>
      </Tabs>

      <BookingDialog
        open={bookingOpen}
        onOpenChange={setBookingOpen}
        tables={tables}
        onSave={book}
      />
      <WaitlistDialog open={walkInOpen} onOpenChange={setWalkInOpen} onAdd={addWalkIn} />
    </div>
  );
}

export default function FloorMapPage(props: PageProps) {
  return <FloorPage pageId={props.pageId} />;
}
