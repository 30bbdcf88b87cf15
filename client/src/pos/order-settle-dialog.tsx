import { useState } from 'react';
import { CheckCircle2 } from 'lucide-react';
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogTitle,
} from '@/ui';
import type { OrderDetail } from '@/data/order-service';
import type { SettlementTender } from './cart';
import { orderTypeText } from './orders-filter';
import {
  buildTender,
  initialTender,
  tenderReady,
  TenderForm,
  type TenderLabels,
} from './tender-form';

const kOrderTenderLabels: TenderLabels = {
  heading: 'Select Tender Method',
  upiText: 'Scan Dynamic UPI QR code via GPay / PhonePe / Paytm / BHIM',
  cardLast4: 'Swipe on Card Terminal & Enter Last 4 Digits',
  cardReference: 'Card Auth / Machine Approval Code (Optional)',
};

export interface OrderSettleDialogProps {
  open: boolean;
  detail: OrderDetail | null;
  onClose(): void;
  onSuccess(): void;
  /** Records the tender as the order's payment; a rejection keeps the dialog on its form. */
  onPayment(orderId: number, tender: SettlementTender): Promise<unknown>;
}

/** Collects the tender for an existing unpaid order. */
export function OrderSettleDialog({
  open,
  detail,
  onClose,
  onSuccess,
  onPayment,
}: OrderSettleDialogProps) {
  return (
    <Dialog open={open && detail !== null} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-xl">
        {/* Mounted only while open, so every opening starts a fresh form. */}
        {open && detail && (
          <SettleBody
            detail={detail}
            onClose={onClose}
            onSuccess={onSuccess}
            onPayment={onPayment}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}

function SettleBody({
  detail,
  onClose,
  onSuccess,
  onPayment,
}: Omit<OrderSettleDialogProps, 'open' | 'detail'> & { detail: OrderDetail }) {
  // The detail is fetched again after the payment; the dialog keeps what it collected for.
  const [order] = useState(detail);
  const due = Number(order.grand_total) || 0;
  const [form, setForm] = useState(() => initialTender(due));
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<SettlementTender | null>(null);

  if (done) return <SuccessView order={order} tender={done} due={due} onDone={onClose} />;

  const confirm = async () => {
    setBusy(true);
    const tender = buildTender(form, due, {
      name: order.customer_name,
      phone: order.customer_phone,
    });
    try {
      await onPayment(order.id, tender);
      setDone(tender);
      onSuccess();
    } catch (err) {
      window.alert(err instanceof Error && err.message ? err.message : 'Failed to settle payment');
    } finally {
      setBusy(false);
    }
  };

  const badge =
    orderTypeText(order.order_type) + (order.table_number ? ` • ${order.table_number}` : '');
  return (
    <div className="space-y-4">
      <div>
        <DialogTitle className="flex items-center gap-2 text-lg font-bold">
          Settle Order {order.order_number}
          <Badge variant="secondary">{badge}</Badge>
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          Collect tender from customer and update bill payment status
        </DialogDescription>
      </div>

      <div className="flex items-start justify-between rounded-lg bg-muted p-3">
        <div>
          <div className="text-xs text-muted-foreground">Amount Due</div>
          <div className="text-2xl font-black" data-testid="settle-due">
            ₹{due.toFixed(2)}
          </div>
        </div>
        <div className="text-right text-xs">
          <div>Subtotal: ₹{(Number(order.subtotal) || 0).toFixed(0)}</div>
          {order.discount_total > 0 && <div>Discount: -₹{order.discount_total.toFixed(0)}</div>}
          <div>GST Taxes: ₹{(Number(order.tax_total) || 0).toFixed(2)}</div>
        </div>
      </div>

      <TenderForm total={due} value={form} onChange={setForm} labels={kOrderTenderLabels} />

      {order.customer_name && (
        <div className="flex justify-between rounded-md border border-border p-2 text-sm">
          <span>{order.customer_name}</span>
          <span>{order.customer_phone}</span>
        </div>
      )}

      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={busy || !tenderReady(form, due)} onClick={() => void confirm()}>
          {busy ? 'Recording Payment...' : `Settle & Pay ₹${due.toFixed(0)}`}
        </Button>
      </DialogFooter>
    </div>
  );
}

function SuccessView({
  order,
  tender,
  due,
  onDone,
}: {
  order: OrderDetail;
  tender: SettlementTender;
  due: number;
  onDone(): void;
}) {
  const change = tender.method === 'cash' ? (tender.change_amount ?? 0) : 0;
  const row = (label: string, value: string) => (
    <div className="flex justify-between">
      <span className="text-muted-foreground">{label}</span>
      <span className="font-semibold">{value}</span>
    </div>
  );
  return (
    <div className="space-y-4 text-center">
      <CheckCircle2 className="mx-auto size-12 text-emerald-600" aria-hidden />
      <DialogTitle className="text-lg font-bold">Payment Settled Successfully</DialogTitle>
      <DialogDescription className="text-sm text-muted-foreground">
        Order {order.order_number} marked as Paid &amp; Invoice Generated
      </DialogDescription>
      <div className="space-y-1 rounded-lg bg-muted p-3 text-left text-sm">
        {row('Order ID:', order.order_number)}
        {row('Payment Method:', tender.method)}
        {row('Amount Paid:', `₹${due.toFixed(2)}`)}
        {change > 0 && row('Change Returned:', `₹${change.toFixed(2)}`)}
      </div>
      <Button className="w-full" onClick={onDone}>
        Done &amp; Return to Orders
      </Button>
    </div>
  );
}
