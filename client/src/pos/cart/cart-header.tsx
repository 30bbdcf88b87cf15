import { PauseCircle, ShoppingCart, Trash2 } from 'lucide-react';
import { Button } from '@/ui';
import { unitCount } from './cart';
import { usePOS } from '../pos-context';

/** The panel's title with the units in the cart, and holding or clearing a cart that has lines. */
export function CartHeader() {
  const pos = usePOS();
  const empty = pos.cart.length === 0;
  return (
    <header className="flex items-center gap-2">
      <ShoppingCart className="size-5" aria-hidden />
      <h2 className="text-base font-bold">Current Order</h2>
      {!empty && (
        <>
          <span
            className="rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground"
            data-testid="cart-units"
          >
            {unitCount(pos.cart)}
          </span>
          <span className="flex-1" />
          <Button
            variant="outline"
            size="xs"
            title="Hold order for table"
            onClick={() => pos.holdCurrentOrder()}
          >
            <PauseCircle aria-hidden />
            Hold
          </Button>
          <Button
            variant="outline"
            size="xs"
            className="text-destructive"
            onClick={() => pos.clearCart()}
          >
            <Trash2 aria-hidden />
            Clear
          </Button>
        </>
      )}
    </header>
  );
}
