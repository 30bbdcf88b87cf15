import { useState } from 'react';
import type { Order } from '@/data/orders/order-service';
import { Button } from '@/ui';
import { kChooseTable, usePOS } from '../pos-context';
import { SettleDialog } from './settle-dialog';
import { useDiscountApproval } from './use-discount-approval';

function errorText(err: unknown, fallback: string): string {
  return err instanceof Error && err.message ? err.message : fallback;
}

/** The two ways to place the order: send it to the kitchen, or take payment and settle it. */
export function CartActions({ onOrderPlaced }: { onOrderPlaced(order: Order): void }) {
  const pos = usePOS();
  const [sending, setSending] = useState(false);
  const [settleOpen, setSettleOpen] = useState(false);
  const empty = pos.cart.length === 0;
  // A dine-in order needs a table of this outlet before it can be placed.
  const needsTable =
    pos.orderType === 'dine_in' && !pos.tables.some((t) => t.id === pos.selectedTableId);
  // A discount that needs a manager's PIN waits for it; the discount control asks for it.
  const approvalMissing = useDiscountApproval().missing;
  const blocked = empty || needsTable || approvalMissing;

  const sendKOT = async () => {
    if (blocked) return;
    setSending(true);
    try {
      onOrderPlaced(await pos.sendKOT());
    } catch (err) {
      window.alert(errorText(err, 'Failed to send KOT'));
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      {!empty && needsTable && (
        <p role="alert" className="text-sm font-semibold text-destructive">
          {kChooseTable} to place a dine-in order
        </p>
      )}
      <div className="grid grid-cols-2 gap-2">
        <Button
          variant="primary-outline"
          className="font-semibold"
          disabled={blocked || sending}
          onClick={() => void sendKOT()}
        >
          {sending ? 'Sending...' : 'Send KOT'}
        </Button>
        <Button className="font-semibold" disabled={blocked} onClick={() => setSettleOpen(true)}>
          Pay &amp; Settle (₹{pos.totalAmount.toFixed(0)})
        </Button>
      </div>

      <SettleDialog
        open={settleOpen}
        onOpenChange={setSettleOpen}
        settle={pos.settleOrder}
        onFinished={onOrderPlaced}
        summary={{
          total: pos.totalAmount,
          subtotal: pos.subtotal,
          discount: pos.discountAmount,
          charge: pos.chargeAmount,
          cgst: pos.cgstAmount,
          sgst: pos.sgstAmount,
          orderType: pos.orderType,
          tableNumber: pos.orderType === 'dine_in' ? pos.selectedTableName : undefined,
          customerName: pos.customerName,
          customerPhone: pos.customerPhone,
          pointsRedeemed: pos.pointsRedeemed,
        }}
      />
    </>
  );
}
