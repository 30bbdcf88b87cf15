import { CalendarPlus, RefreshCw, UserPlus } from 'lucide-react';
import type { RefreshThrottle } from '@/core/refresh-throttle';
import { Button, cn } from '@/ui';
import type { FloorView } from './floor-model';

/** The page's title, the add action of the tab shown, and the throttled refresh. */
export function FloorToolbar({
  view,
  onBook,
  onAddWalkIn,
  throttle,
  onRefresh,
}: {
  view: FloorView;
  onBook(): void;
  onAddWalkIn(): void;
  throttle: RefreshThrottle;
  onRefresh(): void;
}) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h1 className="text-2xl font-bold">Tables, Reservations &amp; Guest Waitlist</h1>
        <p className="text-sm text-muted-foreground">
          Dining area table floor maps, advance table bookings, and live customer queue waitlist
        </p>
      </div>
      <div className="ml-auto flex items-center gap-2">
        {view === 'reservations' && (
          <Button variant="module" onClick={onBook}>
            <CalendarPlus /> Book Table Reservation
          </Button>
        )}
        {view === 'waitlist' && (
          <Button variant="module" onClick={onAddWalkIn}>
            <UserPlus /> Add to Waitlist
          </Button>
        )}
        <Button variant="outline" onClick={onRefresh} disabled={!throttle.canRefresh}>
          <RefreshCw className={cn(throttle.isRefreshing && 'animate-spin')} />
          Refresh Floor ({throttle.formattedCountdown})
        </Button>
      </div>
    </div>
  );
}
