import { useCallback, useEffect, useMemo, useState } from 'react';
import { ClipboardList, Grid3x3, RefreshCw, ShoppingCart } from 'lucide-react';
import { Badge, Button, Card, CardContent, CardHeader, CardTitle } from '@/ui';
import type { PageProps } from '@/core/page-registry';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { orderService, type Order } from '@/data/order-service';
import { tableService, type DiningTable } from '@/data/table-service';
import { dashboardFigures, kitchenOrders, kitchenTypeText } from './dashboard-figures';
import { KeyFigure } from './key-figure';
import { wholeRupees } from './orders-filter';

export interface DashboardServices {
  orders: Pick<typeof orderService, 'getOrders'>;
  tables: Pick<typeof tableService, 'getTables'>;
}

const kDefaultServices: DashboardServices = { orders: orderService, tables: tableService };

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

  const figures = useMemo(() => dashboardFigures(orders, tables), [orders, tables]);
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
        <KeyFigure label="Today's Sales" value={wholeRupees(figures.todaySales)} />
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
            <table className="w-full text-sm" aria-label="Live Kitchen Tickets">
              <thead>
                <tr className="border-b border-border text-left text-xs text-muted-foreground">
                  <th className="py-1">Order #</th>
                  <th>Type &amp; Table</th>
                  <th>Customer</th>
                  <th>Items</th>
                  <th className="text-right">Total</th>
                  <th className="text-right">Status</th>
                </tr>
              </thead>
              <tbody>
                {live.map((o) => (
                  <tr key={o.id} className="border-b border-border">
                    <td className="py-1 font-mono font-semibold">{o.order_number}</td>
                    <td>
                      {kitchenTypeText(o.order_type)}
                      {o.table_number ? ` (${o.table_number})` : ''}
                    </td>
                    <td>{o.customer_name || 'Guest'}</td>
                    <td>{(o.items ?? []).length} items</td>
                    <td className="text-right">₹{String(o.total_amount)}</td>
                    <td className="text-right">
                      <Badge variant={o.status === 'cooking' ? 'warning' : 'default'}>
                        {o.status}
                      </Badge>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </CardContent>
      </Card>
    </div>
  );
}

export default function DashboardPage(props: PageProps) {
  return <OperationsDashboard setPage={props.setPage} />;
}
