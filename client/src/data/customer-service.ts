import { apiClient } from '@/core/api-client';
import { cacheService } from '@/core/cache-service';
import { nonEmptyList, readThrough } from '@/core/read-through';
import { warn, type DataApi, type DataCache } from './deps';
import { isMissing, isRecord, listFrom, textOr, toNumber, type Raw } from './normalize';
import { memoryOutbox, outbox as sharedOutbox, withOutboxNudge, type Outbox } from './outbox';
import { OutboxWriter } from './outbox-writer';

export interface Customer {
  id: number;
  name: string;
  phone: string;
  email?: string;
  tier_name: string;
  tier_discount_percent: number;
  loyalty_points: number;
  points_monetary_value: number;
  lifetime_spend: number;
  total_orders: number;
  tags: string[];
  allergens: string[];
  date_of_birth?: string;
  anniversary_date?: string;
}

export interface CustomerLoyalty {
  current_points: number;
  history: unknown[];
}

const LIST_KEY = 'customers_crm_list';
const LIST_TTL = 300;
const LOYALTY_TTL = 60;
const loyaltyKey = (id: number) => `customer_loyalty_${id}`;

/** Phone numbers are compared by their digits only. */
export function phoneDigits(phone: unknown): string {
  return String(phone ?? '').replace(/\D/g, '');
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

function sampleCustomers(): Customer[] {
  const customer = (
    id: number,
    name: string,
    phone: string,
    email: string,
    tier: string,
    discount: number,
    points: number,
    spend: number,
    orders: number,
    tags: string[],
    allergens: string[],
  ): Customer => ({
    id,
    name,
    phone,
    email,
    tier_name: tier,
    tier_discount_percent: discount,
    loyalty_points: points,
    points_monetary_value: points,
    lifetime_spend: spend,
    total_orders: orders,
    tags,
    allergens,
  });
  return [
    customer(
      1,
      'Aarav Mehta',
      '9876543210',
      'aarav.mehta@example.com',
      'VIP',
      15,
      350,
      18450,
      24,
      ['VIP', 'High Spender', 'Founder'],
      ['Lactose / Dairy'],
    ),
    customer(
      2,
      'Priya Sharma',
      '9123456780',
      'priya.sharma@example.com',
      'Gold',
      10,
      210,
      8600,
      11,
      ['Regular', 'Weekend Diner'],
      ['Nut Allergy'],
    ),
    customer(
      3,
      'Rohan Iyer',
      '9988776655',
      'rohan.iyer@example.com',
      'Silver',
      5,
      80,
      3400,
      5,
      ['Silver Member'],
      [],
    ),
    customer(
      4,
      'Ananya Reddy',
      '9090912345',
      'ananya.reddy@example.com',
      'Platinum',
      12,
      420,
      14200,
      18,
      ['Platinum VIP', 'Wine Lover'],
      ['Gluten Intolerant'],
    ),
  ];
}

function stringList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.map(String) : undefined;
}

/** A server customer; `listForm` applies the directory's defaults instead of the lookup's. */
function normalizeCustomer(raw: unknown, fallbackPhone: string, listForm: boolean): Customer {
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

function normalizeLoyalty(raw: unknown): CustomerLoyalty {
  const data: Raw = isRecord(raw) ? raw : {};
  const inner = isRecord(data.customer_loyalty) ? data.customer_loyalty : {};
  return {
    current_points: toNumber(
      inner.current_points !== undefined ? inner.current_points : data.current_points,
    ),
    history: Array.isArray(data.history) ? data.history : [],
  };
}

const SAVED_FIELDS = ['name', 'phone', 'email', 'date_of_birth', 'anniversary_date'] as const;

/**
 * Guests with their loyalty tier, found by phone number and saved with each sale. Saves go
 * through the outbox; a guest saved while the back end could not take it stays listed.
 */
export class CustomerService {
  private localCustomers: Customer[] = sampleCustomers();
  private readonly writer: OutboxWriter<Customer>;
  /** Resolves once guests saved in earlier runs and not yet sent are listed again. */
  readonly restored: Promise<void>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = cacheService,
    outbox: Outbox = memoryOutbox(api),
  ) {
    this.writer = new OutboxWriter<Customer>(outbox, 'customer', {
      accepted: () => void this.invalidate(),
    });
    this.restored = this.writer.restored.then(() => {
      this.localCustomers = this.writer.withUnsynced(this.localCustomers, 'end');
    });
  }

  async lookupByPhone(phone: string): Promise<Customer | null> {
    const query = phoneDigits(phone);
    if (query.length < 4) return null;
    await this.restored;
    const local = this.localCustomers.find((c) => {
      const digits = phoneDigits(c.phone);
      return digits !== '' && (digits.includes(query) || query.includes(digits));
    });
    if (local) return local;
    try {
      const result = await this.api.get('/v2/customers');
      if (!result.success) return null;
      const found = listFrom(result.data, 'customers').find(
        (c) => isRecord(c) && phoneDigits(c.phone).includes(query),
      );
      if (!found) return null;
      const customer = normalizeCustomer(found, query, false);
      this.localCustomers = [...this.localCustomers, customer];
      return customer;
    } catch (error) {
      warn('API lookup customer failed, using fallback:', error);
      return null;
    }
  }

  /**
   * Saves the guest locally (merged into the customer with the same id or phone, else added)
   * and sends it: PUT for a given id, else POST. A guest added here takes the id the back end
   * issues once it has taken the POST.
   */
  async createOrUpdateCustomer(fields: Partial<Customer>): Promise<Customer> {
    await this.restored;
    const body: Raw = {};
    for (const key of SAVED_FIELDS) if (fields[key] !== undefined) body[key] = fields[key];
    const id = toNumber(fields.id);

    const existing = this.findSaved(fields);
    let customer: Customer;
    if (existing) {
      customer = Object.assign(existing, fields);
    } else {
      customer = {
        id: fields.id || this.writer.localId(),
        name: fields.name || 'Guest Customer',
        phone: fields.phone || '',
        tier_name: fields.tier_name || 'Regular',
        tier_discount_percent: fields.tier_discount_percent ?? 0,
        loyalty_points: fields.loyalty_points ?? 0,
        points_monetary_value: fields.points_monetary_value ?? 0,
        lifetime_spend: fields.lifetime_spend ?? 0,
        total_orders: 1,
        tags: fields.tags ?? ['New Guest'],
        allergens: fields.allergens ?? [],
      };
      if (fields.email !== undefined) customer.email = fields.email;
      if (fields.date_of_birth !== undefined) customer.date_of_birth = fields.date_of_birth;
      if (fields.anniversary_date !== undefined)
        customer.anniversary_date = fields.anniversary_date;
      this.localCustomers = [...this.localCustomers, customer];
    }
    await this.invalidate();

    const label = `Customer ${customer.name}${customer.phone ? ` (${customer.phone})` : ''}`;
    if (id > 0) {
      await this.writer.write({
        kind: 'update_customer',
        method: 'PUT',
        path: '/v2/customers/{id}',
        body,
        id: customer.id === id ? id : this.writer.resolve(id),
        record: customer,
        label,
      });
    } else {
      await this.writer.write({
        kind: 'save_customer',
        method: 'POST',
        path: '/v2/customers',
        body,
        id: customer.id,
        record: customer,
        creates: !existing,
        label,
      });
    }
    return customer;
  }

  /** The local customer a save is about: same id (also a local id since taken), else same phone. */
  private findSaved(fields: Partial<Customer>): Customer | undefined {
    if (fields.id !== undefined) {
      const serverId = this.writer.resolve(fields.id);
      const byId = this.localCustomers.find((c) => c.id === fields.id || c.id === serverId);
      if (byId) return byId;
    }
    return this.localCustomers.find((c) => samePhone(c.phone, fields.phone));
  }

  async getCustomers(forceRefresh = false): Promise<Customer[]> {
    await this.restored;
    const read = await readThrough(this.api, this.cache, {
      key: LIST_KEY,
      ttlSeconds: LIST_TTL,
      force: forceRefresh,
      path: '/v2/customers',
      fromCache: (cached) => nonEmptyList<Customer>(cached),
      map: (data) =>
        nonEmptyList<unknown>(listFrom(data, 'customers'))?.map((c) =>
          normalizeCustomer(c, '', true),
        ),
      fallback: () => this.localCustomers,
      failure: 'Failed to fetch customers from API, using fallback:',
    });
    this.localCustomers = this.writer.withUnsynced(read.value, 'end');
    return this.localCustomers;
  }

  async searchCustomers(text: string): Promise<Customer[]> {
    const needle = text.trim().toLowerCase();
    if (needle === '') return [...this.localCustomers];
    return this.localCustomers.filter(
      (c) =>
        c.name.toLowerCase().includes(needle) ||
        c.phone.includes(needle) ||
        (c.email ?? '').toLowerCase().includes(needle),
    );
  }

  async getCustomerLoyalty(id: number): Promise<CustomerLoyalty> {
    const read = await readThrough<CustomerLoyalty>(this.api, this.cache, {
      key: loyaltyKey(id),
      ttlSeconds: LOYALTY_TTL,
      path: `/v2/loyalty/points/${id}`,
      fromCache: (cached) =>
        isRecord(cached) ? (cached as unknown as CustomerLoyalty) : undefined,
      map: normalizeLoyalty,
      fallback: () => ({ current_points: 0, history: [] }),
      failure: 'Failed to fetch customer loyalty from API:',
    });
    return read.value;
  }

  private async invalidate(): Promise<void> {
    await this.cache.invalidate('customers_*');
    await this.cache.invalidate('loyalty_*');
    await this.cache.invalidate(LIST_KEY);
  }
}

export const customerService = new CustomerService(
  withOutboxNudge(apiClient, sharedOutbox),
  cacheService,
  sharedOutbox,
);
