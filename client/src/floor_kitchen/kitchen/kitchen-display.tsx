import { useCallback, useEffect, useState } from 'react';
import { CheckCircle2, ChefHat, Clock, RefreshCw } from 'lucide-react';
import { outletTime, type OutletClock } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import { Badge, Button, Card, EmptyState, cn } from '@/ui';
import {
  kitchenTicketService,
  type KitchenTicket,
  type KitchenTicketService,
} from './kitchen-ticket-service';

export type TicketSource = Pick<KitchenTicketService, 'getTickets' | 'updateTicketStatus'>;

/** The colour of a card's top border: green when done, amber while cooking, else blue. */
export function ticketBorder(status: string): string {
  if (status === 'ready' || status === 'completed') return 'border-t-emerald-500';
  if (status === 'in_prep') return 'border-t-amber-500';
  return 'border-t-blue-500';
}

/** Hour and minute on the outlet's clock, whatever the terminal's zone; "--:--" when unreadable. */
export function clockTime(iso: string, clock: Pick<OutletClock, 'timeZone'>): string {
  return outletTime(iso, clock) || '--:--';
}

function TicketCard({
  ticket,
  clock,
  onBump,
}: {
  ticket: KitchenTicket;
  clock: Pick<OutletClock, 'timeZone'>;
  onBump: () => void;
}) {
  const ready = ticket.status === 'ready';
  const kind = ticket.table_number
    ? `${ticket.order_type} (${ticket.table_number})`
    : ticket.order_type;
  return (
    <Card
      data-testid="kitchen-ticket"
      data-status={ticket.status}
      className={cn('flex flex-col border-t-4', ticketBorder(ticket.status))}
    >
      <div className="flex items-center justify-between gap-2 p-4 pb-2">
        <h3 className="text-lg font-bold">{ticket.ticket_number || 'No ticket number'}</h3>
        <Badge variant="secondary">{kind.toUpperCase()}</Badge>
      </div>
      <p className="px-4 text-sm text-muted-foreground">
        Station: <b className="text-foreground">{ticket.station_name}</b>
      </p>
      <div className="flex flex-1 flex-col gap-2 p-4">
        {ticket.items.map((item, i) => (
          <div key={`${item.id}-${i}`} className="rounded-md border border-border bg-muted/40 p-2">
            <p className="font-semibold">
              {item.quantity}x {item.name}
            </p>
            {item.addons?.map((addon, j) => (
              <p key={j} className="text-xs">
                + {addon}
              </p>
            ))}
            {item.notes && (
              <p className="text-xs text-amber-600 dark:text-amber-400">Note: {item.notes}</p>
            )}
          </div>
        ))}
      </div>
      <div className="flex items-center justify-between gap-2 border-t border-border p-4">
        <span className="flex items-center gap-1 text-sm text-muted-foreground">
          <Clock className="size-4" aria-hidden /> {clockTime(ticket.created_at, clock)}
        </span>
        <Button
          size="sm"
          variant={ready ? 'outline' : 'module'}
          onClick={ready ? undefined : onBump}
        >
          <CheckCircle2 />
          {ready ? 'Marked Ready' : 'Bump Ready'}
        </Button>
      </div>
    </Card>
  );
}

/** The live wall of kitchen order tickets; a bump is stored so every screen sees it. */
export function KitchenDisplay({ source = kitchenTicketService }: { source?: TicketSource }) {
  const [tickets, setTickets] = useState<KitchenTicket[]>([]);
  const [loading, setLoading] = useState(false);
  const outlet = useOutletProfile();

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setTickets([...(await source.getTickets())]);
    } finally {
      setLoading(false);
    }
  }, [source]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load();
  }, [load]);

  async function bump(id: number) {
    setTickets((list) => list.map((t) => (t.id === id ? { ...t, status: 'ready' } : t)));
    // Queued or taken, the wall keeps the bump; refused, it shows the back end's status again.
    if (!(await source.updateTicketStatus(id, 'ready'))) await load();
  }

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Kitchen Display System (KDS)</h1>
          <p className="text-sm text-muted-foreground">
            Live order ticket wall and preparation status for kitchen staff
          </p>
        </div>
        <Button variant="outline" onClick={() => void load()} disabled={loading}>
          <RefreshCw className={cn(loading && 'animate-spin')} />
          Refresh KDS Tickets
        </Button>
      </div>
      {tickets.length === 0 ? (
        <EmptyState icon={ChefHat} title="All kitchen tickets cleared!" />
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
          {tickets.map((t) => (
            <TicketCard key={t.id} ticket={t} clock={outlet} onBump={() => void bump(t.id)} />
          ))}
        </div>
      )}
    </div>
  );
}

export default function KitchenDisplayPage() {
  return <KitchenDisplay />;
}
