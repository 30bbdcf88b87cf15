import { memo } from 'react';
import { outletTime } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type { Order } from '@/data/orders/order-service';
import { Badge, Button, Card, Pager } from '@/ui';
import { orderTypeText, type OrdersPage } from './orders-filter';

function statusVariant(status: string): 'success' | 'warning' | 'default' {
  if (status === 'completed') return 'success';
  if (status === 'cooking') return 'warning';
  return 'default';
}

/** One page of the filtered orders with its pager; a row opens its order. */
export function OrdersTable({
  shown,
  search,
  filteredBy,
  onOpen,
  onPage,
}: {
  shown: OrdersPage<Order>;
  /** The search as typed. */
  search: string;
  /** The search the rows were filtered by; it lags the field while typing. */
  filteredBy: string;
  onOpen(order: Order): Promise<void>;
  onPage(page: number): void;
}) {
  return (
    <Card>
      {/* data-query names the search the rows were filtered by; it lags the field while typing. */}
      <table
        className="w-full text-sm"
        aria-label="Orders"
        aria-busy={search !== filteredBy}
        data-query={filteredBy}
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
          <OrderRows rows={shown.rows} onOpen={onOpen} />
        </tbody>
      </table>
      <Pager
        footer={shown.footer}
        footerTestId="orders-footer"
        page={shown.page}
        pages={shown.pages}
        onPage={onPage}
      />
    </Card>
  );
}

/** The rows of one page; typing in the search re-renders the page, not these rows. */
const OrderRows = memo(function OrderRows({
  rows,
  onOpen,
}: {
  rows: readonly Order[];
  onOpen(order: Order): Promise<void>;
}) {
  const outlet = useOutletProfile();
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
          <td>
            <div>{outletTime(o.created_at, outlet)}</div>
            {o.staff_name && (
              <div className="text-xs text-muted-foreground" data-testid="order-staff">
                by {o.staff_name}
              </div>
            )}
          </td>
          <td>
            <Badge variant={statusVariant(o.status)}>{o.status}</Badge>
            {o.payment_status === 'refunded' && (
              <Badge variant="secondary" className="ml-1">
                Refunded
              </Badge>
            )}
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
