import { useState } from 'react';
import { Printer } from 'lucide-react';
import { Button } from '@/ui';
import { formatRupees } from '@/core/money';
import { useAccess } from '@/core/access';
import { useOptionalSession } from '@/core/session';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type { Customer } from '@/data/customers/customer-service';
import { financeService, type CreditNote } from '@/data/finance/finance-service';
import type { Order, OrderDetail, RecordPaymentResult } from '@/data/orders/order-service';
import type { SettlementTender } from '../cart/cart';
import { printCreditNote } from '../printing';
import { useGstDocuments } from './gst-documents';
import { InvoiceDialog } from './invoice-dialog';
import { OrderDetailView } from './order-detail';
import { creditNotePrint, orderPrintRequest } from './order-print';
import { OrderSettleDialog } from './order-settle-dialog';
import { RefundDialog } from './refund-dialog';
import type { OrderFinance, OrdersLogServices } from './use-orders-log';

/**
 * One opened order: its detail with status, printing, settlement, the tax invoice, and the
 * refunds with their credit notes.
 */
export function OrderView({
  order,
  detail,
  profile,
  loading,
  statusError = null,
  services,
  onBack,
  onStatusChange,
  onPayment,
  onSettled,
  onRefunded,
}: {
  order: Order;
  detail: OrderDetail | null;
  profile: Customer | null;
  loading: boolean;
  statusError?: string | null;
  services: Pick<OrdersLogServices, 'printBill' | 'printKitchenTicket' | 'finance'>;
  onBack(): void;
  onStatusChange(status: string): void;
  onPayment(orderId: number, tender: SettlementTender): Promise<RecordPaymentResult>;
  onSettled(): void;
  /** A refund was made (or waits in the outbox): the order is read again. */
  onRefunded?(): void;
}) {
  const [settleOpen, setSettleOpen] = useState(false);
  const [invoiceOpen, setInvoiceOpen] = useState(false);
  const [refundOpen, setRefundOpen] = useState(false);
  const [version, setVersion] = useState(0);
  /** The note of the refund just made here, shown until another order is opened. */
  const [lastNote, setLastNote] = useState<CreditNote | null>(null);
  const finance: OrderFinance = services.finance ?? financeService;
  const documents = useGstDocuments(order.id, finance, version);
  const access = useAccess();
  const session = useOptionalSession();
  const manager =
    access.staff?.name ??
    [session?.user.first_name, session?.user.last_name].filter(Boolean).join(' ');
  const outlet = useOutletProfile();
  const print = { format: 'thermal_58mm', outlet } as const;
  const printNote = (note: CreditNote) => void printCreditNote(creditNotePrint(note), outlet);
  return (
    <div className="space-y-4 p-4">
      {lastNote && lastNote.order_id === order.id && (
        <div
          role="status"
          data-testid="refund-done"
          className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-border bg-muted/50 p-3 text-sm"
        >
          <span className="font-semibold">
            {lastNote.credit_note_number
              ? `Refunded ${formatRupees(lastNote.total_amount)} — Credit Note ${lastNote.credit_note_number}`
              : `Refund of ${formatRupees(lastNote.total_amount)} waits to be sent`}
          </span>
          {lastNote.credit_note_number && (
            <Button size="sm" variant="outline" onClick={() => printNote(lastNote)}>
              <Printer aria-hidden /> Print Credit Note (A4)
            </Button>
          )}
        </div>
      )}
      <OrderDetailView
        record={order}
        detail={detail}
        profile={profile}
        loading={loading}
        statusError={statusError}
        outlet={outlet}
        onBack={onBack}
        onStatusChange={onStatusChange}
        onSettle={() => setSettleOpen(true)}
        onInvoice={() => setInvoiceOpen(true)}
        onPrintBill={() => void services.printBill(orderPrintRequest(order, detail, print))}
        onPrintKot={() => void services.printKitchenTicket(orderPrintRequest(order, detail, print))}
        notes={documents.notes}
        onRefund={access.can('payment.refund') ? () => setRefundOpen(true) : undefined}
        onPrintNote={printNote}
      />
      <OrderSettleDialog
        open={settleOpen}
        detail={detail}
        onClose={() => setSettleOpen(false)}
        onSuccess={onSettled}
        onPayment={onPayment}
      />
      <InvoiceDialog
        open={invoiceOpen}
        detail={detail}
        onClose={() => setInvoiceOpen(false)}
        documents={finance}
      />
      {detail && (
        <RefundDialog
          open={refundOpen}
          detail={detail}
          invoice={documents.invoice}
          notes={documents.notes}
          manager={manager}
          refunds={finance}
          onClose={() => setRefundOpen(false)}
          onRefunded={(note) => {
            setRefundOpen(false);
            setLastNote(note);
            setVersion((v) => v + 1);
            onRefunded?.();
          }}
        />
      )}
    </div>
  );
}
