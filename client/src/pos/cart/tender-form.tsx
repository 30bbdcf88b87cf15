import { useEffect, useRef } from 'react';
import { Banknote, CreditCard, QrCode } from 'lucide-react';
import { Button } from '@/ui';
import type { PaymentMethod, SettlementTender } from './cart';
import { changeDue, quickAmounts, tenderedAmount } from './settlement';

export interface TenderFormValue {
  method: PaymentMethod;
  cashText: string;
  /** Shared by the UPI and card forms, so switching method keeps it. */
  reference: string;
  cardLast4: string;
}

export const kPaymentMethods: { id: PaymentMethod; label: string; icon: typeof Banknote }[] = [
  { id: 'cash', label: 'Cash', icon: Banknote },
  { id: 'upi', label: 'UPI / QR', icon: QrCode },
  { id: 'card', label: 'Card POS', icon: CreditCard },
];

/** A fresh form: cash, with the total rounded up to a whole rupee already typed. */
export function initialTender(total: number): TenderFormValue {
  return { method: 'cash', cashText: String(Math.ceil(total)), reference: '', cardLast4: '' };
}

/** Cash must cover the total; UPI and card have no check. */
export function tenderReady(value: TenderFormValue, total: number): boolean {
  return value.method !== 'cash' || tenderedAmount(value.cashText) >= total;
}

export function buildTender(
  value: TenderFormValue,
  total: number,
  customer: { name?: string; phone?: string } = {},
): SettlementTender {
  const tender: SettlementTender = { method: value.method, amount: total };
  if (value.method === 'cash') {
    const tendered = tenderedAmount(value.cashText);
    tender.cash_tendered = tendered;
    tender.change_amount = changeDue(tendered, total);
  }
  if (value.reference) tender.transaction_ref = value.reference;
  if (value.cardLast4) tender.card_last4 = value.cardLast4;
  if (customer.name) tender.customer_name = customer.name;
  if (customer.phone) tender.customer_phone = customer.phone;
  return tender;
}

/** The form's wording; each screen that collects a tender may word it its own way. */
export interface TenderLabels {
  heading: string;
  upiText: string;
  cardLast4: string;
  cardReference: string;
}

export const kDefaultTenderLabels: TenderLabels = {
  heading: 'Payment Tender Method',
  upiText: 'Scan QR via GPay, PhonePe, Paytm, BHIM or any UPI App',
  cardLast4: 'Swipe on Card Machine & Enter Last 4 Digits',
  cardReference: 'Card Auth / Approval Code (Optional)',
};

const kInput =
  'w-full rounded-md border border-border bg-background px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-primary';

/** Method tiles and the cash, UPI or card form of a settlement. */
export function TenderForm({
  total,
  value,
  onChange,
  labels = kDefaultTenderLabels,
}: {
  total: number;
  value: TenderFormValue;
  onChange(next: TenderFormValue): void;
  labels?: TenderLabels;
}) {
  const cashRef = useRef<HTMLInputElement>(null);
  const change = changeDue(tenderedAmount(value.cashText), total);
  const update = (patch: Partial<TenderFormValue>) => onChange({ ...value, ...patch });

  useEffect(() => {
    if (value.method === 'cash') cashRef.current?.focus();
  }, [value.method]);

  return (
    <div className="space-y-3">
      <div className="text-sm font-semibold">{labels.heading}</div>
      <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label={labels.heading}>
        {kPaymentMethods.map(({ id, label, icon: Icon }) => (
          <Button
            key={id}
            variant="option"
            size="tile"
            role="radio"
            aria-checked={value.method === id}
            onClick={() => update({ method: id })}
          >
            <Icon aria-hidden />
            {label}
          </Button>
        ))}
      </div>

      {value.method === 'cash' && (
        <div className="space-y-2">
          <label className="block text-sm font-medium" htmlFor="tender-cash">
            Cash Tendered from Customer
          </label>
          <div className="flex items-center gap-2">
            <span className="text-lg font-semibold">₹</span>
            <input
              id="tender-cash"
              ref={cashRef}
              type="number"
              inputMode="decimal"
              className={kInput}
              placeholder="Enter amount given"
              value={value.cashText}
              onChange={(e) => update({ cashText: e.target.value })}
            />
          </div>
          <div className="flex flex-wrap gap-2">
            {quickAmounts(total).map((amount) => (
              <Button
                key={amount}
                variant="outline"
                size="inline"
                className="px-3 py-1 text-sm"
                onClick={() => update({ cashText: String(amount) })}
              >
                ₹{amount}
              </Button>
            ))}
          </div>
          <div
            className={`flex justify-between rounded-md p-2 text-sm ${
              change > 0 ? 'bg-emerald-500/15 font-semibold text-emerald-700' : 'bg-muted'
            }`}
          >
            <span>Change to Return:</span>
            <span data-testid="change-due">₹{change.toFixed(2)}</span>
          </div>
        </div>
      )}

      {value.method === 'upi' && (
        <div className="space-y-2">
          <div className="flex items-center gap-3">
            <QrCode className="size-16" aria-hidden />
            <p className="text-sm">{labels.upiText}</p>
          </div>
          <label className="block text-sm font-medium" htmlFor="tender-upi-ref">
            UPI Transaction UTR / Ref (Optional)
          </label>
          <input
            id="tender-upi-ref"
            className={kInput}
            placeholder="e.g. 408273921873"
            value={value.reference}
            onChange={(e) => update({ reference: e.target.value })}
          />
        </div>
      )}

      {value.method === 'card' && (
        <div className="space-y-2">
          <label className="block text-sm font-medium" htmlFor="tender-card-last4">
            {labels.cardLast4}
          </label>
          <input
            id="tender-card-last4"
            className={kInput}
            maxLength={4}
            placeholder="e.g. 4829"
            value={value.cardLast4}
            onChange={(e) => update({ cardLast4: e.target.value.slice(0, 4) })}
          />
          <label className="block text-sm font-medium" htmlFor="tender-card-ref">
            {labels.cardReference}
          </label>
          <input
            id="tender-card-ref"
            className={kInput}
            placeholder="e.g. AUTH-8823"
            value={value.reference}
            onChange={(e) => update({ reference: e.target.value })}
          />
        </div>
      )}
    </div>
  );
}
