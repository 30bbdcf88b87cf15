import { useState } from 'react';
import { Button } from '@/ui';
import { kCartInput } from './cart-field';
import { usePOS } from '../pos-context';

const kPercentDiscounts = [5, 10, 15];

/** The discount in force, and (opened) the preset percentages, a flat amount and a reset. */
export function DiscountControl() {
  const pos = usePOS();
  const [open, setOpen] = useState(false);
  const active = pos.discountType !== 'none';
  const packaging = pos.orderType === 'takeaway' || pos.orderType === 'delivery';
  return (
    <div className="space-y-2 text-sm">
      <div className="flex items-center justify-between">
        <Button
          variant="link"
          size="inline"
          onClick={() => setOpen((o) => !o)}
          aria-expanded={open}
        >
          {pos.discountAmount > 0
            ? `Discount: ₹${pos.discountAmount.toFixed(0)} applied`
            : 'Apply Discount / Coupon'}
        </Button>
        {packaging && (
          <span className="text-xs text-muted-foreground">Packaging: ₹{pos.chargeAmount}</span>
        )}
      </div>
      {open && (
        <div className="flex flex-wrap items-center gap-2">
          {kPercentDiscounts.map((pct) => (
            <Button
              key={pct}
              variant="choice"
              size="inline"
              className="px-2 py-1"
              aria-pressed={pos.discountType === 'percentage' && pos.discountValue === pct}
              onClick={() => pos.setDiscount('percentage', pct)}
            >
              {pct}%
            </Button>
          ))}
          <input
            type="number"
            className={`${kCartInput} w-24`}
            placeholder="Flat ₹"
            aria-label="Flat ₹"
            value={pos.discountType === 'flat' ? pos.discountValue : ''}
            onChange={(e) => {
              const n = Number(e.target.value);
              pos.setDiscount('flat', Number.isFinite(n) ? Math.max(0, n) : 0);
            }}
          />
          {active && (
            <Button
              variant="ghost"
              size="inline"
              className="text-xs text-destructive"
              onClick={() => pos.setDiscount('none', 0)}
            >
              Reset
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
