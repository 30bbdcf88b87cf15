import { roundMoney } from './money';

/**
 * The bill of a sale, the one place its arithmetic lives: restaurant service is taxed at 5 %
 * GST, split into CGST and SGST of 2.5 % each. Each half is worked out on the taxable amount
 * and rounded on its own (`roundMoney`), the tax is the rounded sum of the two halves and the
 * total is the taxable amount plus that tax. The server's domain code follows the same rule;
 * testdata/bill_cases.json holds the cases both sides must agree on.
 */

/** CGST and SGST each, as a fraction of the taxable amount. */
export const kGstHalfRate = 0.025;

export type DiscountType = 'none' | 'flat' | 'percentage';

export interface BillAmounts {
  discount: number;
  /** subtotal − discount + charge, never below 0, to the paisa. */
  taxable: number;
  cgst: number;
  sgst: number;
  tax: number;
  total: number;
}

export interface GstSplit {
  cgst: number;
  sgst: number;
  tax: number;
}

/** A priced line: unit price, add-on prices per unit, quantity. */
export interface BillLine {
  unit_price: number;
  quantity: number;
  selected_addons?: readonly { price: number }[] | null;
}

/** Price of one unit of a line including its add-ons. */
export function unitTotal(line: Pick<BillLine, 'unit_price' | 'selected_addons'>): number {
  return line.unit_price + (line.selected_addons ?? []).reduce((sum, a) => sum + a.price, 0);
}

export function lineAmount(line: BillLine): number {
  return unitTotal(line) * line.quantity;
}

/**
 * The whole paise of an amount that is a whole number of paise up to the binary error of its
 * double (a price, or a sum or product of prices). Sums of money are taken in paise: adding
 * rupee doubles drifts (67642.85 − 10175.01 is not the double of 57467.84), and the tax rule
 * rounds the taxable amount's exact double.
 */
export function toPaise(rupees: number): number {
  return Math.round(rupees * 100);
}

/** The sum of the line amounts, to the paisa. */
export function linesSubtotal(lines: readonly BillLine[]): number {
  return lines.reduce((sum, l) => sum + toPaise(lineAmount(l)), 0) / 100;
}

/**
 * The discount a cashier's choice gives on a subtotal: a flat amount is capped at the
 * subtotal, a percentage is rounded to the paisa, "none" gives 0.
 */
export function discountOn(subtotal: number, type: DiscountType, value: number): number {
  if (type === 'flat') return Math.min(subtotal, value);
  if (type === 'percentage') return roundMoney((subtotal * value) / 100);
  return 0;
}

/** CGST and SGST on a taxable amount, each rounded on its own, and their rounded sum. */
export function gstOn(taxable: number): GstSplit {
  const cgst = roundMoney(taxable * kGstHalfRate);
  const sgst = roundMoney(taxable * kGstHalfRate);
  return { cgst, sgst, tax: roundMoney(cgst + sgst) };
}

/**
 * The bill from a subtotal, a discount amount and a charge (service or packing), all in rupees.
 * The discount is taken as given; a discount larger than subtotal + charge taxes nothing.
 */
export function billOf(subtotal: number, discount: number, charge: number): BillAmounts {
  const taxablePaise = Math.max(0, toPaise(subtotal) - toPaise(discount) + toPaise(charge));
  const taxable = taxablePaise / 100;
  const { cgst, sgst, tax } = gstOn(taxable);
  return { discount, taxable, cgst, sgst, tax, total: (taxablePaise + toPaise(tax)) / 100 };
}

/**
 * One half (CGST or SGST) of a tax total already stored on an order or invoice, for showing
 * and printing it; non-numeric totals count as 0.
 */
export function gstHalfOf(tax: number): number {
  return roundMoney((Number(tax) || 0) / 2);
}

/** The amounts of an issued tax document (an invoice or a credit note), in rupees. */
export interface DocumentAmounts {
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  total: number;
}

/** x × num ÷ den to the nearest paisa, halves away from zero; 0 when den is 0. */
function sharePaise(x: number, num: number, den: number): number {
  if (den <= 0) return 0;
  const p = BigInt(x) * BigInt(num);
  return Number((p + BigInt(Math.trunc(den / 2))) / BigInt(den));
}

/**
 * What a credit note for refunded lines takes back from an invoice. `linesGross` is the refunded
 * lines' amount before discount, charge and tax, `subtotal` the order's: each of the invoice's
 * amounts is taken in that share, to the paisa, but never more than the notes already issued
 * against it (`credited`) have left; the total is the sum of the parts. A refund that takes the
 * last of the order (`final`) takes exactly what is left, so the notes add up to the invoice.
 * The server issues its notes by this rule; its note is the one that counts.
 */
export function creditShare(
  invoice: DocumentAmounts,
  credited: DocumentAmounts,
  linesGross: number,
  subtotal: number,
  final: boolean,
): DocumentAmounts {
  const keys = ['taxable', 'cgst', 'sgst', 'igst', 'total'] as const;
  const left = Object.fromEntries(
    keys.map((k) => [k, toPaise(invoice[k]) - toPaise(credited[k])]),
  ) as Record<(typeof keys)[number], number>;
  const rupees = (paise: Record<(typeof keys)[number], number>): DocumentAmounts =>
    Object.fromEntries(keys.map((k) => [k, paise[k] / 100])) as unknown as DocumentAmounts;
  if (final) return rupees(left);
  const part = (k: (typeof keys)[number]) =>
    Math.min(
      Math.max(0, sharePaise(toPaise(invoice[k]), toPaise(linesGross), toPaise(subtotal))),
      left[k],
    );
  const out = {
    taxable: part('taxable'),
    cgst: part('cgst'),
    sgst: part('sgst'),
    igst: part('igst'),
    total: 0,
  };
  out.total = Math.min(out.taxable + out.cgst + out.sgst + out.igst, left.total);
  return rupees(out);
}

/**
 * The amount of `taken` units of a line whose `quantity` units cost `lineTotal` (with add-ons):
 * one unit's whole paise times the units, as the server counts a refunded line.
 */
export function takenLineAmount(lineTotal: number, quantity: number, taken: number): number {
  if (quantity <= 0) return 0;
  return (Math.trunc(toPaise(lineTotal) / quantity) * taken) / 100;
}
