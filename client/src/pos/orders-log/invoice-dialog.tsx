import type { ReactNode } from 'react';
import { Printer } from 'lucide-react';
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogTitle,
} from '@/ui';
import { outletDateTime } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import { financeService } from '@/data/finance/finance-service';
import type { OrderDetail } from '@/data/orders/order-service';
import {
  creditNotePrint,
  detailPrintRequest,
  invoiceBuyer,
  invoiceFacts,
  invoiceTaxes,
} from './order-print';
import { useGstDocuments, type GstDocuments } from './gst-documents';
import { gstHalfText, orderTypeText } from './orders-filter';
import { printBill, printCreditNote, printTaxInvoice } from '../printing';

export type { GstDocuments } from './gst-documents';

export interface InvoiceDialogProps {
  open: boolean;
  detail: OrderDetail | null;
  onClose(): void;
  documents?: GstDocuments;
}

const two = (x: unknown) => (Number(x) || 0).toFixed(2);

/** An order shown as a GST tax invoice, with its slip and A4 print buttons. */
export function InvoiceDialog({
  open,
  detail,
  onClose,
  documents = financeService,
}: InvoiceDialogProps) {
  return (
    <Dialog open={open && detail !== null} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-3xl">
        {open && detail && <InvoiceBody detail={detail} onClose={onClose} documents={documents} />}
      </DialogContent>
    </Dialog>
  );
}

function InvoiceBody({
  detail,
  onClose,
  documents,
}: {
  detail: OrderDetail;
  onClose(): void;
  documents: GstDocuments;
}) {
  const facts = invoiceFacts(detail);
  const outlet = useOutletProfile();
  const firstPayment = detail.payments?.[0];
  const issued = useGstDocuments(detail.id, documents);
  const buyer = invoiceBuyer(issued.invoice);
  const request = (format?: 'thermal_58mm' | 'thermal_80mm') =>
    detailPrintRequest(detail, { outlet, ...(format ? { format } : {}) });
  const a4Request = () => ({
    ...request(),
    buyer,
    ...(issued.invoice ? { taxes: invoiceTaxes(issued.invoice) } : {}),
  });
  const sum = (label: string, value: string, strong = false) => (
    <div className={`flex justify-between ${strong ? 'text-base font-black' : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );

  return (
    <div className="space-y-4 text-sm">
      <div>
        <DialogTitle className="flex items-center gap-2 text-lg font-bold">
          {facts.number ? 'GST Tax Invoice' : 'Bill — Proforma, Not a Tax Invoice'}
          <Badge variant={facts.paid ? 'success' : 'warning'}>
            {facts.paid ? 'Paid & Settled' : 'Unpaid / Balance Due'}
          </Badge>
        </DialogTitle>
        <DialogDescription className="text-muted-foreground">
          {facts.number
            ? 'The tax invoice issued at settlement'
            : 'The tax invoice is issued when the bill is paid in full'}
        </DialogDescription>
      </div>

      <div className="flex justify-between gap-4 rounded-lg border border-border p-3">
        <div>
          <div className="font-bold">{outlet.legalName}</div>
          <div className="text-xs font-semibold">{outlet.outletName}</div>
          <div className="text-xs text-muted-foreground">{outlet.address}</div>
          <div className="text-xs">
            {[outlet.gstin && `GSTIN: ${outlet.gstin}`, outlet.fssai && `FSSAI: ${outlet.fssai}`]
              .filter(Boolean)
              .join(' • ')}
          </div>
        </div>
        <div className="text-right text-xs">
          <div className="text-sm font-bold" data-testid="invoice-number">
            {facts.number ?? 'PROFORMA'}
          </div>
          <div>Date: {outletDateTime(facts.date, outlet)}</div>
          <div>Order: #{detail.order_number}</div>
        </div>
      </div>

      <div className="grid grid-cols-3 gap-2">
        <Fact title="Billed Customer">
          <div className="font-semibold">
            {buyer?.name || detail.customer_name || 'Walk-in Guest'}
          </div>
          <div>{buyer ? `GSTIN: ${buyer.gstin}` : detail.customer_phone}</div>
        </Fact>
        <Fact title="Order Type / Table">
          <div className="font-semibold capitalize">
            {orderTypeText(detail.order_type)}
            {detail.table_number ? ` • Table ${detail.table_number}` : ''}
          </div>
          <div>Covers: {Number(detail.guest_count) || 1} Guest(s)</div>
        </Fact>
        <Fact title="Payment Tender">
          <div className="font-semibold">{detail.payment_status}</div>
          {firstPayment && <div>Via {String(firstPayment.method ?? '').toUpperCase()}</div>}
        </Fact>
      </div>

      <table className="w-full text-xs">
        <thead>
          <tr className="border-b border-border text-left">
            <th className="py-1">#</th>
            <th>Dish Item Description</th>
            <th>HSN/SAC</th>
            <th className="text-right">Rate</th>
            <th className="text-center">Qty</th>
            <th className="text-right">Amount (₹)</th>
          </tr>
        </thead>
        <tbody>
          {(detail.items ?? []).map((item, i) => (
            <tr key={`${item.id}-${i}`} className="border-b border-border align-top">
              <td className="py-1">{i + 1}</td>
              <td>
                <div className="font-semibold">{item.item_name}</div>
                {item.variant_name && <div>Portion: {item.variant_name}</div>}
                {(item.addons ?? []).map((a, j) => (
                  <div key={j}>
                    + {a.name} (₹{two(a.price)})
                  </div>
                ))}
                {item.notes && <div className="italic">Note: {item.notes}</div>}
              </td>
              <td>996331</td>
              <td className="text-right">₹{two(item.unit_price)}</td>
              <td className="text-center">{item.quantity}</td>
              <td className="text-right">₹{two(item.total_price)}</td>
            </tr>
          ))}
        </tbody>
      </table>

      <div className="flex justify-between gap-6">
        <div className="space-y-1 text-xs text-muted-foreground">
          <div>• Tax categorized under GST SAC Code 996331 (Restaurant Services).</div>
          <div>• CGST @ 2.5% + SGST @ 2.5% = Total GST 5%.</div>
          <div>• Thank you for dining with us! Please visit again.</div>
        </div>
        <div className="w-64 space-y-1">
          {sum('Items Subtotal:', `₹${two(detail.subtotal)}`)}
          {detail.discount_total > 0 && sum('Discount Total:', `-₹${two(detail.discount_total)}`)}
          {detail.charge_total > 0 && sum('Service / Packaging:', `+₹${two(detail.charge_total)}`)}
          {sum('CGST (2.5%):', `₹${gstHalfText(detail.tax_total)}`)}
          {sum('SGST (2.5%):', `₹${gstHalfText(detail.tax_total)}`)}
          {sum('Grand Total (INR):', `₹${two(detail.grand_total)}`, true)}
        </div>
      </div>

      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Close
        </Button>
        <Button variant="outline" onClick={() => void printBill(request('thermal_58mm'))}>
          <Printer aria-hidden />
          58mm Slip (2&quot;)
        </Button>
        <Button variant="outline" onClick={() => void printBill(request('thermal_80mm'))}>
          <Printer aria-hidden />
          80mm Slip (3&quot;)
        </Button>
        {issued.notes.map((n) => (
          <Button
            key={n.id}
            variant="outline"
            onClick={() => void printCreditNote(creditNotePrint(n), outlet)}
          >
            <Printer aria-hidden />
            Print Credit Note {n.credit_note_number} (A4)
          </Button>
        ))}
        <Button onClick={() => void printTaxInvoice(a4Request())}>
          <Printer aria-hidden />
          {facts.number ? 'Print Tax Invoice (A4)' : 'Print Proforma (A4)'}
        </Button>
      </DialogFooter>
    </div>
  );
}

function Fact({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="rounded-md border border-border p-2 text-xs">
      <div className="mb-1 text-muted-foreground uppercase">{title}</div>
      {children}
    </div>
  );
}
