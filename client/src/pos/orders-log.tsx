import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { RefreshCw, Search } from 'lucide-react';
import {
  Badge,
  Button,
  Card,
  Input,
  Pager,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from '@/ui';
import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { customerService, type Customer } from '@/data/customers/customer-service';
import { orderService, type Order, type OrderDetail } from '@/data/orders/order-service';
import type { SettlementTender } from './cart';
import { InvoiceDialog } from './invoice-dialog';
import { KeyFigure } from './key-figure';
import { OrderDetailView } from './order-detail';
import { orderPrintRequest } from './order-print';
import { OrderSettleDialog } from './order-settle-dialog';
import {
  filterOrders,
  indexOrders,
  kChannelFilters,
  kStatusFilters,
  orderFigures,
  orderTypeText,
  pageOf,
  utcDate,
  wholeRupees,
} from './orders-filter';
import { printBill, printKitchenTicket } from './printing';

/** The services the page reads and writes; tests hand in fakes. */
export interface OrdersLogServices {
  orders: Pick<
    typeof orderService,
    'getOrders' | 'getOrderById' | 'updateOrderStatus' | 'recordPayment'
  >;
  customers: Pick<typeof customerService, 'lookupByPhone'>;
  printBill: typeof printBill;
  printKitchenTicket: typeof printKitchenTicket;
}

const kDefaultServices: OrdersLogServices = {
  orders: orderService,
  customers: customerService,
  printBill,
  printKitchenTicket,
};

// One formatter for every row: building one per call costs milliseconds each.
const kTimeFormat = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit' });

function orderTime(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : kTimeFormat.format(d);
}

function statusVariant(status: string): 'success' | 'warning' | 'default' {
  if (status === 'completed') return 'success';
  if (status === 'cooking') return 'warning';
  return 'default';
}

/** The outlet's orders of a day with filters and figures, and one order's detail. */
export function OrdersLog({
  services = kDefaultServices,
}: Partial<PageProps> & {
  services?: OrdersLogServices;
}) {
  const svc = services;
  const [orders, setOrders] = useState<Order[]>([]);
  const [statusFilter, setStatusFilter] = useState('all');
  const [channel, setChannel] = useState('all');
  const [search, setSearch] = useState('');
  const [date, setDate] = useState(() => utcDate());
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<Order | null>(null);
  const [detail, setDetail] = useState<OrderDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [profile, setProfile] = useState<Customer | null>(null);
  const [settleOpen, setSettleOpen] = useState(false);
  const [invoiceOpen, setInvoiceOpen] = useState(false);
  const throttle = useRefreshThrottle('orders', 60);

  // Only the newest list request and the newest opened order may write their answers.
  const listSeq = useRef(0);
  const selectedId = useRef<number | null>(null);

  const load = useCallback(
    async (force: boolean) => {
      const seq = ++listSeq.current;
      const list = await svc.orders.getOrders(statusFilter, force);
      if (seq !== listSeq.current) return;
      setOrders(list);
      setSelected((current) =>
        current ? (list.find((o) => o.id === current.id) ?? current) : current,
      );
    },
    [svc, statusFilter],
  );

  useEffect(() => {
    // Loads when opened and whenever the status filter changes.
    void load(false);
  }, [load]);

  // Typing stays responsive: the list filters against a deferred copy of the search text.
  const deferredSearch = useDeferredValue(search);
  const indexed = useMemo(() => indexOrders(orders), [orders]);
  const filtered = useMemo(
    () => filterOrders(indexed, { date, channel, search: deferredSearch }),
    [indexed, date, channel, deferredSearch],
  );
  const figures = useMemo(() => orderFigures(filtered), [filtered]);
  const shown = useMemo(() => pageOf(filtered, page), [filtered, page]);

  const fetchDetail = useCallback(
    async (id: number) => {
      const fresh = await svc.orders.getOrderById(id);
      if (selectedId.current === id) setDetail(fresh);
      return fresh;
    },
    [svc],
  );

  const openOrder = useCallback(
    async (order: Order) => {
      selectedId.current = order.id;
      setSelected(order);
      setDetail(null);
      setProfile(null);
      setDetailLoading(true);
      try {
        const fresh = await fetchDetail(order.id);
        const found = fresh?.customer_phone
          ? await svc.customers.lookupByPhone(fresh.customer_phone)
          : null;
        if (selectedId.current === order.id) setProfile(found);
      } finally {
        if (selectedId.current === order.id) setDetailLoading(false);
      }
    },
    [svc, fetchDetail],
  );

  const closeOrder = () => {
    selectedId.current = null;
    setSelected(null);
    setDetail(null);
    setProfile(null);
    setDetailLoading(false);
  };

  const changeStatus = async (id: number, status: string) => {
    await svc.orders.updateOrderStatus(id, status);
    await load(true);
    if (selectedId.current === id) {
      setSelected((current) => (current && current.id === id ? { ...current, status } : current));
      await fetchDetail(id);
    }
  };

  const recordPayment = async (orderId: number, tender: SettlementTender) => {
    const result = await svc.orders.recordPayment(orderId, tender);
    await load(true);
    await fetchDetail(orderId);
    return result;
  };

  const resetPage =
    <T,>(set: (v: T) => void) =>
    (v: T) => {
      set(v);
      setPage(1);
    };

  if (selected) {
    return (
      <div className="space-y-4 p-4">
        <OrderDetailView
          record={selected}
          detail={detail}
          profile={profile}
          loading={detailLoading}
          onBack={closeOrder}
          onStatusChange={(s) => void changeStatus(selected.id, s)}
          onSettle={() => setSettleOpen(true)}
          onInvoice={() => setInvoiceOpen(true)}
          onPrintBill={() =>
            void svc.printBill(orderPrintRequest(selected, detail, { format: 'thermal_58mm' }))
          }
          onPrintKot={() =>
            void svc.printKitchenTicket(
              orderPrintRequest(selected, detail, { format: 'thermal_58mm' }),
            )
          }
        />
        <OrderSettleDialog
          open={settleOpen}
          detail={detail}
          onClose={() => setSettleOpen(false)}
          onSuccess={() => void load(true)}
          onPayment={recordPayment}
        />
        <InvoiceDialog open={invoiceOpen} detail={detail} onClose={() => setInvoiceOpen(false)} />
      </div>
    );
  }

  return (
    <div className="space-y-4 p-4">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-2xl font-black">Orders Management &amp; Intelligence</h1>
          <p className="text-sm text-muted-foreground">
            Omnichannel order dispatch, table billing, GST invoices &amp; customer 360 insights
          </p>
        </div>
        <div className="flex items-center gap-2">
          <Input
            type="date"
            aria-label="Order date"
            className="w-40"
            value={date}
            onChange={(e) => resetPage(setDate)(e.target.value)}
          />
          <Button
            variant="outline"
            disabled={!throttle.canRefresh}
            onClick={() => void throttle.triggerRefresh(() => load(true))}
          >
            <RefreshCw aria-hidden />
            {throttle.remainingSeconds > 0 ? `Wait (${throttle.formattedCountdown})` : 'Refresh'}
          </Button>
        </div>
      </div>

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <KeyFigure label="Total Orders" value={String(figures.count)} />
        <KeyFigure label="Total Revenue" value={wholeRupees(figures.revenue)} />
        <KeyFigure label="In Kitchen / Active" value={String(figures.active)} />
        <KeyFigure label="Average Order Value" value={wholeRupees(figures.average)} />
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <div className="min-w-64 flex-1">
          <Input
            icon={<Search />}
            placeholder="Search by Order #, Customer Name, Phone, Table..."
            value={search}
            onChange={(e) => resetPage(setSearch)(e.target.value)}
          />
        </div>
        <Select value={channel} onValueChange={resetPage(setChannel)}>
          <SelectTrigger className="w-48" aria-label="Channel">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {kChannelFilters.map(([value, label]) => (
              <SelectItem key={value} value={value}>
                {label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <div className="flex flex-wrap gap-1" role="group" aria-label="Status filter">
          {kStatusFilters.map(([value, label]) => (
            <Button
              key={value}
              size="sm"
              variant={statusFilter === value ? 'primary' : 'outline'}
              aria-pressed={statusFilter === value}
              onClick={() => resetPage(setStatusFilter)(value)}
            >
              {label}
            </Button>
          ))}
        </div>
      </div>

      <Card>
        {/* data-query names the search the rows were filtered by; it lags the field while typing. */}
        <table
          className="w-full text-sm"
          aria-label="Orders"
          aria-busy={search !== deferredSearch}
          data-query={deferredSearch}
        >
          <thead>
            <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
              <th className="p-3">Order ID</th>
              <th>Channel &amp; Type</th>
              <th>Customer</th>
              <th>Order Time</th>
              <th>Order Status</th>
              <th className="text-right">Grand Total</th>
              <th className="p-3 text-right">Action</th>
            </tr>
          </thead>
          <tbody>
            {shown.rows.length === 0 && (
              <tr>
                <td colSpan={7} className="p-8 text-center text-muted-foreground">
                  No orders found matching the filter criteria.
                </td>
              </tr>
            )}
            <OrderRows rows={shown.rows} onOpen={openOrder} />
          </tbody>
        </table>
        <Pager
          footer={shown.footer}
          footerTestId="orders-footer"
          page={shown.page}
          pages={shown.pages}
          onPage={setPage}
        />
      </Card>
    </div>
  );
}

/** The rows of one page; typing in the search re-renders the page, not these rows. */
const OrderRows = memo(function OrderRows({
  rows,
  onOpen,
}: {
  rows: Order[];
  onOpen(order: Order): Promise<void>;
}) {
  return (
    <>
      {rows.map((o) => (
        <tr
          key={o.id}
          className="cursor-pointer border-b border-border hover:bg-muted/50"
          onClick={() => void onOpen(o)}
        >
          <td className="p-3 font-mono font-semibold">{o.order_number}</td>
          <td>
            <span className="capitalize">{orderTypeText(o.order_type)}</span>
            {o.table_number && <span className="ml-1 text-muted-foreground">{o.table_number}</span>}
          </td>
          <td>
            <div>{o.customer_name || 'Walk-in Guest'}</div>
            <div className="text-xs text-muted-foreground">{o.customer_phone}</div>
          </td>
          <td>{orderTime(o.created_at)}</td>
          <td>
            <Badge variant={statusVariant(o.status)}>{o.status}</Badge>
          </td>
          <td className="text-right font-semibold">₹{(Number(o.total_amount) || 0).toFixed(2)}</td>
          <td className="p-3 text-right">
            <Button
              size="sm"
              variant="ghost"
              onClick={(e) => {
                e.stopPropagation();
                void onOpen(o);
              }}
            >
              Inspect 360 →
            </Button>
          </td>
        </tr>
      ))}
    </>
  );
});

export default function OrdersLogPage(props: PageProps) {
  return <OrdersLog {...props} />;
}
