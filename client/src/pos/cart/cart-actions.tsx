import { useState } from 'react';
import type { Order } from '@/data/orders/order-service';
import { Button } from '@/ui';
import { usePOS } from '../pos-context';
import { SettleDialog } from './settle-dialog';

function errorText(err: unknown, fallback: string): string {
  return err instanceof Error && err.message ? err.message : fallback;
}

/** The two ways to place the order: send it to the kitchen, or take payment and settle it. */
export function CartActions({ onOrderPlaced }: { onOrderPlaced(order: Order): void }) {
  const pos = usePOS();
  const [sending, setSending] = useState(false);
  const [settleOpen, setSettleOpen] = useState(false);
  const empty = pos.cart.length === 0;

  const sendKOT = async () => {
    if (empty) return;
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
      <div className="grid grid-cols-2 gap-2">
        <Button
          variant="primary-outline"
          className="font-semibold"
          disabled={empty || sending}
          onClick={() => void sendKOT()}
        >
          {sending ? 'Sending...' : 'Send KOT'}
        </Button>
        <Button className="font-semibold" disabled={empty} onClick={() => setSettleOpen(true)}>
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
        }}
      />
    </>
  );
}
