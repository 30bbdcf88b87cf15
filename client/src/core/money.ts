/**
 * Rounds an amount to 0.01 by the exact decimal value of the stored double, ties away
 * from zero. `toFixed` works on the exact binary value (unlike `x * 100`, which rounds
 * first), so 1312.2 * 0.025 (just below 32.805) gives 32.80 and 25 * 0.025 gives 0.63.
 */
export function roundMoney(x: number): number {
  if (!Number.isFinite(x)) return x;
  const rounded = Number(x.toFixed(2));
  return rounded === 0 ? 0 : rounded; // no negative zero
}

/** "₹" followed by the amount with two decimals, without digit grouping. */
export function formatRupees(x: number): string {
  const value = Number.isFinite(x) ? roundMoney(x) : 0;
  return `₹${value.toFixed(2)}`;
}

/** Indian digit grouping (12,34,567.89) with a fixed number of decimals (two by default). */
export function formatIndianNumber(x: number, fractionDigits = 2): string {
  const value = Number.isFinite(x) ? x : 0;
  const fixed = (fractionDigits === 2 ? roundMoney(value) : value).toFixed(fractionDigits);
  const negative = fixed.startsWith('-');
  const [intPart, frac] = (negative ? fixed.slice(1) : fixed).split('.');
  const lastThree = intPart.slice(-3);
  const rest = intPart.slice(0, -3).replace(/\B(?=(\d{2})+(?!\d))/g, ',');
  const grouped = rest ? `${rest},${lastThree}` : lastThree;
  const sign = negative && Number(fixed) !== 0 ? '-' : '';
  return sign + grouped + (frac !== undefined ? `.${frac}` : '');
}
