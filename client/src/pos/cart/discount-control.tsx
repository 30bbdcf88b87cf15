import { useState } from 'react';
import { discountOn, type DiscountType } from '@/core/bill';
import { ManagerApprovalDialog } from '@/core/manager-approval';
import { Button } from '@/ui';
import { kCartInput } from './cart-field';
import { usePOS } from '../pos-context';
import { useDiscountApproval } from './use-discount-approval';

const kPercentDiscounts = [5, 10, 15];

/**
 * The discount in force, and (opened) the preset percentages, a flat amount and a reset. A
 * discount above the threshold by a member who may not give one asks for a manager's PIN: a
 * preset at once (and is applied only once approved), a typed amount from the line under it.
 */
export function DiscountControl() {
  const pos = usePOS();
  const approval = useDiscountApproval();
  const [open, setOpen] = useState(false);
  /** The discount waiting for a manager's PIN while the dialog is open. */
  const [pending, setPending] = useState<{ type: DiscountType; value: number } | null>(null);
  const choose = (type: DiscountType, value: number) => {
    if (approval.above(discountOn(pos.subtotal, type, value))) setPending({ type, value });
    else pos.setDiscount(type, value);
  };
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
              onClick={() => choose('percentage', pct)}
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
      {approval.missing && !pending && (
        <div role="alert" className="flex items-center justify-between gap-2 text-destructive">
          <span>{approval.reason}</span>
          <Button
            size="xs"
            variant="outline"
            onClick={() => setPending({ type: pos.discountType, value: pos.discountValue })}
          >
            Manager PIN
          </Button>
        </div>
      )}
      <ManagerApprovalDialog
        open={pending !== null}
        onOpenChange={(next) => (next ? undefined : setPending(null))}
        action="discount.override"
        reason={approval.reason}
        onApproved={(granted) => {
          if (pending) pos.setDiscount(pending.type, pending.value, granted.token);
          setPending(null);
        }}
      />
    </div>
  );
}
