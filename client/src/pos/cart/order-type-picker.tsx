import { Button } from '@/ui';
import type { OrderType } from './cart';
import { usePOS } from '../pos-context';

const kOrderTypes: { id: OrderType; label: string }[] = [
  { id: 'dine_in', label: 'Dine In' },
  { id: 'takeaway', label: 'Takeaway' },
  { id: 'delivery', label: 'Delivery' },
];

/** Dine in, takeaway or delivery, as one segmented control. */
export function OrderTypePicker() {
  const pos = usePOS();
  return (
    <div
      className="grid grid-cols-3 gap-1 rounded-lg bg-muted p-1"
      role="radiogroup"
      aria-label="Order type"
    >
      {kOrderTypes.map((t) => (
        <Button
          key={t.id}
          variant="segment"
          size="inline"
          className="py-1 text-sm"
          role="radio"
          aria-checked={pos.orderType === t.id}
          onClick={() => pos.setOrderType(t.id)}
        >
          {t.label}
        </Button>
      ))}
    </div>
  );
}
