import { Button, Dialog, DialogContent, DialogDescription, DialogTitle } from '@/ui';
import { Trash2 } from 'lucide-react';
import type { HeldOrder } from './cart';

export function HeldOrdersDialog({
  open,
  onOpenChange,
  heldOrders,
  onRecall,
  onDelete,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  heldOrders: readonly HeldOrder[];
  onRecall(id: string): void;
  onDelete(id: string): void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl">
        <DialogTitle className="text-lg font-bold">Held / Parked Orders</DialogTitle>
        <DialogDescription className="mb-3 text-sm text-muted-foreground">
          Recall a saved order to continue billing or settle
        </DialogDescription>
        {heldOrders.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted-foreground">
            No held orders currently.
          </p>
        ) : (
          <ul className="space-y-2">
            {heldOrders.map((h) => (
              <li
                key={h.id}
                className="flex items-center gap-3 rounded-md border border-border p-2 text-sm"
              >
                <div className="min-w-0 flex-1">
                  <div className="font-semibold">
                    {h.id}{' '}
                    <span className="font-normal text-muted-foreground">
                      {String(h.order_type ?? '').replace('_', ' ')}
                      {h.table_number ? ` • ${h.table_number}` : ''}
                    </span>
                  </div>
                  <div className="text-xs text-muted-foreground">
                    {[h.customer_name || 'Guest', `${h.cart.length} items`, h.held_at].join(' • ')}
                  </div>
                </div>
                <span className="font-bold">₹{Number(h.subtotal || 0).toFixed(0)}</span>
                <Button
                  size="xs"
                  className="font-semibold"
                  onClick={() => {
                    onRecall(h.id);
                    onOpenChange(false);
                  }}
                >
                  Recall
                </Button>
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`Delete ${h.id}`}
                  className="p-1 text-destructive"
                  onClick={() => onDelete(h.id)}
                >
                  <Trash2 />
                </Button>
              </li>
            ))}
          </ul>
        )}
      </DialogContent>
    </Dialog>
  );
}
