import type { Order } from '@/data/orders/order-service';
import { CartActions } from './cart-actions';
import { CartHeader } from './cart-header';
import { CartLines } from './cart-lines';
import { CartTotals } from './cart-totals';
import { CustomerFields } from './customer-fields';
import { DiscountControl } from './discount-control';
import { OrderTypePicker } from './order-type-picker';
import { ServiceFields } from './service-fields';

/** The order being built: customer, table, lines, discount, bill and the two ways to place it. */
export function CartPanel({ onOrderPlaced }: { onOrderPlaced(order: Order): void }) {
  return (
    <section
      className="flex h-full min-h-0 flex-col gap-3 bg-card p-3 text-card-foreground"
      aria-label="Current Order"
    >
      <CartHeader />
      <OrderTypePicker />
      <CustomerFields />
      <ServiceFields />
      <CartLines />
      <DiscountControl />
      <CartTotals />
      <CartActions onOrderPlaced={onOrderPlaced} />
    </section>
  );
}
