import { apiClient } from '@/core/api-client';
import { ScopedValue } from '@/core/data-scope';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import { warn, type DataApi, type DataCache } from '../deps';
import { isRecord, listAnswer, listFrom, toNumber, type Raw } from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '../outbox/outbox';
import { OutboxWriter } from '../outbox/outbox-writer';
import {
  isCompletePhone,
  normalizeCustomer,
  normalizeLoyalty,
  phoneDigits,
  samePhone,
} from './customer-mapping';
import { sampleCustomers } from './customer-samples';
import type { Customer, CustomerLoyalty } from './customer-types';

export type * from './customer-types';
export { isCompletePhone, phoneDigits, samePhone } from './customer-mapping';

const LIST_KEY = 'customers_crm_list';
const LIST_TTL = 300;
const LOYALTY_TTL = 60;
const loyaltyKey = (id: number) => `customer_loyalty_${id}`;

const SAVED_FIELDS = ['name', 'phone', 'email', 'date_of_birth', 'anniversary_date'] as const;

/**
 * Guests with their loyalty tier, found by phone number and saved with each sale. Saves go
 * through the outbox; a guest saved while the back end could not take it stays listed.
 */
export class CustomerService {
  /** The business's guests as last read (the sample guests in the demo only). */
  private readonly scopedCustomers = new ScopedValue<Customer[]>((demo) =>
    demo ? sampleCustomers() : [],
  );
  private readonly writer: OutboxWriter<Customer>;
  /** Resolves once guests saved in earlier runs and not yet sent are listed again. */
  readonly restored: Promise<void>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    outbox: Outbox = memoryOutbox(api),
  ) {
    this.writer = new OutboxWriter<Customer>(outbox, 'customer', {
      accepted: () => void this.invalidate(),
    });
    this.restored = this.writer.restored.then(() => {
      this.localCustomers = this.writer.withUnsynced(this.localCustomers, 'end');
    });
  }

  private get localCustomers(): Customer[] {
    return this.scopedCustomers.get();
  }

  private set localCustomers(customers: Customer[]) {
    this.scopedCustomers.set(customers);
  }

  /**
   * The guest with exactly this number, or null. Only a complete number is looked up, so a
   * number being typed never matches someone else's.
   */
  async lookupByPhone(phone: string): Promise<Customer | null> {
    if (!isCompletePhone(phone)) return null;
    const query = phoneDigits(phone);
    await this.restored;
    const local = this.localCustomers.find((c) => samePhone(c.phone, phone));
    if (local) return local;
    try {
      const result = await this.api.get('/v2/customers');
      if (!result.success) return null;
      const found = listFrom(result.data, 'customers').find(
        (c) => isRecord(c) && samePhone(String(c.phone ?? ''), phone),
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
      fromCache: (cached) => anyList<Customer>(cached),
      map: (data) => listAnswer(data, 'customers')?.map((c) => normalizeCustomer(c, '', true)),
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
  tenantCache,
  sharedOutbox,
);
