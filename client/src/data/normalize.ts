/**
 * Helpers that turn loosely shaped back-end answers into the client's records. A value is
 * "missing" when it is absent, null, empty, zero or false; the first usable source wins.
 */

export type Raw = Record<string, unknown>;

export function isMissing(value: unknown): boolean {
  return (
    value === undefined ||
    value === null ||
    value === '' ||
    value === 0 ||
    value === false ||
    (typeof value === 'number' && Number.isNaN(value))
  );
}

/** The first of the values that is not missing, else undefined. */
export function firstUsable(...values: unknown[]): unknown {
  return values.find((v) => !isMissing(v));
}

/** The value converted to a number; 0 when that fails. */
export function toNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** The number of the first usable source, else `fallback`. */
export function numberOr(fallback: number, ...values: unknown[]): number {
  const found = firstUsable(...values);
  return found === undefined ? fallback : toNumber(found);
}

/** A number when the value is present (not undefined/null/empty), else undefined. */
export function optionalNumber(value: unknown): number | undefined {
  return value === undefined || value === null || value === '' ? undefined : toNumber(value);
}

/** The text of the first usable source, else `fallback`. */
export function textOr(fallback: string, ...values: unknown[]): string {
  const found = firstUsable(...values);
  return found === undefined ? fallback : String(found);
}

export function isRecord(value: unknown): value is Raw {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The value when it is an object, else an empty one (every member then reads as missing). */
export function asRecord(value: unknown): Raw {
  return isRecord(value) ? value : {};
}

/** The value when it is an array, else an empty one. */
export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/**
 * The named members of an answer: each of `numbers` as `toNumber` reads it (0 when missing),
 * each of `texts` as `textOr('')` does ("" when missing).
 */
export function readFields<N extends string, T extends string>(
  raw: unknown,
  numbers: readonly N[],
  texts: readonly T[],
): Record<N, number> & Record<T, string> {
  const r = asRecord(raw);
  const out: Record<string, number | string> = {};
  for (const name of numbers) out[name] = toNumber(r[name]);
  for (const name of texts) out[name] = textOr('', r[name]);
  return out as Record<N, number> & Record<T, string>;
}

/** A list answer: the data itself when it is an array, else its `member` when that is one. */
export function listFrom(data: unknown, member: string): unknown[] {
  if (Array.isArray(data)) return data;
  if (isRecord(data) && Array.isArray(data[member])) return data[member] as unknown[];
  return [];
}

/**
 * A list answer as `listFrom` reads it, but undefined when the data holds no list at all: an
 * empty list is an answer (there is nothing), a missing one is not.
 */
export function listAnswer(data: unknown, member: string): unknown[] | undefined {
  if (Array.isArray(data)) return data;
  if (isRecord(data) && Array.isArray(data[member])) return data[member] as unknown[];
  return undefined;
}

/** Table label: "T-" and the id padded to two digits (T-04, T-12, T-123). */
export function tableLabel(tableId: number): string {
  return `T-${String(tableId).padStart(2, '0')}`;
}

/** Lower case; every run of characters other than a-z and 0-9 becomes one "-". */
export function slugify(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]+/g, '-');
}

/** Last six digits of a millisecond time, for display numbers ("ORD-", "INV-", "TXN-"). */
export function lastSix(ms: number): string {
  return String(ms).slice(-6);
}

export function clone<T>(value: T): T {
  return structuredClone(value);
}
