import { useRef, useState } from 'react';
import { Printer } from 'lucide-react';
import { Button, Dialog, DialogContent } from '@/ui';
import { roundMoney } from '@/core/money';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type { Order } from '@/data/orders/order-service';
import { redeemablePoints, type SettlementTender } from './cart';
import type { SettlementResult } from '../pos-context';
import { printBill, printTaxInvoice, type PrintOrder } from '../printing';
import { kOutcomeTexts, SettleForm, SettleSuccess, type SettleTexts } from './settle-frame';

export interface SettleSummary {
  total: number;
  subtotal: number;
  discount: number;
  charge: number;
  cgst: number;
  sgst: number;
  orderType: string;
  /** Only for dine-in orders. */
  tableNumber?: string;
  customerName?: string;
  customerPhone?: string;
  /** Loyalty points the cashier chose to spend; they pay part of the total. */
  pointsRedeemed?: number;
}

/** The placed order as the print layouts read it: the charge under its invoice name. */
export function printableOrder(order: Order): PrintOrder {
  return { ...order, charge_total: order.charge_amount ?? 0 };
}

interface Props {
  open: boolean;
  onOpenChange(open: boolean): void;
  summary: SettleSummary;
  settle(tender: SettlementTender): Promise<SettlementResult>;
  /** Called with the placed order when the cashier leaves the success view. */
  onFinished(order: Order): void;
}

export function SettleDialog({ open, onOpenChange, summary, settle, onFinished }: Props) {
  // Closing in any way after a settlement hands the order on (the page then changes).
  const settled = useRef<Order | null>(null);
  const change = (next: boolean) => {
    onOpenChange(next);
    if (!next && settled.current) {
      const order = settled.current;
      settled.current = null;
      onFinished(order);
    }
  };
  return (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent className="max-w-xl">
        {/* Mounted only while open, so every opening starts a fresh form. */}
        {open && (
          <SettleBody
            summary={summary}
            settle={settle}
            onClose={() => change(false)}
            onSettled={(order) => (settled.current = order)}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}

function SettleBody({
  summary: liveSummary,
  settle,
  onClose,
  onSettled,
}: {
  summary: SettleSummary;
  settle: Props['settle'];
  onClose(): void;
  onSettled(order: Order): void;
}) {
  // The cart clears once settled; the success view still shows what was collected.
  const [summary] = useState(liveSummary);
  const points = redeemablePoints(summary.pointsRedeemed ?? 0, summary.total);
  // What the tender has to cover once the points have paid their part.
  const total = roundMoney(summary.total - points);
  const [done, setDone] = useState<{ result: SettlementResult; tender: SettlementTender } | null>(
    null,
  );

  if (done) {
    return <SuccessView done={done} total={total} onNext={onClose} />;
  }

  const texts: SettleTexts = {
    title: 'Settle Bill & Collect Payment',
    badge:
      summary.orderType.replace('_', ' ') +
      (summary.tableNumber ? ` • ${summary.tableNumber}` : ''),
    description: 'Select tender method to record payment and issue GST invoice',
    amountLabel: 'Total Payable Amount',
    amountTestId: 'settle-total',
    breakdown: (
      <>
        <div>Subtotal: ₹{summary.subtotal.toFixed(0)}</div>
        {summary.discount > 0 && <div>Discount: -₹{summary.discount.toFixed(0)}</div>}
        {summary.charge > 0 && <div>Charges: +₹{summary.charge.toFixed(0)}</div>}
        <div>GST (CGST+SGST): ₹{(summary.cgst + summary.sgst).toFixed(2)}</div>
        {points > 0 && <div>Loyalty points: -₹{points.toFixed(0)}</div>}
      </>
    ),
    confirmLabel: `Confirm & Settle ₹${total.toFixed(0)}`,
    busyLabel: 'Processing...',
  };
  const customer =
    summary.customerName || summary.customerPhone
      ? { name: summary.customerName || 'Walk-in Guest', phone: summary.customerPhone }
      : undefined;
  return (
    <SettleForm
      total={total}
      texts={texts}
      customer={customer}
      onCancel={onClose}
      onConfirm={async (tender) => {
        const result = await settle(points > 0 ? { ...tender, points_redeemed: points } : tender);
        onSettled(result.order);
        setDone({ result, tender });
      }}
    />
  );
}

function SuccessView({
  done,
  total,
  onNext,
}: {
  done: { result: SettlementResult; tender: SettlementTender };
  total: number;
  onNext(): void;
}) {
  const { result, tender } = done;
  const outlet = useOutletProfile();
  const order = printableOrder(result.order);
  const cash = tender.method === 'cash';
  // The server's change when it answered, else what the form worked out.
  const change = cash ? (result.payment?.change_amount ?? tender.change_amount ?? 0) : 0;
  const invoiceNumber = result.outcome === 'settled' ? result.invoiceNumber : null;
  const thermal = (format: 'thermal_58mm' | 'thermal_80mm') =>
    void printBill({
      order,
      format,
      outlet,
      invoiceNumber,
      paymentMethod: tender.method,
      ...(cash ? { cashTendered: tender.cash_tendered, changeAmount: change } : {}),
    });
  const outcome = kOutcomeTexts[result.outcome];
  const rows: [string, string][] = [
    ['Invoice No:', invoiceNumber ?? outcome.pendingInvoice],
    ['Order ID:', result.order.order_number],
    ['Payment Method:', tender.method],
    ['Amount Paid:', `₹${total.toFixed(2)}`],
  ];
  if ((tender.points_redeemed ?? 0) > 0) {
    rows.push(['Points Redeemed:', `${tender.points_redeemed} (₹${tender.points_redeemed})`]);
  }
  if (result.outcome === 'partly_paid' && result.amountDue !== undefined) {
    rows.push(['Still Due:', `₹${result.amountDue.toFixed(2)}`]);
  }
  if (change > 0) rows.push(['Change Returned:', `₹${change.toFixed(2)}`]);
  return (
    <SettleSuccess
      title={outcome.title}
      description={outcome.description}
      rows={rows}
      nextLabel="Next Customer / New Order"
      onNext={onNext}
    >
      <div className="grid grid-cols-3 gap-2">
        <PrintButton label={'58mm Thermal (2")'} onClick={() => thermal('thermal_58mm')} />
        <PrintButton label={'80mm Thermal (3")'} onClick={() => thermal('thermal_80mm')} />
        <PrintButton
          label={invoiceNumber ? 'Tax Invoice (A4)' : 'Proforma Bill (A4)'}
          onClick={() => void printTaxInvoice({ order, outlet, invoiceNumber })}
        />
      </div>
    </SettleSuccess>
  );
}

function PrintButton({ label, onClick }: { label: string; onClick(): void }) {
  return (
    <Button variant="outline" size="lg" className="h-auto flex-col py-2 text-xs" onClick={onClick}>
      <Printer aria-hidden />
      {label}
    </Button>
  );
}
