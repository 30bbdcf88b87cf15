import { RefreshCw } from 'lucide-react';
import type { RefreshThrottle } from '@/core/refresh-throttle';
import { Button, Input } from '@/ui';

/** The page's title, the day shown and the throttled refresh. */
export function OrdersLogHeader({
  date,
  onDate,
  throttle,
  onRefresh,
}: {
  date: string;
  onDate(date: string): void;
  throttle: RefreshThrottle;
  onRefresh(): Promise<void>;
}) {
  return (
    <div className="flex flex-wrap items-end justify-between gap-3">
      <div>
        <h1 className="text-2xl font-black">Orders Management &amp; Intelligence</h1>
        <p className="text-sm text-muted-foreground">
          Omnichannel order dispatch, table billing, GST invoices &amp; customer 360 insights
        </p>
      </div>
      <div className="flex items-center gap-2">
        <Input
          type="date"
          aria-label="Order date"
          className="w-40"
          value={date}
          onChange={(e) => onDate(e.target.value)}
        />
        <Button
          variant="outline"
          disabled={!throttle.canRefresh}
          onClick={() => void throttle.triggerRefresh(onRefresh)}
        >
          <RefreshCw aria-hidden />
          {throttle.remainingSeconds > 0 ? `Wait (${throttle.formattedCountdown})` : 'Refresh'}
        </Button>
      </div>
    </div>
  );
}
