import { isMissing, isRecord, textOr, toNumber, type Raw } from '../normalize';
import type { Customer, CustomerLoyalty } from './customer-types';

/** Guests' phone numbers and the back end's customer answers as the client's records. */

/** Phone numbers are compared by their digits only. */
export function phoneDigits(phone: unknown): string {
  return String(phone ?? '').replace(/\D/g, '');
}

/**
 * Whether the text is a whole Indian phone number: ten digits, alone or after the trunk
 * prefix 0 or the country code 91. Anything shorter is a number still being typed.
 */
export function isCompletePhone(phone: unknown): boolean {
  const digits = phoneDigits(phone);
  return (
    digits.length === 10 ||
    (digits.length === 11 && digits.startsWith('0')) ||
    (digits.length === 12 && digits.startsWith('91'))
  );
}

/**
 * Whether two phone numbers name the same line: equal digits, or equal last ten digits (an
 * Indian mobile number written with and without the country code or a trunk prefix).
 */
export function samePhone(a: unknown, b: unknown): boolean {
  const x = phoneDigits(a);
  const y = phoneDigits(b);
  if (x === '' || y === '') return false;
  return x === y || (x.length >= 10 && y.length >= 10 && x.slice(-10) === y.slice(-10));
}

function stringList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.map(String) : undefined;
}

/** A server customer; `listForm` applies the directory's defaults instead of the lookup's. */
export function normalizeCustomer(
  raw: unknown,
  fallbackPhone: string,
  listForm: boolean,
): Customer {
  const c: Raw = isRecord(raw) ? raw : {};
  const points = toNumber(c.loyalty_points);
  const customer: Customer = {
    id: toNumber(c.id),
    name: textOr('Customer', c.name),
    phone: textOr(fallbackPhone, c.phone),
    tier_name: textOr('Regular', c.tier_name),
    tier_discount_percent: toNumber(c.tier_discount_percent),
    loyalty_points: points,
    points_monetary_value: points,
    lifetime_spend: toNumber(c.lifetime_spend),
    total_orders: toNumber(c.total_orders),
    tags: stringList(c.tags) ?? (listForm ? ['Guest'] : []),
    allergens: stringList(c.allergens) ?? [],
  };
  if (listForm ? !isMissing(c.email) : c.email !== undefined) customer.email = c.email as string;
  if (listForm) {
    if (!isMissing(c.date_of_birth)) customer.date_of_birth = String(c.date_of_birth);
    if (!isMissing(c.anniversary_date)) customer.anniversary_date = String(c.anniversary_date);
  }
  return customer;
}

export function normalizeLoyalty(raw: unknown): CustomerLoyalty {
  const data: Raw = isRecord(raw) ? raw : {};
  const inner = isRecord(data.customer_loyalty) ? data.customer_loyalty : {};
  return {
    current_points: toNumber(
      inner.current_points !== undefined ? inner.current_points : data.current_points,
    ),
    history: Array.isArray(data.history) ? data.history : [],
  };
}
