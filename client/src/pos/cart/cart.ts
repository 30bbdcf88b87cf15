import { billOf, discountOn, linesSubtotal, type DiscountType } from '@/core/bill';
import { outletTime, type OutletClock } from '@/core/outlet-clock';

export { lineAmount, unitTotal, type DiscountType } from '@/core/bill';

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';

export interface SelectedAddon {
  id: number;
  name: string;
  price: number;
}

/** One line of the cart; also the line record the order service receives. */
export interface CartLine {
  cart_item_id: string;
  menu_item_id: number;
  variant_id?: number;
  name: string;
  variant_name?: string;
  unit_price: number;
  quantity: number;
  hsn_sac_code: string;
  dietary_type: string;
  notes?: string;
  selected_addons?: SelectedAddon[];
}

/** The parts of a dish the cart reads; any `MenuItem` fits. */
export interface CartDish {
  id: number;
  name: string;
  price: number;
  hsn_sac_code?: string;
  dietary_type?: string;
}

export interface CartVariant {
  id: number;
  name: string;
  price: number;
}

export interface HeldOrder {
  id: string;
  order_type: OrderType;
  table_id: number;
  table_number: string;
  customer_name: string;
  customer_phone: string;
  guest_count: number;
  cart: CartLine[];
  subtotal: number;
  discount_type: DiscountType;
  discount_value: number;
  charge_amount: number;
  charge_name: string;
  held_at: string;
}

export type PaymentMethod = 'cash' | 'upi' | 'card';

export interface SettlementTender {
  method: PaymentMethod;
  amount: number;
  cash_tendered?: number;
  change_amount?: number;
  transaction_ref?: string;
  card_last4?: string;
  /** Loyalty points spent besides `amount`; together they cover the bill. */
  points_redeemed?: number;
  customer_name?: string;
  customer_phone?: string;
}

export interface Bill {
  subtotal: number;
  discountAmount: number;
  taxableAmount: number;
  cgstAmount: number;
  sgstAmount: number;
  taxAmount: number;
  totalAmount: number;
}

/**
 * Identity of a cart line: item id, variant id or "def", add-on ids sorted as text (so "10"
 * precedes "9") or "noaddon", and the URI-encoded note or "nonote". Equal ids merge.
 */
export function cartLineId(
  itemId: number,
  variantId?: number | null,
  addons?: readonly { id: number }[] | null,
  note?: string | null,
): string {
  const addonPart =
    addons && addons.length > 0
      ? addons
          .map((a) => String(a.id))
          .sort()
          .join('-')
      : 'noaddon';
  const notePart = note ? encodeURIComponent(note) : 'nonote';
  return [String(itemId), variantId == null ? 'def' : String(variantId), addonPart, notePart].join(
    '-',
  );
}

/** What re-pricing a line reads of its dish: prices already for the outlet and order type. */
export interface PricedCartDish {
  id: number;
  price: number;
  variants?: readonly { id: number; price: number }[] | null;
  addon_groups?:
    readonly { options?: readonly { id?: number; name: string; price: number }[] | null }[] | null;
}

/**
 * The lines at the catalogue's prices in `dishes` (each dish, variant and add-on priced for the
 * order type now chosen), and how many lines changed. An add-on is the dish's option of its id
 * and name, else of its name (option ids repeat across groups; the server matches by name). A
 * line whose dish, variant or add-on is not in `dishes` keeps that price; a line's identity
 * never changes.
 */
export function repricedLines(
  lines: readonly CartLine[],
  dishes: readonly PricedCartDish[],
): { lines: CartLine[]; changed: number } {
  const byId = new Map(dishes.map((d) => [d.id, d]));
  let changed = 0;
  const out = lines.map((line) => {
    const dish = byId.get(line.menu_item_id);
    if (!dish) return line;
    const variant =
      line.variant_id !== undefined ? dish.variants?.find((v) => v.id === line.variant_id) : null;
    const unit = variant === undefined ? line.unit_price : (variant?.price ?? dish.price);
    const options = (dish.addon_groups ?? []).flatMap((g) => g.options ?? []);
    const addons = line.selected_addons?.map((a) => {
      const option =
        options.find((o) => o.id === a.id && o.name === a.name) ??
        options.find((o) => o.name === a.name);
      return option && option.price !== a.price ? { ...a, price: option.price } : a;
    });
    const addonsChanged = addons?.some((a, i) => a !== line.selected_addons?.[i]) ?? false;
    if (unit === line.unit_price && !addonsChanged) return line;
    changed += 1;
    return { ...line, unit_price: unit, ...(addons ? { selected_addons: addons } : {}) };
  });
  return { lines: changed > 0 ? out : [...lines], changed };
}

export function unitCount(lines: readonly CartLine[]): number {
  return lines.reduce((n, l) => n + l.quantity, 0);
}

/** The cart's bill; the arithmetic is the shared one of `@/core/bill`. */
export function computeBill(
  lines: readonly CartLine[],
  discountType: DiscountType,
  discountValue: number,
  chargeAmount: number,
): Bill {
  const subtotal = linesSubtotal(lines);
  const bill = billOf(subtotal, discountOn(subtotal, discountType, discountValue), chargeAmount);
  return {
    subtotal,
    discountAmount: bill.discount,
    taxableAmount: bill.taxable,
    cgstAmount: bill.cgst,
    sgstAmount: bill.sgst,
    taxAmount: bill.tax,
    totalAmount: bill.total,
  };
}

/** The points a bill can take: whole points, no more than asked, held or the bill itself. */
export function redeemablePoints(requested: number, total: number): number {
  return Math.max(0, Math.floor(Math.min(requested, total)));
}

/** "HOLD-" and the last six digits of the millisecond clock. */
export function heldOrderId(nowMs: number): string {
  return 'HOLD-' + String(Math.trunc(nowMs)).slice(-6);
}

/** When an order was held, on the outlet's clock ("21:05") whatever the terminal's zone. */
export function heldAtLabel(now: Date, clock: Pick<OutletClock, 'timeZone'>): string {
  return outletTime(now, clock);
}
