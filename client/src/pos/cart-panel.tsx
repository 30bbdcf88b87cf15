import { memo, useCallback, useState, type ReactNode } from 'react';
import {
  Check,
  ChevronDown,
  ChevronUp,
  Minus,
  PauseCircle,
  Plus,
  ShoppingCart,
  StickyNote,
  Trash2,
  X,
} from 'lucide-react';
import type { Order } from '@/data/orders/order-service';
import { lineAmount, unitCount, type CartLine, type OrderType } from './cart';
import { DietaryBadge } from './dietary-badge';
import { usePOS } from './pos-context';
import { SettleDialog } from './settle-dialog';

const kOrderTypes: { id: OrderType; label: string }[] = [
  { id: 'dine_in', label: 'Dine In' },
  { id: 'takeaway', label: 'Takeaway' },
  { id: 'delivery', label: 'Delivery' },
];

const kPercentDiscounts = [5, 10, 15];

const kInput =
  'w-full rounded-md border border-border bg-background px-2 py-1.5 text-sm outline-none focus:ring-2 focus:ring-primary';

function errorText(err: unknown, fallback: string): string {
  return err instanceof Error && err.message ? err.message : fallback;
}

/** The order being built: customer, table, lines, discount, bill and the two ways to place it. */
export function CartPanel({ onOrderPlaced }: { onOrderPlaced(order: Order): void }) {
  const pos = usePOS();
  const [sending, setSending] = useState(false);
  const [settleOpen, setSettleOpen] = useState(false);
  const [discountOpen, setDiscountOpen] = useState(false);
  const [noteLine, setNoteLine] = useState<string | null>(null);
  const [noteText, setNoteText] = useState('');

  const units = unitCount(pos.cart);
  const empty = pos.cart.length === 0;
  const profile = pos.customerProfile;

  const sendKOT = async () => {
    if (empty) return;
    setSending(true);
    try {
      onOrderPlaced(await pos.sendKOT());
    } catch (err) {
      window.alert(errorText(err, 'Failed to send KOT'));
    } finally {
      setSending(false);
    }
  };

  const openNote = useCallback((line: CartLine) => {
    setNoteLine(line.cart_item_id);
    setNoteText(line.notes ?? '');
  }, []);
  const saveNote = () => {
    if (noteLine) pos.updateItemNotes(noteLine, noteText.trim());
    setNoteLine(null);
  };

  return (
    <section
      className="flex h-full min-h-0 flex-col gap-3 bg-card p-3 text-card-foreground"
      aria-label="Current Order"
    >
      <header className="flex items-center gap-2">
        <ShoppingCart className="size-5" aria-hidden />
        <h2 className="text-base font-bold">Current Order</h2>
        {!empty && (
          <>
            <span
              className="rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground"
              data-testid="cart-units"
            >
              {units}
            </span>
            <span className="flex-1" />
            <button
              type="button"
              title="Hold order for table"
              className="flex items-center gap-1 rounded-md border border-border px-2 py-1 text-xs"
              onClick={() => pos.holdCurrentOrder()}
            >
              <PauseCircle className="size-3.5" aria-hidden />
              Hold
            </button>
            <button
              type="button"
              className="flex items-center gap-1 rounded-md border border-border px-2 py-1 text-xs text-destructive"
              onClick={() => pos.clearCart()}
            >
              <Trash2 className="size-3.5" aria-hidden />
              Clear
            </button>
          </>
        )}
      </header>

      <div
        className="grid grid-cols-3 gap-1 rounded-lg bg-muted p-1"
        role="radiogroup"
        aria-label="Order type"
      >
        {kOrderTypes.map((t) => (
          <button
            key={t.id}
            type="button"
            role="radio"
            aria-checked={pos.orderType === t.id}
            className={`rounded-md py-1 text-sm ${pos.orderType === t.id ? 'bg-background font-semibold shadow' : ''}`}
            onClick={() => pos.setOrderType(t.id)}
          >
            {t.label}
          </button>
        ))}
      </div>

      <div className="grid grid-cols-2 gap-2">
        <div className="relative">
          <input
            className={kInput}
            placeholder="Phone (Auto-Lookup)"
            aria-label="Phone (Auto-Lookup)"
            value={pos.customerPhone}
            onChange={(e) => void pos.lookupCustomer(e.target.value)}
          />
          {profile && (
            <Check
              className="absolute top-2 right-2 size-4 text-emerald-600"
              aria-label="Customer found"
            />
          )}
        </div>
        <input
          className={kInput}
          placeholder="Guest Name"
          aria-label="Guest Name"
          value={pos.customerName}
          onChange={(e) => pos.setCustomerName(e.target.value)}
        />
      </div>

      {profile && (
        <div className="flex flex-wrap items-center gap-2 rounded-md bg-muted p-2 text-xs">
          <span className="rounded-full bg-amber-500/20 px-2 font-semibold">
            {profile.tier_name} Tier
          </span>
          <span>{profile.loyalty_points ?? 0} Pts</span>
          {(profile.lifetime_spend ?? 0) > 0 && (
            <span>Spend: ₹{(profile.lifetime_spend ?? 0).toFixed(0)}</span>
          )}
          {(profile.allergens?.length ?? 0) > 0 && (
            <span className="text-destructive">Allergens: {profile.allergens?.join(', ')}</span>
          )}
          {(profile.tier_discount_percent ?? 0) > 0 && (
            <button
              type="button"
              className="rounded border border-border px-1.5"
              onClick={pos.applyLoyaltyTierDiscount}
            >
              Apply {profile.tier_discount_percent}% Tier Disc
            </button>
          )}
          {(profile.loyalty_points ?? 0) > 0 && (
            <button
              type="button"
              className="rounded border border-border px-1.5"
              onClick={() => pos.applyLoyaltyPointsRedeem(profile.loyalty_points ?? 0)}
            >
              Redeem {profile.loyalty_points} Pts (₹{profile.loyalty_points})
            </button>
          )}
        </div>
      )}

      {pos.orderType === 'dine_in' && (
        <div className="flex items-center gap-2">
          <select
            className={kInput}
            aria-label="Select Table"
            value={
              pos.tables.some((t) => t.id === pos.selectedTableId)
                ? String(pos.selectedTableId)
                : ''
            }
            onChange={(e) => {
              const table = pos.tables.find((t) => String(t.id) === e.target.value);
              if (table) pos.setSelectedTable(table.id, table.table_number);
            }}
          >
            <option value="" disabled>
              Select Table
            </option>
            <optgroup label="Dining Tables">
              {pos.tables.map((t) => (
                <option key={t.id} value={t.id}>
                  {t.table_number} ({t.capacity ?? 0} seats) {t.area_name ?? ''}
                </option>
              ))}
            </optgroup>
          </select>
          <div
            className="flex items-center gap-1 rounded-md border border-border px-2 py-1 text-sm"
            aria-label="Covers"
          >
            <span className="font-semibold whitespace-nowrap">{pos.guestCount} G</span>
            <div className="flex flex-col">
              <button
                type="button"
                aria-label="Add guest"
                onClick={() => pos.setGuestCount(pos.guestCount + 1)}
              >
                <ChevronUp className="size-3" />
              </button>
              <button
                type="button"
                aria-label="Remove guest"
                onClick={() => pos.setGuestCount(Math.max(1, pos.guestCount - 1))}
              >
                <ChevronDown className="size-3" />
              </button>
            </div>
          </div>
        </div>
      )}

      {pos.orderType === 'delivery' && (
        <input
          className={kInput}
          placeholder="Delivery Street Address"
          aria-label="Delivery Street Address"
          value={pos.deliveryAddress}
          onChange={(e) => pos.setDeliveryAddress(e.target.value)}
        />
      )}

      <ul className="min-h-0 flex-1 space-y-2 overflow-y-auto" aria-label="Cart lines">
        {empty && (
          <li className="py-8 text-center text-muted-foreground">
            <div className="font-semibold">No Items in Cart</div>
            <div className="text-xs">Click menu dishes on the left to add</div>
          </li>
        )}
        {pos.cart.map((line) => (
          <CartLineRow
            key={line.cart_item_id}
            line={line}
            onOpenNote={openNote}
            onQuantity={pos.updateQuantity}
            onRemove={pos.removeFromCart}
            editor={
              noteLine === line.cart_item_id ? (
                <div className="mt-1 flex gap-1">
                  <input
                    autoFocus
                    className={kInput}
                    placeholder="e.g. Less spicy, well cooked..."
                    value={noteText}
                    onChange={(e) => setNoteText(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') saveNote();
                    }}
                  />
                  <button
                    type="button"
                    aria-label="Save note"
                    className="rounded border border-border px-2"
                    onClick={saveNote}
                  >
                    <Check className="size-3" />
                  </button>
                </div>
              ) : null
            }
          />
        ))}
      </ul>

      <DiscountRow open={discountOpen} onToggle={() => setDiscountOpen((o) => !o)} />

      <dl className="space-y-0.5 text-sm" aria-label="Bill">
        <BillRow label="Subtotal" value={`₹${pos.subtotal.toFixed(2)}`} />
        {pos.discountAmount > 0 && (
          <BillRow label="Discount" value={`-₹${pos.discountAmount.toFixed(2)}`} />
        )}
        {pos.chargeAmount > 0 && (
          <BillRow label={pos.chargeName} value={`+₹${pos.chargeAmount.toFixed(2)}`} />
        )}
        <BillRow label="GST (CGST 2.5% + SGST 2.5%)" value={`₹${pos.taxAmount.toFixed(2)}`} />
        <BillRow
          label="Grand Total"
          value={`₹${pos.totalAmount.toFixed(2)}`}
          strong
          testId="grand-total"
        />
      </dl>

      <div className="grid grid-cols-2 gap-2">
        <button
          type="button"
          className="rounded-md border border-primary px-3 py-2 text-sm font-semibold text-primary disabled:opacity-50"
          disabled={empty || sending}
          onClick={() => void sendKOT()}
        >
          {sending ? 'Sending...' : 'Send KOT'}
        </button>
        <button
          type="button"
          className="rounded-md bg-primary px-3 py-2 text-sm font-semibold text-primary-foreground disabled:opacity-50"
          disabled={empty}
          onClick={() => setSettleOpen(true)}
        >
          Pay &amp; Settle (₹{pos.totalAmount.toFixed(0)})
        </button>
      </div>

      <SettleDialog
        open={settleOpen}
        onOpenChange={setSettleOpen}
        settle={pos.settleOrder}
        onFinished={onOrderPlaced}
        summary={{
          total: pos.totalAmount,
          subtotal: pos.subtotal,
          discount: pos.discountAmount,
          charge: pos.chargeAmount,
          cgst: pos.cgstAmount,
          sgst: pos.sgstAmount,
          orderType: pos.orderType,
          tableNumber: pos.orderType === 'dine_in' ? pos.selectedTableName : undefined,
          customerName: pos.customerName,
          customerPhone: pos.customerPhone,
        }}
      />
    </section>
  );
}

function BillRow({
  label,
  value,
  strong,
  testId,
}: {
  label: string;
  value: string;
  strong?: boolean;
  testId?: string;
}) {
  return (
    <div
      className={`flex justify-between ${strong ? 'border-t border-border pt-1 text-base font-black' : ''}`}
    >
      <dt>{label}</dt>
      <dd data-testid={testId}>{value}</dd>
    </div>
  );
}

function DiscountRow({ open, onToggle }: { open: boolean; onToggle(): void }) {
  const pos = usePOS();
  const active = pos.discountType !== 'none';
  const packaging = pos.orderType === 'takeaway' || pos.orderType === 'delivery';
  return (
    <div className="space-y-2 text-sm">
      <div className="flex items-center justify-between">
        <button type="button" className="text-primary" onClick={onToggle} aria-expanded={open}>
          {pos.discountAmount > 0
            ? `Discount: ₹${pos.discountAmount.toFixed(0)} applied`
            : 'Apply Discount / Coupon'}
        </button>
        {packaging && (
          <span className="text-xs text-muted-foreground">Packaging: ₹{pos.chargeAmount}</span>
        )}
      </div>
      {open && (
        <div className="flex flex-wrap items-center gap-2">
          {kPercentDiscounts.map((pct) => {
            const on = pos.discountType === 'percentage' && pos.discountValue === pct;
            return (
              <button
                key={pct}
                type="button"
                aria-pressed={on}
                className={`rounded-md border px-2 py-1 ${on ? 'border-primary bg-primary text-primary-foreground' : 'border-border'}`}
                onClick={() => pos.setDiscount('percentage', pct)}
              >
                {pct}%
              </button>
            );
          })}
          <input
            type="number"
            className={`${kInput} w-24`}
            placeholder="Flat ₹"
            aria-label="Flat ₹"
            value={pos.discountType === 'flat' ? pos.discountValue : ''}
            onChange={(e) => {
              const n = Number(e.target.value);
              pos.setDiscount('flat', Number.isFinite(n) ? Math.max(0, n) : 0);
            }}
          />
          {active && (
            <button
              type="button"
              className="text-xs text-destructive"
              onClick={() => pos.setDiscount('none', 0)}
            >
              Reset
            </button>
          )}
        </div>
      )}
    </div>
  );
}

/**
 * One cart line; memoised so that a tap on a dish re-renders the line it changes, not every
 * line of a long order.
 */
const CartLineRow = memo(function CartLineRow({
  line,
  onOpenNote,
  onQuantity,
  onRemove,
  editor,
}: {
  line: CartLine;
  onOpenNote(line: CartLine): void;
  onQuantity(lineId: string, quantity: number): void;
  onRemove(lineId: string): void;
  /** The note editor under the line while it is open. */
  editor: ReactNode;
}) {
  return (
    <li
      key={line.cart_item_id}
      className="rounded-md border border-border p-2 text-sm"
      data-testid="cart-line"
    >
      <div className="flex items-start gap-2">
        <DietaryBadge type={line.dietary_type} />
        <div className="min-w-0 flex-1">
          <div className="font-medium">
            {line.name}
            {line.variant_name && (
              <span className="ml-1 rounded bg-muted px-1 text-xs">{line.variant_name}</span>
            )}
          </div>
          {line.selected_addons?.map((a) => (
            <div key={a.id} className="text-xs text-muted-foreground">
              +{a.name} (₹{a.price})
            </div>
          ))}
          {line.notes && <div className="text-xs text-amber-700 italic">{line.notes}</div>}
        </div>
        <span className="font-semibold">₹{lineAmount(line).toFixed(0)}</span>
      </div>
      <div className="mt-1 flex items-center gap-1">
        <button
          type="button"
          className="flex items-center gap-1 text-xs text-primary"
          onClick={() => onOpenNote(line)}
        >
          <StickyNote className="size-3" aria-hidden />
          {line.notes ? 'Edit note' : 'Add note'}
        </button>
        <span className="flex-1" />
        <button
          type="button"
          aria-label={`Decrease ${line.name}`}
          className="rounded border border-border p-0.5"
          onClick={() => onQuantity(line.cart_item_id, line.quantity - 1)}
        >
          <Minus className="size-3" />
        </button>
        <span className="w-6 text-center font-semibold">{line.quantity}</span>
        <button
          type="button"
          aria-label={`Increase ${line.name}`}
          className="rounded border border-border p-0.5"
          onClick={() => onQuantity(line.cart_item_id, line.quantity + 1)}
        >
          <Plus className="size-3" />
        </button>
        <button
          type="button"
          aria-label={`Remove ${line.name}`}
          className="rounded p-0.5 text-destructive"
          onClick={() => onRemove(line.cart_item_id)}
        >
          <X className="size-3" />
        </button>
      </div>
      {editor}
    </li>
  );
});
