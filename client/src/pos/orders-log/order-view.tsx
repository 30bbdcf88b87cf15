import { useState } from 'react';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type { Customer } from '@/data/customers/customer-service';
import type { Order, OrderDetail, RecordPaymentResult } from '@/data/orders/order-service';
import type { SettlementTender } from '../cart/cart';
import { InvoiceDialog } from './invoice-dialog';
import { OrderDetailView } from './order-detail';
import { orderPrintRequest } from './order-print';
import { OrderSettleDialog } from './order-settle-dialog';
import type { OrdersLogServices } from './use-orders-log';

/** One opened order: its detail with status, printing, settlement and the tax invoice. */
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
}: {
  order: Order;
  detail: OrderDetail | null;
  profile: Customer | null;
  loading: boolean;
  statusError?: string | null;
  services: Pick<OrdersLogServices, 'printBill' | 'printKitchenTicket'>;
  onBack(): void;
  onStatusChange(status: string): void;
  onPayment(orderId: number, tender: SettlementTender): Promise<RecordPaymentResult>;
  onSettled(): void;
}) {
  const [settleOpen, setSettleOpen] = useState(false);
  const [invoiceOpen, setInvoiceOpen] = useState(false);
  const outlet = useOutletProfile();
  const print = { format: 'thermal_58mm', outlet } as const;
  return (
    <div className="space-y-4 p-4">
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
      />
      <OrderSettleDialog
        open={settleOpen}
        detail={detail}
        onClose={() => setSettleOpen(false)}
        onSuccess={onSettled}
        onPayment={onPayment}
      />
      <InvoiceDialog open={invoiceOpen} detail={detail} onClose={() => setInvoiceOpen(false)} />
    </div>
  );
}
