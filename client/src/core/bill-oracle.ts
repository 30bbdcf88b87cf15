/**
 * An independent oracle of the bill rule for property tests, in exact integer arithmetic: never
 * imported by the app. Amounts are whole paise (bigint); the only doubles are the ones the rule
 * is defined on (the taxable amount in rupees and its product with the half rate), whose exact
 * binary values are rounded to the nearest paisa with ties away from zero.
 */

/** The exact value of a finite double as num / den, den a power of two. */
function exactValue(x: number): { num: bigint; den: bigint } {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const sign = bits >> 63n ? -1n : 1n;
  const biased = Number((bits >> 52n) & 0x7ffn);
  let mantissa = bits & ((1n << 52n) - 1n);
  let exponent = -1074;
  if (biased !== 0) {
    mantissa |= 1n << 52n;
    exponent = biased - 1075;
  }
  if (exponent >= 0) return { num: sign * mantissa * (1n << BigInt(exponent)), den: 1n };
  return { num: sign * mantissa, den: 1n << BigInt(-exponent) };
}

/** The whole number of paise nearest to the exact value of `rupees`, ties away from zero. */
export function exactPaise(rupees: number): bigint {
  const { num, den } = exactValue(rupees);
  const hundredths = num * 100n;
  const whole = hundredths / den; // towards zero
  const rest = hundredths - whole * den;
  const twice = 2n * (rest < 0n ? -rest : rest);
  if (twice < den) return whole;
  return whole + (hundredths < 0n ? -1n : 1n);
}

export interface OracleLine {
  unitPaise: bigint;
  addonPaise: bigint[];
  quantity: bigint;
}

export type OracleDiscount =
  { kind: 'none' } | { kind: 'flat'; paise: bigint } | { kind: 'percentage'; percent: number };

export interface OracleBill {
  subtotal: bigint;
  discount: bigint;
  charge: bigint;
  cgst: bigint;
  sgst: bigint;
  tax: bigint;
  total: bigint;
}

const rupeesOf = (paise: bigint) => Number(paise) / 100;
const kHalfRate = 0.025;

export function oracleBill(
  lines: OracleLine[],
  discount: OracleDiscount,
  charge: bigint,
): OracleBill {
  const subtotal = lines.reduce(
    (sum, l) => sum + (l.unitPaise + l.addonPaise.reduce((a, b) => a + b, 0n)) * l.quantity,
    0n,
  );
  let off = 0n;
  if (discount.kind === 'flat') off = discount.paise < subtotal ? discount.paise : subtotal;
  if (discount.kind === 'percentage')
    off = exactPaise((rupeesOf(subtotal) * discount.percent) / 100);
  let taxable = subtotal - off + charge;
  if (taxable < 0n) taxable = 0n;
  const half = exactPaise(rupeesOf(taxable) * kHalfRate);
  return {
    subtotal,
    discount: off,
    charge,
    cgst: half,
    sgst: half,
    tax: 2n * half,
    total: taxable + 2n * half,
  };
}
