import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { useOutletProfile } from '@/core/use-outlet-profile';
import { customerService } from '@/data/customers/customer-service';
import { orderService } from '@/data/orders/order-service';
import { printBill, printKitchenTicket } from '../printing';
import { OrderView } from './order-view';
import { OrdersFilterBar } from './orders-filter-bar';
import { OrdersKeyFigures } from './orders-key-figures';
import { OrdersLogHeader } from './orders-log-header';
import { OrdersTable } from './orders-table';
import { useOrdersLog, type OrdersLogServices } from './use-orders-log';
import { useOrdersView } from './use-orders-view';

export type { OrdersLogServices } from './use-orders-log';

const kDefaultServices: OrdersLogServices = {
  orders: orderService,
  customers: customerService,
  printBill,
  printKitchenTicket,
};

/** The outlet's orders of a day with filters and figures, and one order's detail. */
export function OrdersLog({
  services = kDefaultServices,
}: Partial<PageProps> & {
  services?: OrdersLogServices;
}) {
  const log = useOrdersLog(services);
  const outlet = useOutletProfile();
  const view = useOrdersView(log.orders, outlet);
  const throttle = useRefreshThrottle('orders', 60);
  const { selected } = log;

  if (selected) {
    return (
      <OrderView
        order={selected}
        detail={log.detail}
        profile={log.profile}
        loading={log.detailLoading}
        statusError={log.statusError}
        services={services}
        onBack={log.closeOrder}
        onStatusChange={(s) => void log.changeStatus(selected.id, s)}
        onPayment={log.recordPayment}
        onSettled={() => void log.load(true)}
        onRefunded={() => void log.reread(selected.id)}
      />
    );
  }

  return (
    <div className="space-y-4 p-4">
      <OrdersLogHeader
        date={view.date}
        onDate={view.onDate}
        throttle={throttle}
        onRefresh={() => log.load(true)}
      />
      <OrdersKeyFigures figures={view.figures} />
      <OrdersFilterBar
        search={view.search}
        onSearch={view.onSearch}
        channel={view.channel}
        onChannel={view.onChannel}
        status={log.statusFilter}
        onStatus={view.resetPage(log.setStatusFilter)}
      />
      <OrdersTable
        shown={view.shown}
        search={view.search}
        filteredBy={view.deferredSearch}
        onOpen={log.openOrder}
        onPage={view.setPage}
      />
    </div>
  );
}

export default function OrdersLogPage(props: PageProps) {
  return <OrdersLog {...props} />;
}
