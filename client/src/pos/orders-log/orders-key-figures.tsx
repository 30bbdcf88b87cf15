import { KeyFigure } from '@/ui';
import { wholeRupees, type OrderFigures } from './orders-filter';

/** Count, revenue, active orders and average value of the orders the filters leave. */
export function OrdersKeyFigures({ figures }: { figures: OrderFigures }) {
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
      <KeyFigure label="Total Orders" value={String(figures.count)} />
      <KeyFigure label="Total Revenue" value={wholeRupees(figures.revenue)} />
      <KeyFigure label="In Kitchen / Active" value={String(figures.active)} />
      <KeyFigure label="Average Order Value" value={wholeRupees(figures.average)} />
    </div>
  );
}
