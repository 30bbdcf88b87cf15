import { useState } from 'react';
import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { tableService } from '@/data/tables/table-service';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui';
import { BookingDialog } from './booking-dialog';
import { FloorToolbar } from './floor-toolbar';
import { viewFromPage, type FloorView } from './floor-model';
import { ReservationList } from './reservation-list';
import { TableList } from './table-list';
import { useFloorData, type FloorTables } from './use-floor-data';
import { WaitlistDialog } from './waitlist-dialog';
import { WaitlistQueue } from './waitlist-queue';

export type { FloorTables } from './use-floor-data';

/** Tables, reservations and the waitlist as three tabs, with booking and walk-in dialogs. */
export function FloorPage({
  pageId,
  service = tableService,
}: Pick<PageProps, 'pageId'> & { service?: FloorTables }) {
  const floor = useFloorData(service);
  const [view, setView] = useState<FloorView>(() => viewFromPage(pageId));
  const [statusFilter, setStatusFilter] = useState('all');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [bookingOpen, setBookingOpen] = useState(false);
  const [walkInOpen, setWalkInOpen] = useState(false);
  const throttle = useRefreshThrottle('tables', 300);

  async function refresh() {
    await throttle.triggerRefresh(() => floor.load(true));
    setPage(1);
  }

  return (
    <div className="flex flex-col gap-4 p-6">
      <FloorToolbar
        view={view}
        onBook={() => setBookingOpen(true)}
        onAddWalkIn={() => setWalkInOpen(true)}
        throttle={throttle}
        onRefresh={() => void refresh()}
      />

      <Tabs value={view} onValueChange={(v) => setView(viewFromPage(v))}>
        <TabsList>
          <TabsTrigger value="floor">Floor</TabsTrigger>
          <TabsTrigger value="reservations">Reservations</TabsTrigger>
          <TabsTrigger value="waitlist">Waitlist</TabsTrigger>
        </TabsList>

        <TabsContent value="floor">
          <TableList
            tables={floor.tables}
            statusFilter={statusFilter}
            onStatusFilter={(s) => {
              setStatusFilter(s);
              setPage(1);
            }}
            search={search}
            onSearch={(text) => {
              setSearch(text);
              setPage(1);
            }}
            page={page}
            onPage={setPage}
          />
        </TabsContent>
        <TabsContent value="reservations">
          <ReservationList reservations={floor.reservations} />
        </TabsContent>
        <TabsContent value="waitlist">
          <WaitlistQueue
            waitlist={floor.waitlist}
            error={floor.waitlistError}
            busyEntry={floor.busyEntry}
            onMark={(entry, status) => void floor.markEntry(entry, status)}
          />
        </TabsContent>
      </Tabs>

      <BookingDialog
        open={bookingOpen}
        onOpenChange={setBookingOpen}
        tables={floor.tables}
        onSave={floor.book}
      />
      <WaitlistDialog open={walkInOpen} onOpenChange={setWalkInOpen} onAdd={floor.addWalkIn} />
    </div>
  );
}

export default function FloorMapPage(props: PageProps) {
  return <FloorPage pageId={props.pageId} />;
}
