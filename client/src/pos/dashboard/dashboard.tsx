import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ClipboardList, Grid3x3, RefreshCw, ShoppingCart } from 'lucide-react';
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, KeyFigure } from '@/ui';
import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { formatRupees } from '@/core/money';
import { useOutletProfile } from '@/core/use-outlet-profile';
import { orderService, type Order } from '@/data/orders/order-service';
import { tableService, type DiningTable } from '@/data/tables/table-service';
import { inventoryService } from '@/data/inventory/inventory-service';
import { dashboardFigures, kitchenOrders, kitchenTypeText } from './dashboard-figures';
import { complianceAlerts } from '@/data/compliance/expiring-documents';
import { LicenceAlerts, type LicenceAlertService } from './licence-alerts';
import { StockAlerts, type StockAlertService } from './stock-alerts';

export interface DashboardServices {
  orders: Pick<typeof orderService, 'getOrders'>;
  tables: Pick<typeof tableService, 'getTables'>;
  /** Ingredients below their minimum; none shown without it. */
  inventory?: StockAlertService;
  /** Licences expired or expiring within 30 days; none shown without it. */
  licences?: LicenceAlertService;
}

const kDefaultServices: DashboardServices = {
  orders: orderService,
  tables: tableService,
  inventory: inventoryService,
  licences: complianceAlerts,
};

/** Today's figures, quick actions and the orders still waiting on the kitchen. */
export function OperationsDashboard({
  setPage,
  services = kDefaultServices,
}: Pick<PageProps, 'setPage'> & { services?: DashboardServices }) {
  const [orders, setOrders] = useState<Order[]>([]);
  const [tables, setTables] = useState<DiningTable[]>([]);
  const [loading, setLoading] = useState(false);
  const throttle = useRefreshThrottle('dashboard', 60);

  const load = useCallback(
    async (force: boolean) => {
      setLoading(true);
      try {
        const [o, t] = await Promise.all([
          services.orders.getOrders('all', force),
          services.tables.getTables(force),
        ]);
        setOrders(o);
        setTables(t);
      } finally {
        setLoading(false);
      }
    },
    [services],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load(false);
  }, [load]);

  const outlet = useOutletProfile();
  const figures = useMemo(
    () => dashboardFigures(orders, tables, undefined, outlet),
    [orders, tables, outlet],
  );
  const live = useMemo(() => kitchenOrders(orders), [orders]);

  return (
    <div className="space-y-4 p-4">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-2xl font-black">Operations Dashboard</h1>
          <p className="text-sm text-muted-foreground">
            Real-time sales metrics, table occupancy, and quick POS actions
          </p>
        </div>
        <Button
          variant="outline"
          disabled={loading || !throttle.canRefresh}
          onClick={() => void throttle.triggerRefresh(() => load(true))}
        >
          <RefreshCw aria-hidden />
          {throttle.remainingSeconds > 0
            ? `Refresh (${throttle.formattedCountdown})`
            : 'Refresh Data'}
        </Button>
      </div>

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <KeyFigure label="Active Orders" value={String(figures.active)} />
        <KeyFigure label="Today's Sales" value={formatRupees(figures.todaySales)} />
        <KeyFigure label="Total Orders Today" value={String(figures.todayOrders)} />
        <KeyFigure label="Table Occupancy" value={figures.occupancy.text} />
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <span className="text-sm font-semibold">Quick Actions:</span>
        <Button onClick={() => setPage('pos_terminal')}>
          <ShoppingCart aria-hidden /> Open POS Terminal
        </Button>
        <Button variant="outline" onClick={() => setPage('orders_list')}>
          <ClipboardList aria-hidden /> All Orders Log
        </Button>
        <Button variant="outline" onClick={() => setPage('floor_map')}>
          <Grid3x3 aria-hidden /> Floor Table Map
        </Button>
      </div>

      {services.inventory && <StockAlerts service={services.inventory} setPage={setPage} />}
      {services.licences && <LicenceAlerts service={services.licences} setPage={setPage} />}

      <Card>
        <CardHeader className="flex-row items-center justify-between">
          <CardTitle>Live Kitchen Tickets</CardTitle>
          <Button size="sm" variant="ghost" onClick={() => setPage('orders_list')}>
            View All ({orders.length}){' '}
          </Button>
        </CardHeader>
        <CardContent>
          {live.length === 0 ? (
            <div className="p-6 text-center text-muted-foreground">
              All caught up! No pending kitchen orders.
            </div>
          ) : (
            <KitchenList orders={live} />
          )}
        </CardContent>
      </Card>
    </div>
  );
}

const kRowHeight = 36;
const kColumns = '1.2fr 1.4fr 1.4fr 0.8fr 1fr 1fr';

/** The waiting orders; only the rows in view are rendered, so a busy day stays light. */
function KitchenList({ orders }: { orders: Order[] }) {
  const scroller = useRef<HTMLDivElement>(null);
  // No React Compiler here; the virtualizer's functions change with every scroll.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtual = useVirtualizer({
    count: orders.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => kRowHeight,
    overscan: 8,
  });
  const cell = 'truncate px-2';
  return (
    <div role="table" aria-label="Live Kitchen Tickets" className="text-sm">
      <div
        role="row"
        className="grid border-b border-border py-1 text-xs text-muted-foreground"
        style={{ gridTemplateColumns: kColumns }}
      >
        {['Order #', 'Type & Table', 'Customer', 'Items', 'Total', 'Status'].map((h, i) => (
          <div key={h} role="columnheader" className={i >= 4 ? `${cell} text-right` : cell}>
            {h}
          </div>
        ))}
      </div>
      <div ref={scroller} className="max-h-96 overflow-y-auto">
        <div role="rowgroup" className="relative" style={{ height: virtual.getTotalSize() }}>
          {virtual.getVirtualItems().map((row) => {
            const o = orders[row.index];
            return (
              <div
                key={o.id}
                role="row"
                className="absolute inset-x-0 grid items-center border-b border-border"
                style={{ gridTemplateColumns: kColumns, height: kRowHeight, top: row.start }}
              >
                <div role="cell" className={`${cell} font-mono font-semibold`}>
                  {o.order_number}
                </div>
                <div role="cell" className={cell}>
                  {kitchenTypeText(o.order_type)}
                  {o.table_number ? ` (${o.table_number})` : ''}
                </div>
                <div role="cell" className={cell}>
                  {o.customer_name || 'Guest'}
                </div>
                <div role="cell" className={cell}>
                  {(o.items ?? []).length} items
                </div>
                <div role="cell" className={`${cell} text-right`}>
                  {formatRupees(Number(o.total_amount))}
                </div>
                <div role="cell" className={`${cell} text-right`}>
                  <Badge variant={o.status === 'cooking' ? 'warning' : 'default'}>{o.status}</Badge>
                </div>
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

export default function DashboardPage(props: PageProps) {
  return <OperationsDashboard setPage={props.setPage} />;
}
