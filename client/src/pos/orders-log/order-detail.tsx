import type { ReactNode } from 'react';
import { ArrowLeft, CreditCard, FileText, Printer, Receipt, Undo2 } from 'lucide-react';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Spinner,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
} from '@/ui';
import { useAccess } from '@/core/access';
import { kDefaultClock, outletDateTime, outletTime, type OutletClock } from '@/core/outlet-clock';
import type { Customer } from '@/data/customers/customer-service';
import type { CreditNote } from '@/data/finance/finance-service';
import type { Order, OrderAddon, OrderDetail } from '@/data/orders/order-service';
import {
  gstHalfText,
  isOrderPaid,
  orderTypeText,
  statusChoices,
  wholeRupees,
} from './orders-filter';

export interface OrderDetailViewProps {
  record: Order;
  detail: OrderDetail | null;
  profile: Customer | null;
  loading: boolean;
  /** The back end's refusal of the last status change. */
  statusError?: string | null;
  /** Whose clock the times are shown on. */
  outlet?: OutletClock;
  onBack(): void;
  onStatusChange(status: string): void;
  onSettle(): void;
  onInvoice(): void;
  onPrintBill(): void;
  onPrintKot(): void;
  /** The order's credit notes; one with no number waits in the outbox. */
  notes?: readonly CreditNote[];
  /** Opens the refund; absent for a role that may not refund. */
  onRefund?(): void;
  onPrintNote?(note: CreditNote): void;
}

const two = (x: unknown) => (Number(x) || 0).toFixed(2);

/** The payment badge: what the back end says is paid, refunded, partly paid or still due. */
function paymentBadge(paid: boolean, status: string | undefined) {
  if (status === 'refunded') return { variant: 'secondary', text: 'Refunded' } as const;
  if (paid) return { variant: 'success', text: 'Paid & Settled' } as const;
  if (status === 'partly_paid') return { variant: 'warning', text: 'Partly Paid' } as const;
  return { variant: 'warning', text: 'Unpaid / Balance Due' } as const;
}

/** One order: action bar, header card with the status control, and three tabs. */
export function OrderDetailView(props: OrderDetailViewProps) {
  const { record, detail, loading, onBack } = props;
  const access = useAccess();
  const clock = props.outlet ?? kDefaultClock;
  if (loading) {
    return (
      <div className="flex flex-col items-center gap-3 p-12 text-muted-foreground">
        <Spinner />
        Fetching Order 360 Intelligence &amp; Loyalty Profile...
      </div>
    );
  }
  const paid = isOrderPaid(detail, record);
  const paymentStatus = detail?.payment_status ?? record.payment_status;
  const badge = paymentBadge(paid, paymentStatus);
  // A refunded order was paid: it is settled, and nothing is left to refund.
  const refunded = paymentStatus === 'refunded';
  const status = detail?.status ?? record.status;
  // Cancelling a paid order, or one whose KOT went to the kitchen, is a manager's decision.
  const kotSent = Boolean(detail?.kot_number ?? record.kot_number);
  const mayCancel =
    (!paid || access.can('order.cancel_paid')) && (!kotSent || access.can('order.void_kot'));
  const choices = statusChoices(status, detail?.next_statuses ?? record.next_statuses).filter(
    ([value]) => mayCancel || value !== 'cancelled' || value === status,
  );
  const tableNumber = detail ? detail.table_number : record.table_number;

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <Button variant="outline" onClick={onBack}>
          <ArrowLeft aria-hidden /> Back to Orders List
        </Button>
        <div className="flex-1" />
        {!paid && !refunded && (
          <Button onClick={props.onSettle}>
            <CreditCard aria-hidden /> Settle &amp; Pay Bill
          </Button>
        )}
        {paid && detail && props.onRefund && (
          <Button variant="outline" onClick={props.onRefund}>
            <Undo2 aria-hidden /> Refund
          </Button>
        )}
        <Button variant="outline" onClick={props.onPrintBill}>
          <Printer aria-hidden /> Print 58mm Bill
        </Button>
        <Button variant="outline" onClick={props.onInvoice}>
          <FileText aria-hidden /> Invoice &amp; Print (A4 / 80mm)
        </Button>
        <Button variant="outline" onClick={props.onPrintKot}>
          <Receipt aria-hidden /> Print KOT Slip
        </Button>
      </div>

      <Card>
        <CardContent className="flex flex-wrap items-center justify-between gap-4 pt-4">
          <div className="space-y-1">
            <div className="flex items-center gap-2">
              <h2 className="text-xl font-black" data-testid="detail-order-number">
                {detail?.order_number || record.order_number}
              </h2>
              <Badge variant="secondary">{detail?.channel_name || 'POS Terminal'}</Badge>
              <Badge variant={badge.variant} data-testid="payment-badge">
                {badge.text}
              </Badge>
            </div>
            <div className="text-sm text-muted-foreground">
              Placed on {outletDateTime(detail?.created_at ?? record.created_at, clock)} • Channel:{' '}
              <span className="capitalize">
                {orderTypeText(detail?.order_type ?? record.order_type)}
              </span>
              {tableNumber ? ` • Table ${tableNumber}` : ''}
              {(detail?.staff_name ?? record.staff_name) &&
                ` • Taken by ${detail?.staff_name ?? record.staff_name}`}
            </div>
          </div>
          <div className="flex items-center gap-2 text-sm">
            <span id="order-status-label">Order Status:</span>
            <Select value={status} onValueChange={props.onStatusChange}>
              <SelectTrigger className="w-56" aria-labelledby="order-status-label">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {choices.map(([value, label]) => (
                  <SelectItem key={value} value={value}>
                    {label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          {props.statusError && (
            <p role="alert" className="w-full text-sm font-semibold text-destructive">
              {props.statusError}
            </p>
          )}
        </CardContent>
      </Card>

      <Tabs defaultValue="items">
        <TabsList>
          <TabsTrigger value="items">Order Items &amp; KOT</TabsTrigger>
          <TabsTrigger value="crm">Customer &amp; Loyalty CRM</TabsTrigger>
          <TabsTrigger value="financials">Financials, Invoices &amp; Payments</TabsTrigger>
        </TabsList>
        <TabsContent value="items">
          <ItemsTab record={record} detail={detail} />
        </TabsContent>
        <TabsContent value="crm">
          <CustomerTab record={record} detail={detail} profile={props.profile} />
        </TabsContent>
        <TabsContent value="financials">
          <FinancialsTab
            record={record}
            detail={detail}
            paid={paid || refunded}
            clock={clock}
            notes={props.notes ?? []}
            onSettle={props.onSettle}
            onInvoice={props.onInvoice}
            onPrintNote={props.onPrintNote}
          />
        </TabsContent>
      </Tabs>
    </div>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-3 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span className="text-right font-semibold">{children}</span>
    </div>
  );
}

interface ItemLine {
  name: string;
  variant?: string;
  addons: Pick<OrderAddon, 'name' | 'price'>[];
  notes?: string;
  unit: unknown;
  quantity: number;
  total: unknown;
  status: string;
}

function itemLines(record: Order, detail: OrderDetail | null): ItemLine[] {
  if (detail) {
    return detail.items.map((i) => ({
      name: i.item_name,
      variant: i.variant_name,
      addons: i.addons ?? [],
      notes: i.notes,
      unit: i.unit_price,
      quantity: i.quantity,
      total: i.total_price,
      status: i.status || 'pending',
    }));
  }
  return (record.items ?? []).map((i) => ({
    name: i.item_name,
    addons: i.addons ?? [],
    notes: i.notes,
    unit: i.unit_price,
    quantity: i.quantity,
    total: i.total_price,
    status: 'pending',
  }));
}

function ItemsTab({ record, detail }: { record: Order; detail: OrderDetail | null }) {
  const lines = itemLines(record, detail);
  const ticket = detail?.kitchen_tickets?.[0];
  // The number the back end issued, shown as given; the client never makes one up.
  const kotNumber = detail?.kot_number ?? record.kot_number ?? ticket?.ticket_number ?? null;
  const address = detail?.delivery?.delivery_address;
  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <Card className="lg:col-span-2">
        <CardHeader className="flex-row items-center justify-between">
          <CardTitle>Ordered Dishes &amp; Variations</CardTitle>
          <Badge variant="outline">{lines.length} Items</Badge>
        </CardHeader>
        <CardContent>
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b border-border text-left text-xs text-muted-foreground">
                <th className="py-1">Dish Item</th>
                <th className="text-right">Rate</th>
                <th className="text-center">Qty</th>
                <th className="text-right">Total</th>
                <th className="text-right">Status</th>
              </tr>
            </thead>
            <tbody>
              {lines.map((line, i) => (
                <tr key={i} className="border-b border-border align-top">
                  <td className="py-1">
                    <div className="font-semibold">{line.name}</div>
                    {line.variant && <div className="text-xs">Portion: {line.variant}</div>}
                    {line.addons.map((a, j) => (
                      <div key={j} className="text-xs">
                        +{a.name} (₹{a.price})
                      </div>
                    ))}
                    {line.notes && <div className="text-xs italic">Note: {line.notes}</div>}
                  </td>
                  <td className="text-right">₹{String(line.unit)}</td>
                  <td className="text-center">x{line.quantity}</td>
                  <td className="text-right">₹{String(line.total)}</td>
                  <td className="text-right capitalize">{line.status}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </CardContent>
      </Card>

      <div className="space-y-4">
        <Card>
          <CardHeader>
            <CardTitle>Kitchen Ticket (KOT)</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1">
            <div className="font-mono font-bold" data-testid="kot-number">
              {kotNumber ?? 'Not issued yet'}
            </div>
            <Row label="Assigned Station:">{ticket?.station_name || 'Main Kitchen'}</Row>
            <Row label="Preparation Status:">
              {detail?.status === 'completed' ? 'Delivered' : 'In Preparation'}
            </Row>
            <div className="pt-2 text-sm text-muted-foreground">Items on Ticket:</div>
            {lines.map((line, i) => (
              <div key={i} className="text-sm">
                <div className="flex justify-between">
                  <span>• {line.name}</span>
                  <span>Qty: {line.quantity}</span>
                </div>
                {line.addons.map((a, j) => (
                  <div key={j} className="pl-3 text-xs">
                    + {a.name}
                  </div>
                ))}
                {line.notes && <div className="pl-3 text-xs italic">Note: {line.notes}</div>}
              </div>
            ))}
          </CardContent>
        </Card>
        {(detail?.order_type ?? record.order_type) === 'delivery' && (
          <Card>
            <CardHeader>
              <CardTitle>Delivery Dispatch</CardTitle>
            </CardHeader>
            <CardContent className="text-sm">
              Address: {typeof address === 'string' && address ? address : 'No address given'}
            </CardContent>
          </Card>
        )}
      </div>
    </div>
  );
}

function CustomerTab({
  record,
  detail,
  profile,
}: {
  record: Order;
  detail: OrderDetail | null;
  profile: Customer | null;
}) {
  const name = profile?.name || detail?.customer_name || record.customer_name || 'Walk-in Guest';
  const phone = profile?.phone || detail?.customer_phone || record.customer_phone || 'Not Recorded';
  const spend = profile?.lifetime_spend ?? detail?.grand_total ?? 0;
  const allergens = profile?.allergens ?? [];
  const tags = profile?.tags?.length ? profile.tags : ['Regular Diner'];
  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <Card>
        <CardHeader>
          <CardTitle>Customer Profile</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1">
          <Row label="Full Name">{name}</Row>
          <Row label="Phone Number">{phone}</Row>
          {profile?.email && <Row label="Email">{profile.email}</Row>}
          <Row label="Total Orders:">{profile?.total_orders ?? 1} Orders</Row>
          <Row label="Lifetime Spend:">{wholeRupees(Number(spend) || 0)}</Row>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Loyalty Program</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1">
          <Badge variant="module">{profile?.tier_name || 'Silver'} Tier</Badge>
          <div className="text-2xl font-black">{profile?.loyalty_points ?? 120} Points</div>
          <div className="text-sm">Monetary Value: ₹{profile?.points_monetary_value ?? 120}</div>
          <Row label="Tier Benefit:">{profile?.tier_discount_percent ?? 5}% Auto-Discount</Row>
          <Row label="Status:">Active Member</Row>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Allergen &amp; VIP Tags</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          <div className="text-sm text-muted-foreground">Allergen Flags</div>
          {allergens.length > 0 ? (
            <div className="flex flex-wrap gap-1">
              {allergens.map((a) => (
                <Badge key={a} variant="destructive">
                  ⚠️ {a}
                </Badge>
              ))}
            </div>
          ) : (
            <div className="text-sm">No known allergen flags recorded.</div>
          )}
          <div className="text-sm text-muted-foreground">Customer Tags</div>
          <div className="flex flex-wrap gap-1">
            {tags.map((t) => (
              <Badge key={t} variant="secondary">
                {t}
              </Badge>
            ))}
          </div>
        </CardContent>
      </Card>
    </div>
  );
}

function FinancialsTab({
  record,
  detail,
  paid,
  clock,
  notes,
  onSettle,
  onInvoice,
  onPrintNote,
}: {
  record: Order;
  detail: OrderDetail | null;
  paid: boolean;
  clock: OutletClock;
  notes: readonly CreditNote[];
  onSettle(): void;
  onInvoice(): void;
  onPrintNote?(note: CreditNote): void;
}) {
  const discount = detail?.discount_total ?? record.discount_amount;
  const tax = detail?.tax_total ?? record.tax_amount;
  const grand = detail?.grand_total ?? record.total_amount;
  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <Card>
        <CardHeader>
          <CardTitle>Bill Financial Summary</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1">
          <Row label="Subtotal:">₹{two(detail?.subtotal ?? record.subtotal)}</Row>
          {discount > 0 && <Row label="Discount Total:">-₹{two(discount)}</Row>}
          <Row label="CGST (2.5%):">₹{gstHalfText(tax)}</Row>
          <Row label="SGST (2.5%):">₹{gstHalfText(tax)}</Row>
          <Row label="Grand Total:">₹{two(grand)}</Row>
          {detail?.amount_due !== undefined && !paid && (
            <Row label="Amount Due:">₹{two(detail.amount_due)}</Row>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader className="flex-row items-center justify-between">
          <CardTitle>Issued Invoices</CardTitle>
          <Button size="sm" variant="outline" onClick={onInvoice}>
            View Full
          </Button>
        </CardHeader>
        <CardContent className="space-y-2">
          {(detail?.invoices ?? []).map((inv, i) => (
            <div key={`${inv.id}-${i}`} className="rounded-md border border-border p-2 text-sm">
              <div className="flex justify-between font-semibold">
                <span>{inv.invoice_number}</span>
                <span>₹{two(inv.grand_total)}</span>
              </div>
              <div className="flex justify-between text-xs text-muted-foreground">
                <span>{outletDateTime(inv.invoice_date, clock)}</span>
                <Badge variant={inv.status === 'paid' ? 'success' : 'warning'}>{inv.status}</Badge>
              </div>
            </div>
          ))}
        </CardContent>
      </Card>
      {notes.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>Refunds &amp; Credit Notes</CardTitle>
          </CardHeader>
          <CardContent className="space-y-2">
            {notes.map((n) => (
              <div
                key={n.id}
                className="rounded-md border border-border p-2 text-sm"
                data-testid="credit-note"
              >
                <div className="flex justify-between font-semibold">
                  <span>{n.credit_note_number || 'Waiting to be sent'}</span>
                  <span>₹{two(n.total_amount)}</span>
                </div>
                <div className="text-xs text-muted-foreground">
                  {n.lines.map((l) => `${l.item_name} × ${l.quantity}`).join(', ')}
                </div>
                <div className="text-xs">Reason: {n.reason}</div>
                {n.credit_note_number && onPrintNote && (
                  <Button size="sm" variant="outline" onClick={() => onPrintNote(n)}>
                    <Printer aria-hidden /> Print Credit Note (A4)
                  </Button>
                )}
              </div>
            ))}
          </CardContent>
        </Card>
      )}
      <Card>
        <CardHeader className="flex-row items-center justify-between">
          <CardTitle>Payment Ledger</CardTitle>
          {!paid && (
            <Button size="sm" onClick={onSettle}>
              + Settle
            </Button>
          )}
        </CardHeader>
        <CardContent className="space-y-2">
          {(detail?.payments ?? []).length === 0 && (
            <div className="text-sm text-muted-foreground">No payment recorded yet.</div>
          )}
          {(detail?.payments ?? []).map((p, i) => (
            <div key={`${p.id}-${i}`} className="rounded-md border border-border p-2 text-sm">
              <div className="flex justify-between font-semibold">
                <span className="uppercase">{p.method}</span>
                <span>₹{two(p.amount)}</span>
              </div>
              <div className="flex justify-between text-xs text-muted-foreground">
                <span>Ref: {p.transaction_reference || 'N/A'}</span>
                <span>{outletTime(p.created_at, clock)}</span>
              </div>
              {(Number(p.change_amount) || 0) > 0 && (
                <div className="text-xs">Change Returned: ₹{two(p.change_amount)}</div>
              )}
              {p.card_last4 && <div className="text-xs">Card •••• {p.card_last4}</div>}
            </div>
          ))}
        </CardContent>
      </Card>
    </div>
  );
}
