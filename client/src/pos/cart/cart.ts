import { roundMoney } from '@/core/money';

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';
export type DiscountType = 'none' | 'flat' | 'percentage';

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

const kGstHalfRate = 0.025;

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

/** Price of one unit of a line including its add-ons. */
export function unitTotal(line: Pick<CartLine, 'unit_price' | 'selected_addons'>): number {
  return line.unit_price + (line.selected_addons ?? []).reduce((sum, a) => sum + a.price, 0);
}

export function lineAmount(line: CartLine): number {
  return unitTotal(line) * line.quantity;
}

export function unitCount(lines: readonly CartLine[]): number {
  return lines.reduce((n, l) => n + l.quantity, 0);
}

/** CGST/SGST are each taxable × 2.5 %, rounded separately; the tax is their rounded sum. */
export function computeBill(
  lines: readonly CartLine[],
  discountType: DiscountType,
  discountValue: number,
  chargeAmount: number,
): Bill {
  const subtotal = lines.reduce((sum, l) => sum + lineAmount(l), 0);
  let discountAmount = 0;
  if (discountType === 'flat') discountAmount = Math.min(subtotal, discountValue);
  else if (discountType === 'percentage')
    discountAmount = roundMoney((subtotal * discountValue) / 100);
  const taxableAmount = Math.max(0, subtotal - discountAmount + chargeAmount);
  const cgstAmount = roundMoney(taxableAmount * kGstHalfRate);
  const sgstAmount = roundMoney(taxableAmount * kGstHalfRate);
  const taxAmount = roundMoney(cgstAmount + sgstAmount);
  const totalAmount = roundMoney(taxableAmount + taxAmount);
  return {
    subtotal,
    discountAmount,
    taxableAmount,
    cgstAmount,
    sgstAmount,
    taxAmount,
    totalAmount,
  };
}

/** "HOLD-" and the last six digits of the millisecond clock. */
export function heldOrderId(nowMs: number): string {
  return 'HOLD-' + String(Math.trunc(nowMs)).slice(-6);
}

export function heldAtLabel(now: Date): string {
  return now.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
}
