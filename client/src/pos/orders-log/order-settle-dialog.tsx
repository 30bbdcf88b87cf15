import { useState } from 'react';
import { Dialog, DialogContent } from '@/ui';
import type { OrderDetail, RecordPaymentResult } from '@/data/orders/order-service';
import type { SettlementTender } from '../cart/cart';
import { orderTypeText } from './orders-filter';
import { kOutcomeTexts, SettleForm, SettleSuccess, type SettleTexts } from '../cart/settle-frame';
import type { TenderLabels } from '../cart/tender-form';

const kOrderTenderLabels: TenderLabels = {
  heading: 'Select Tender Method',
  upiText: 'Scan Dynamic UPI QR code via GPay / PhonePe / Paytm / BHIM',
  cardLast4: 'Swipe on Card Terminal & Enter Last 4 Digits',
  cardReference: 'Card Auth / Machine Approval Code (Optional)',
};

/** What the dialog reads of a payment's answer; every part may be missing. */
type Answer = Partial<Pick<RecordPaymentResult, 'outcome' | 'invoice' | 'amount_due'>> & {
  payment?: { change_amount?: number };
};

const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object';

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
  // What is left to pay: the back end's amount due after earlier payments, else the total.
  const due = Number(order.amount_due ?? order.grand_total) || 0;
  const [done, setDone] = useState<{ tender: SettlementTender; result: Answer } | null>(null);

  if (done) {
    const { tender, result } = done;
    const change =
      tender.method === 'cash' ? (result.payment?.change_amount ?? tender.change_amount ?? 0) : 0;
    const rows: [string, string][] = [
      ['Order ID:', order.order_number],
      ['Payment Method:', tender.method],
      ['Amount Paid:', `₹${due.toFixed(2)}`],
    ];
    if (result.invoice?.invoice_number) rows.push(['Invoice No:', result.invoice.invoice_number]);
    if (result.outcome === 'partly_paid' && result.amount_due !== undefined) {
      rows.push(['Still Due:', `₹${result.amount_due.toFixed(2)}`]);
    }
    if (change > 0) rows.push(['Change Returned:', `₹${change.toFixed(2)}`]);
    const outcome =
      result.outcome === 'partly_paid' || result.outcome === 'queued'
        ? kOutcomeTexts[result.outcome]
        : {
            title: undefined,
            description: `Order ${order.order_number} marked as Paid & Invoice Generated`,
          };
    return (
      <SettleSuccess
        title={outcome.title}
        description={outcome.description}
        rows={rows}
        nextLabel="Done & Return to Orders"
        onNext={onClose}
      />
    );
  }

  const texts: SettleTexts = {
    title: `Settle Order ${order.order_number}`,
    badge: orderTypeText(order.order_type) + (order.table_number ? ` • ${order.table_number}` : ''),
    description: 'Collect tender from customer and update bill payment status',
    amountLabel: 'Amount Due',
    amountTestId: 'settle-due',
    breakdown: (
      <>
        <div>Subtotal: ₹{(Number(order.subtotal) || 0).toFixed(0)}</div>
        {order.discount_total > 0 && <div>Discount: -₹{order.discount_total.toFixed(0)}</div>}
        <div>GST Taxes: ₹{(Number(order.tax_total) || 0).toFixed(2)}</div>
      </>
    ),
    confirmLabel: `Settle & Pay ₹${due.toFixed(0)}`,
    busyLabel: 'Recording Payment...',
    tenderLabels: kOrderTenderLabels,
  };
  return (
    <SettleForm
      total={due}
      texts={texts}
      customer={
        order.customer_name ? { name: order.customer_name, phone: order.customer_phone } : undefined
      }
      onCancel={onClose}
      onConfirm={async (tender) => {
        const result = await onPayment(order.id, tender);
        setDone({ tender, result: isRecord(result) ? (result as Answer) : {} });
        onSuccess();
      }}
    />
  );
}
