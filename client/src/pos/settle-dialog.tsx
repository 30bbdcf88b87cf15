import { useRef, useState } from 'react';
import { CheckCircle2, Printer } from 'lucide-react';
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogTitle,
} from '@/ui';
import type { Order } from '@/data/order-service';
import type { SettlementTender } from './cart';
import type { SettlementResult } from './pos-context';
import { printBill, printTaxInvoice, type PrintOrder } from './printing';
import { buildTender, initialTender, tenderReady, TenderForm } from './tender-form';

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
  const { total } = summary;
  const [form, setForm] = useState(() => initialTender(total));
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<{ result: SettlementResult; tender: SettlementTender } | null>(
    null,
  );

  if (done) {
    return <SuccessView done={done} total={total} onNext={onClose} />;
  }

  const confirm = async () => {
    setBusy(true);
    const tender = buildTender(form, total, {
      name: summary.customerName,
      phone: summary.customerPhone,
    });
    try {
      const result = await settle(tender);
      onSettled(result.order);
      setDone({ result, tender });
    } catch (err) {
      window.alert(err instanceof Error && err.message ? err.message : 'Failed to settle payment');
    } finally {
      setBusy(false);
    }
  };

  const badge =
    summary.orderType.replace('_', ' ') + (summary.tableNumber ? ` • ${summary.tableNumber}` : '');
  return (
    <div className="space-y-4">
      <div>
        <DialogTitle className="flex items-center gap-2 text-lg font-bold">
          Settle Bill &amp; Collect Payment
          <Badge variant="secondary">{badge}</Badge>
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          Select tender method to record payment and issue GST invoice
        </DialogDescription>
      </div>

      <div className="flex items-start justify-between rounded-lg bg-muted p-3">
        <div>
          <div className="text-xs text-muted-foreground">Total Payable Amount</div>
          <div className="text-2xl font-black" data-testid="settle-total">
            ₹{total.toFixed(2)}
          </div>
        </div>
        <div className="text-right text-xs">
          <div>Subtotal: ₹{summary.subtotal.toFixed(0)}</div>
          {summary.discount > 0 && <div>Discount: -₹{summary.discount.toFixed(0)}</div>}
          {summary.charge > 0 && <div>Charges: +₹{summary.charge.toFixed(0)}</div>}
          <div>GST (CGST+SGST): ₹{(summary.cgst + summary.sgst).toFixed(2)}</div>
        </div>
      </div>

      <TenderForm total={total} value={form} onChange={setForm} />

      {(summary.customerName || summary.customerPhone) && (
        <div className="flex justify-between rounded-md border border-border p-2 text-sm">
          <span>{summary.customerName || 'Walk-in Guest'}</span>
          <span>{summary.customerPhone}</span>
        </div>
      )}

      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={busy || !tenderReady(form, total)} onClick={() => void confirm()}>
          {busy ? 'Processing...' : `Confirm & Settle ₹${total.toFixed(0)}`}
        </Button>
      </DialogFooter>
    </div>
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
  const order = printableOrder(result.order);
  const cash = tender.method === 'cash';
  const thermal = (format: 'thermal_58mm' | 'thermal_80mm') =>
    void printBill({
      order,
      format,
      invoiceNumber: result.invoiceNumber,
      paymentMethod: tender.method,
      ...(cash ? { cashTendered: tender.cash_tendered, changeAmount: tender.change_amount } : {}),
    });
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
        Invoice generated &amp; marked as paid in ERP ledger
      </DialogDescription>
      <div className="space-y-1 rounded-lg bg-muted p-3 text-left text-sm">
        {row('Invoice No:', result.invoiceNumber)}
        {row('Order ID:', result.order.order_number)}
        {row('Payment Method:', tender.method)}
        {row('Amount Paid:', `₹${total.toFixed(2)}`)}
        {cash &&
          (tender.change_amount ?? 0) > 0 &&
          row('Change Returned:', `₹${(tender.change_amount ?? 0).toFixed(2)}`)}
      </div>
      <div className="grid grid-cols-3 gap-2">
        <PrintButton label={'58mm Thermal (2")'} onClick={() => thermal('thermal_58mm')} />
        <PrintButton label={'80mm Thermal (3")'} onClick={() => thermal('thermal_80mm')} />
        <PrintButton
          label="Tax Invoice (A4)"
          onClick={() => void printTaxInvoice({ order, invoiceNumber: result.invoiceNumber })}
        />
      </div>
      <Button className="w-full" onClick={onNext}>
        Next Customer / New Order
      </Button>
    </div>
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
