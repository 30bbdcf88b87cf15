import { useMemo, useState } from 'react';
import { Button, FormDialog, FormField, Input, LabeledInput } from '@/ui';
import { toPaise } from '@/core/bill';
import { formatRupees } from '@/core/money';
import type { CreditNote, FinanceInvoice, FinanceService } from '@/data/finance/finance-service';
import type { OrderDetail } from '@/data/orders/order-service';
import { fullChoice, refundAmounts, refundLines, refundRequest, type RefundChoice } from './refund';

export type RefundWrites = Pick<FinanceService, 'refundOrder'>;

export interface RefundDialogProps {
  open: boolean;
  detail: OrderDetail;
  /** The order's tax invoice as the server lists it; its figures are what a note reduces. */
  invoice: FinanceInvoice | undefined;
  /** The notes already issued against the order (or waiting in the outbox). */
  notes: readonly CreditNote[];
  /** The acting member's name: the server records who made the refund on its note. */
  manager: string;
  refunds: RefundWrites;
  onClose(): void;
  /** The server's note, or the expected one (no number) while the refund waits to be sent. */
  onRefunded(note: CreditNote): void;
}

/**
 * Refunds a paid order in full or for chosen units of its lines, with a reason. The amount is
 * worked out by the bill module before confirming; the server's note is the one that counts.
 * A refusal is shown in the server's words and the dialog stays open for a fix.
 */
export function RefundDialog(props: RefundDialogProps) {
  const { open, detail, invoice, notes, onClose } = props;
  const lines = useMemo(() => refundLines(detail, notes), [detail, notes]);
  const [full, setFull] = useState(true);
  const [chosen, setChosen] = useState<Map<number, number>>(new Map());
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const choice: RefundChoice = full ? fullChoice(lines) : chosen;
  const amounts = refundAmounts(detail, invoice, notes, lines, choice);
  const nothingLeft = lines.every((l) => l.left === 0);

  const close = (next: boolean) => {
    if (next) return;
    setError('');
    onClose();
  };
  const submit = async () => {
    if (reason.trim() === '') return setError('Enter the refund reason');
    if (![...choice.values()].some((q) => q > 0)) {
      return setError('Choose what to refund');
    }
    setBusy(true);
    setError('');
    const request = refundRequest(
      detail,
      invoice,
      lines,
      choice,
      reason.trim(),
      amounts,
      props.manager,
    );
    const result = await props.refunds.refundOrder(request);
    setBusy(false);
    if (!result.ok) return setError(result.error);
    setReason('');
    setChosen(new Map());
    setFull(true);
    props.onRefunded(result.value);
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={close}
      title="Refund"
      description={`Order #${detail.order_number}${invoice ? ` · Invoice ${invoice.invoice_number}` : ''}`}
      submitLabel="Confirm Refund"
      onSubmit={() => void submit()}
      busy={busy || nothingLeft}
      error={nothingLeft ? 'Nothing is left to refund on this order' : error}
      className="max-w-2xl"
    >
      <div className="flex gap-2" role="group" aria-label="Refund kind">
        <Button
          size="sm"
          variant={full ? 'primary' : 'outline'}
          aria-pressed={full}
          onClick={() => setFull(true)}
        >
          Full refund
        </Button>
        <Button
          size="sm"
          variant={full ? 'outline' : 'primary'}
          aria-pressed={!full}
          onClick={() => setFull(false)}
        >
          Chosen lines
        </Button>
      </div>
      <table className="w-full text-sm" aria-label="Refund lines">
        <thead>
          <tr className="border-b border-border text-left text-xs text-muted-foreground">
            <th className="py-1">Item</th>
            <th className="text-center">Qty</th>
            <th className="text-center">Refunded before</th>
            <th className="text-right">Refund</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((l) => (
            <tr key={l.id} className="border-b border-border">
              <td className="py-1 font-semibold">{l.name}</td>
              <td className="text-center">{l.quantity}</td>
              <td className="text-center" data-testid="refunded-before">
                {l.refunded}
              </td>
              <td className="w-24 py-1 text-right">
                {full ? (
                  l.left
                ) : (
                  <Input
                    type="number"
                    min={0}
                    max={l.left}
                    step={1}
                    aria-label={`Refund quantity of ${l.name}`}
                    disabled={l.left === 0}
                    value={chosen.get(l.id) ?? 0}
                    onChange={(e) => {
                      const q = Math.min(l.left, Math.max(0, Math.trunc(Number(e.target.value))));
                      setChosen((m) => new Map(m).set(l.id, Number.isFinite(q) ? q : 0));
                    }}
                  />
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <LabeledInput
        id="refund-reason"
        label="Refund reason"
        required
        value={reason}
        onChange={(e) => {
          setReason(e.target.value);
          setError('');
        }}
      />
      <FormField label="Manager">
        <div className="text-sm font-semibold">{props.manager || '—'}</div>
      </FormField>
      <div className="rounded-md border border-border p-2 text-sm">
        <div className="flex justify-between text-muted-foreground">
          <span>Taxable Value:</span>
          <span>{formatRupees(amounts.taxable)}</span>
        </div>
        {amounts.igst > 0 ? (
          <div className="flex justify-between text-muted-foreground">
            <span>IGST (5%):</span>
            <span>{formatRupees(amounts.igst)}</span>
          </div>
        ) : (
          <div className="flex justify-between text-muted-foreground">
            <span>CGST + SGST (5%):</span>
            <span>{formatRupees((toPaise(amounts.cgst) + toPaise(amounts.sgst)) / 100)}</span>
          </div>
        )}
        <div className="flex justify-between font-black">
          <span>Amount to refund:</span>
          <span data-testid="refund-amount">{formatRupees(amounts.total)}</span>
        </div>
        <div className="text-xs text-muted-foreground">
          Given back by the tenders the bill was paid with.
        </div>
      </div>
    </FormDialog>
  );
}
