import { CloudOff, RefreshCw, TriangleAlert } from 'lucide-react';
import { useState, useSyncExternalStore } from 'react';
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  DialogTrigger,
} from '@/ui';
import { outbox as sharedOutbox, type Outbox, type OutboxEntry } from './outbox';

function when(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
}

/**
 * Header indicator of writes the back end has not taken yet: their number while there are
 * any, a "Sync now" action, and the writes the back end refused, which stay listed until the
 * user retries or dismisses each one.
 */
export function OutboxIndicator({ outbox = sharedOutbox }: { outbox?: Outbox }) {
  const { pending, refused, syncing } = useSyncExternalStore(
    (listener) => outbox.subscribe(listener),
    () => outbox.getSnapshot(),
  );
  const [open, setOpen] = useState(false);
  if (pending.length === 0 && refused.length === 0) return null;

  const syncNow = () => void outbox.flush();
  const row = (entry: OutboxEntry) => (
    <div className="flex flex-col gap-0.5">
      <span className="font-medium">{entry.label}</span>
      <span className="text-xs text-muted-foreground">{when(entry.createdAt)}</span>
    </div>
  );

  return (
    <div className="flex items-center gap-2" data-testid="outbox-indicator">
      {pending.length > 0 && !syncing && (
        <span role="status" className="hidden text-xs text-muted-foreground lg:inline">
          Saved offline — will send when the server answers
        </span>
      )}
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogTrigger asChild>
          <Button variant="outline" size="sm" aria-label="Show unsynced changes">
            {pending.length > 0 && (
              <>
                <CloudOff />
                <span>{pending.length} unsynced</span>
              </>
            )}
            {refused.length > 0 && (
              <Badge variant="destructive">
                <TriangleAlert className="size-3" />
                {refused.length} refused
              </Badge>
            )}
          </Button>
        </DialogTrigger>
        <DialogContent>
          <DialogTitle>Unsynced changes</DialogTitle>
          <DialogDescription>
            Changes made while the server could not be reached are kept on this device and sent in
            order as soon as it answers again.
          </DialogDescription>
          {pending.length > 0 && (
            <section aria-label="Waiting to be sent" className="flex flex-col gap-2 text-sm">
              <h3 className="font-semibold">Waiting to be sent ({pending.length})</h3>
              <ul className="flex flex-col gap-2">
                {pending.map((entry) => (
                  <li key={entry.key}>{row(entry)}</li>
                ))}
              </ul>
            </section>
          )}
          {refused.length > 0 && (
            <section aria-label="Refused by the server" className="flex flex-col gap-2 text-sm">
              <h3 className="font-semibold text-destructive">
                Refused by the server ({refused.length})
              </h3>
              <ul className="flex flex-col gap-3">
                {refused.map((entry) => (
                  <li key={entry.key} className="flex items-start justify-between gap-3">
                    <div className="flex flex-col gap-0.5">
                      {row(entry)}
                      <span className="text-xs text-destructive">{entry.refused?.message}</span>
                    </div>
                    <div className="flex gap-1">
                      <Button
                        size="sm"
                        variant="outline"
                        onClick={() => void outbox.retry(entry.key)}
                      >
                        Retry
                      </Button>
                      <Button
                        size="sm"
                        variant="ghost"
                        onClick={() => void outbox.dismiss(entry.key)}
                      >
                        Dismiss
                      </Button>
                    </div>
                  </li>
                ))}
              </ul>
            </section>
          )}
          {pending.length > 0 && (
            <Button onClick={syncNow} disabled={syncing}>
              <RefreshCw className={syncing ? 'animate-spin' : undefined} />
              Sync now
            </Button>
          )}
        </DialogContent>
      </Dialog>
      {pending.length > 0 && (
        <Button variant="ghost" size="sm" onClick={syncNow} disabled={syncing}>
          <RefreshCw className={syncing ? 'animate-spin' : undefined} />
          Sync now
        </Button>
      )}
    </div>
  );
}
