import { redeemablePoints } from './cart';
import { usePOS } from '../pos-context';

/** The bill as it stands: subtotal, discount and charge when there are any, GST and total. */
export function CartTotals() {
  const pos = usePOS();
  return (
    <dl className="space-y-0.5 text-sm" aria-label="Bill">
      <BillRow label="Subtotal" value={`₹${pos.subtotal.toFixed(2)}`} />
      {pos.discountAmount > 0 && (
        <BillRow label="Discount" value={`-₹${pos.discountAmount.toFixed(2)}`} />
      )}
      {pos.chargeAmount > 0 && (
        <BillRow label={pos.chargeName} value={`+₹${pos.chargeAmount.toFixed(2)}`} />
      )}
      <BillRow label="GST (CGST 2.5% + SGST 2.5%)" value={`₹${pos.taxAmount.toFixed(2)}`} />
      <BillRow
        label="Grand Total"
        value={`₹${pos.totalAmount.toFixed(2)}`}
        strong
        testId="grand-total"
      />
      {pos.pointsRedeemed > 0 && (
        <BillRow
          label={`Loyalty points redeemed`}
          value={`-₹${redeemablePoints(pos.pointsRedeemed, pos.totalAmount).toFixed(2)}`}
        />
      )}
    </dl>
  );
}

function BillRow({
  label,
  value,
  strong,
  testId,
}: {
  label: string;
  value: string;
  strong?: boolean;
  testId?: string;
}) {
  return (
    <div
      className={`flex justify-between ${strong ? 'border-t border-border pt-1 text-base font-black' : ''}`}
    >
      <dt>{label}</dt>
      <dd data-testid={testId}>{value}</dd>
    </div>
  );
}
