import { useState, type ReactNode } from 'react';
import { CheckCircle2 } from 'lucide-react';
import { Badge, Button, DialogDescription, DialogFooter, DialogTitle } from '@/ui';
import type { PaymentOutcome } from '@/data/orders/order-service';
import type { SettlementTender } from './cart';
import {
  buildTender,
  initialTender,
  tenderReady,
  TenderForm,
  type TenderLabels,
} from './tender-form';

/** What a settlement form says; the two settle dialogs differ only in these. */
export interface SettleTexts {
  title: string;
  /** Order type and table, beside the title. */
  badge: string;
  description: string;
  amountLabel: string;
  amountTestId: string;
  /** The lines beside the amount: subtotal, discount, charges, GST. */
  breakdown: ReactNode;
  confirmLabel: string;
  busyLabel: string;
  tenderLabels?: TenderLabels;
}

/**
 * The tender form of a settlement: amount, method and its fields, the customer, Cancel and the
 * confirm button. `onConfirm` records the payment; while it runs the button is busy, and a
 * rejection is shown in an alert and keeps the form as it was.
 */
export function SettleForm({
  total,
  texts,
  customer,
  onCancel,
  onConfirm,
}: {
  total: number;
  texts: SettleTexts;
  /** Shown under the tender form, and handed to the tender, when known. */
  customer?: { name: string; phone?: string };
  onCancel(): void;
  onConfirm(tender: SettlementTender): Promise<void>;
}) {
  const [form, setForm] = useState(() => initialTender(total));
  const [busy, setBusy] = useState(false);

  const confirm = async () => {
    setBusy(true);
    const tender = buildTender(form, total, { name: customer?.name, phone: customer?.phone });
    try {
      await onConfirm(tender);
    } catch (err) {
      window.alert(err instanceof Error && err.message ? err.message : 'Failed to settle payment');
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-4">
      <div>
        <DialogTitle className="flex items-center gap-2 text-lg font-bold">
          {texts.title}
          <Badge variant="secondary">{texts.badge}</Badge>
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          {texts.description}
        </DialogDescription>
      </div>

      <div className="flex items-start justify-between rounded-lg bg-muted p-3">
        <div>
          <div className="text-xs text-muted-foreground">{texts.amountLabel}</div>
          <div className="text-2xl font-black" data-testid={texts.amountTestId}>
            ₹{total.toFixed(2)}
          </div>
        </div>
        <div className="text-right text-xs">{texts.breakdown}</div>
      </div>

      <TenderForm total={total} value={form} onChange={setForm} labels={texts.tenderLabels} />

      {customer && (
        <div className="flex justify-between rounded-md border border-border p-2 text-sm">
          <span>{customer.name}</span>
          <span>{customer.phone}</span>
        </div>
      )}

      <DialogFooter>
        <Button variant="outline" onClick={onCancel}>
          Cancel
        </Button>
        <Button disabled={busy || !tenderReady(form, total)} onClick={() => void confirm()}>
          {busy ? texts.busyLabel : texts.confirmLabel}
        </Button>
      </DialogFooter>
    </div>
  );
}

/** The view after a settlement: what was collected, extra actions, and the way out. */
export function SettleSuccess({
  title = 'Payment Settled Successfully',
  description,
  rows,
  children,
  nextLabel,
  onNext,
}: {
  /** What happened; a payment that did not settle the bill says so here. */
  title?: string;
  description: string;
  rows: [label: string, value: string][];
  children?: ReactNode;
  nextLabel: string;
  onNext(): void;
}) {
  return (
    <div className="space-y-4 text-center">
      <CheckCircle2 className="mx-auto size-12 text-emerald-600" aria-hidden />
      <DialogTitle className="text-lg font-bold">{title}</DialogTitle>
      <DialogDescription className="text-sm text-muted-foreground">{description}</DialogDescription>
      <div className="space-y-1 rounded-lg bg-muted p-3 text-left text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="flex justify-between">
            <span className="text-muted-foreground">{label}</span>
            <span className="font-semibold">{value}</span>
          </div>
        ))}
      </div>
      {children}
      <Button className="w-full" onClick={onNext}>
        {nextLabel}
      </Button>
    </div>
  );
}

/** How the success view words each outcome of a payment. */
export const kOutcomeTexts: Record<
  PaymentOutcome,
  { title: string; description: string; pendingInvoice: string }
> = {
  settled: {
    title: 'Payment Settled Successfully',
    description: 'Invoice generated & marked as paid in ERP ledger',
    pendingInvoice: '',
  },
  partly_paid: {
    title: 'Payment Recorded — Bill Partly Paid',
    description: 'The bill is not settled: collect the amount still due to issue the invoice',
    pendingInvoice: 'Not issued (balance due)',
  },
  queued: {
    title: 'Saved Offline — Payment Not Yet Confirmed',
    description: 'Saved offline — will send when the server answers; the invoice follows',
    pendingInvoice: 'Issued when the server answers',
  },
};
