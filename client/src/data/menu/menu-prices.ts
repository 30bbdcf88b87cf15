import { apiClient } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import type { DataApi } from '../deps';
import { isRecord, listFrom, textOr, toNumber } from '../normalize';
import type { PriceChange } from './menu-types';

export type { PriceChange };

/** The channels an outlet price can be set for. */
export const PRICE_CHANNELS = ['dine_in', 'takeaway', 'delivery'] as const;

/** The price of one dish variant at one outlet for one order channel. */
export interface OutletPrice {
  item_id: number;
  variant_id: number;
  location_id: number;
  channel: string;
  price: number;
}

export type PriceWrite = { ok: true } | { ok: false; error: string };

export const priceKey = (p: Omit<OutletPrice, 'price'>) =>
  `${p.item_id}-${p.variant_id}-${p.location_id}-${p.channel}`;

function toPrice(raw: unknown): OutletPrice {
  const p = isRecord(raw) ? raw : {};
  return {
    item_id: toNumber(p.item_id),
    variant_id: toNumber(p.variant_id),
    location_id: toNumber(p.location_id),
    channel: textOr('dine_in', p.channel),
    price: toNumber(p.price),
  };
}

/**
 * The one client of the outlet and channel prices on the back end (GET and PUT
 * "/v2/menu/prices"; a PUT is one transaction). The demo keeps its changes in memory.
 * `afterSave` runs after each stored change (the menu service drops its cached catalogue, whose
 * dishes carry these prices to the terminal).
 */
export class MenuPrices {
  private readonly demo = new ScopedValue<Map<string, OutletPrice>>(() => new Map());

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly afterSave: () => Promise<void> = () => Promise.resolve(),
  ) {}

  /** Every stored price of the business; null when the server cannot be read. */
  async list(): Promise<OutletPrice[] | null> {
    if (isDemoMode()) return [...this.demo.get().values()];
    const result = await this.api.get('/v2/menu/prices');
    if (!result.success) return null;
    return listFrom(result.data, 'prices').map(toPrice);
  }

  /** Stores the changes all together, or none of them with the server's reason. */
  async save(changes: readonly PriceChange[]): Promise<PriceWrite> {
    if (changes.length === 0) return { ok: true };
    if (isDemoMode()) {
      const book = this.demo.get();
      for (const c of changes) {
        if (c.price === null) book.delete(priceKey(c));
        else book.set(priceKey(c), { ...c, price: c.price });
      }
    } else {
      const result = await this.api.put('/v2/menu/prices', { prices: changes });
      if (!result.success) return { ok: false, error: result.message || `HTTP ${result.status}` };
    }
    await this.afterSave();
    return { ok: true };
  }
}
