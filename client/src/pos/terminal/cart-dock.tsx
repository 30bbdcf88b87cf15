import { memo, useCallback, useState } from 'react';
import { ShoppingCart } from 'lucide-react';
import type { Order } from '@/data/orders/order-service';
import { Button, Dialog, DialogContent, DialogDescription, DialogTitle } from '@/ui';
import { unitCount } from '../cart/cart';
import { CartPanel } from '../cart/cart-panel';
import { usePOS } from '../pos-context';

// Memoised so that the dock's own state (the compact dialog) does not re-render the panel; it
// still re-renders on the cart state it reads.
const DockedCartPanel = memo(CartPanel);

/**
 * Where the cart sits beside the grid: a side panel on wide screens, and on narrow ones a
 * floating cart button that opens the panel in a dialog. Memoised by the terminal, so a
 * keystroke in the search skips it.
 */
export const CartDock = memo(function CartDock({
  onOrderPlaced,
}: {
  onOrderPlaced?: (order: Order) => void;
}) {
  const pos = usePOS();
  const [compactOpen, setCompactOpen] = useState(false);
  const units = unitCount(pos.cart);

  const placed = useCallback(
    (order: Order) => {
      setCompactOpen(false);
      onOrderPlaced?.(order);
    },
    [onOrderPlaced],
  );

  return (
    <>
      <aside
        className="hidden w-full max-w-[390px] min-w-[320px] rounded-lg border border-border lg:flex lg:flex-col"
        // Its own composited layer: a keystroke or a tap on the grid redraws the page around the
        // cart without re-recording the cart's lines and icons into that page's layer.
        style={{ contain: 'strict', willChange: 'transform' }}
      >
        <DockedCartPanel onOrderPlaced={placed} />
      </aside>

      {units > 0 && (
        <Button
          shape="pill"
          size="block"
          className="fixed right-4 bottom-4 z-40 px-4 py-3 font-bold shadow-lg lg:hidden"
          onClick={() => setCompactOpen(true)}
        >
          <ShoppingCart aria-hidden />
          Cart ({units} items • ₹{pos.totalAmount.toFixed(0)})
        </Button>
      )}
      <Dialog open={compactOpen} onOpenChange={setCompactOpen}>
        <DialogContent className="flex h-[85vh] max-w-md flex-col gap-0 overflow-hidden p-0">
          <DialogTitle className="sr-only">Current Order</DialogTitle>
          <DialogDescription className="sr-only">Cart of the order being built</DialogDescription>
          <DockedCartPanel onOrderPlaced={placed} />
        </DialogContent>
      </Dialog>
    </>
  );
});
