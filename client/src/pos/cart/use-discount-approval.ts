import { useAccess } from '@/core/access';
import { needsDiscountApproval } from '@/core/permissions';
import { usePOS } from '../pos-context';

/**
 * Whether a discount needs a manager's PIN at this counter: one above the threshold, given by
 * a member whose role may not override it. `missing` is true while the discount in force
 * needs an approval the cart does not hold; the order cannot be placed until it does.
 */
export function useDiscountApproval() {
  const pos = usePOS();
  const access = useAccess();
  const threshold = access.discountThresholdPercent;
  const above = (discount: number) =>
    needsDiscountApproval(access.granted, discount, pos.subtotal, threshold);
  return {
    above,
    missing: above(pos.discountAmount) && pos.approvalToken === '',
    reason: `A manager's PIN is needed for a discount above ${threshold}%`,
  };
}
