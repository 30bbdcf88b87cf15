import { CloudOff, FlaskConical } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { Badge } from '../ui/badge';
import { getConnectionStatus, subscribeConnectionStatus } from './connection-status';
import { outletTime } from './outlet-clock';
import { useOutletProfile } from './use-outlet-profile';

/** Header badge of the built-in demo, so sample records are never taken for real ones. */
export function DemoBadge() {
  return (
    <Badge variant="warning" data-testid="demo-badge">
      <FlaskConical className="size-3" aria-hidden />
      Demo data
    </Badge>
  );
}

/** A strip under the header while the screens show data kept from before the server went away. */
export function OfflineBanner() {
  const { offlineDataAt } = useSyncExternalStore(subscribeConnectionStatus, getConnectionStatus);
  const outlet = useOutletProfile();
  if (offlineDataAt === null) return null;
  return (
    <div
      role="status"
      className="flex items-center gap-2 border-b border-amber-500/40 bg-amber-500/10 px-4 py-1.5 text-sm text-amber-700 dark:text-amber-300"
    >
      <CloudOff className="size-4" aria-hidden />
      Offline — showing data from {outletTime(offlineDataAt, outlet)}
    </div>
  );
}
