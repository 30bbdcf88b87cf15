import { apiClient } from '@/core/api-client';
import { isDemoMode } from '@/core/data-scope';
import type { DataApi } from '../deps';
import { isRecord, listFrom, numberOr, textOr, toNumber, type Raw } from '../normalize';
import { menuService, type MenuItem } from './menu-service';

/** A dish as the catalogue file carries it: everything an import needs to rebuild it. */
export interface CatalogueDish {
  name: string;
  category: string;
  price: number;
  hsn_sac_code: string;
  dietary_type: string;
  sku: string;
  slug: string;
  /** 0 when the record names none (the import then takes the business's default). */
  tax_group_id: number;
  is_available: boolean;
  preparation_time_min: number;
  description: string;
  variants: { id: number; name: string; price: number; sku: string; is_default: boolean }[];
}

/** One checked row of an import, as the server takes it; `row` is its line in the file. */
export interface ImportRowBody {
  row: number;
  name: string;
  category: string;
  price: number;
  hsn_sac_code?: string;
  dietary_type?: string;
  sku?: string;
  slug?: string;
  tax_group_id?: number;
  is_available?: boolean;
  preparation_time_min?: number;
  description?: string;
  variants?: CatalogueDish['variants'];
}

export interface ImportSummary {
  created: number;
  updated: number;
  unchanged: number;
  categories_created: number;
}

export type ImportOutcome = { ok: true; value: ImportSummary } | { ok: false; error: string };

/** A whole catalogue in one request may take a while on a slow outlet PC. */
const IMPORT_TIMEOUT_MS = 180_000;

function dishFromServer(raw: unknown, category: string): CatalogueDish {
  const i: Raw = isRecord(raw) ? raw : {};
  return {
    name: textOr('', i.name),
    category,
    price: toNumber(i.price),
    hsn_sac_code: textOr('', i.hsn_sac_code),
    dietary_type: textOr('veg', i.dietary_type),
    sku: textOr('', i.sku),
    slug: textOr('', i.slug),
    tax_group_id: toNumber(i.tax_group_id),
    is_available: toNumber(i.is_available) !== 0,
    preparation_time_min: numberOr(15, i.preparation_time_min),
    description: textOr('', i.description),
    variants: listFrom(i.variants, 'variants').map((raw) => {
      const v: Raw = isRecord(raw) ? raw : {};
      return {
        id: toNumber(v.id ?? v.variant_id),
        name: textOr('', v.name, v.variant_name),
        price: toNumber(v.price),
        sku: textOr('', v.sku),
        is_default: toNumber(v.is_default) !== 0,
      };
    }),
  };
}

/** A dish of the local catalogue (the demo's samples) in the file's terms. */
export function dishFromItem(item: MenuItem): CatalogueDish {
  return {
    name: item.name,
    category: item.category_name,
    price: item.price,
    hsn_sac_code: item.hsn_sac_code,
    dietary_type: item.dietary_type,
    sku: '',
    slug: item.slug,
    tax_group_id: item.taxes?.[0]?.id ?? 0,
    is_available: item.is_available,
    preparation_time_min: item.preparation_time_min,
    description: item.description,
    variants: (item.variants ?? []).map((v) => ({
      id: v.id,
      name: v.name,
      price: v.price,
      sku: v.sku ?? '',
      is_default: v.is_default === 1,
    })),
  };
}

/**
 * The catalogue's transfer to and from files: the whole catalogue as the back end holds it
 * (GET "/v2/menu", with the SKUs and tax groups the screens' records leave out) and the import
 * (POST "/v2/menu/import": every row or none, matched by SKU, else by slug).
 */
export class MenuImport {
  constructor(private readonly api: DataApi = apiClient) {}

  /** Every dish by category; null when the server cannot be read. */
  async catalogue(): Promise<CatalogueDish[] | null> {
    if (isDemoMode()) return (await menuService.getMenuItems()).map(dishFromItem);
    const result = await this.api.get('/v2/menu');
    if (!result.success) return null;
    return listFrom(result.data, 'categories').flatMap((raw) => {
      const c: Raw = isRecord(raw) ? raw : {};
      const name = textOr('', c.name);
      return listFrom(c.items, 'items').map((item) => dishFromServer(item, name));
    });
  }

  /** Applies the rows in one transaction; a refusal names the rows at fault. */
  async apply(rows: readonly ImportRowBody[]): Promise<ImportOutcome> {
    if (isDemoMode()) {
      return {
        ok: false,
        error: 'Importing needs a signed-in workspace; the demo keeps its samples.',
      };
    }
    const result = await this.api.post(
      '/v2/menu/import',
      { rows },
      { headers: { 'Idempotency-Key': crypto.randomUUID() }, timeoutMs: IMPORT_TIMEOUT_MS },
    );
    if (!result.success) return { ok: false, error: result.message || `HTTP ${result.status}` };
    const d: Raw = isRecord(result.data) ? result.data : {};
    await menuService.getMenuItems(0, '', 'all', 0, true);
    return {
      ok: true,
      value: {
        created: toNumber(d.created),
        updated: toNumber(d.updated),
        unchanged: toNumber(d.unchanged),
        categories_created: toNumber(d.categories_created),
      },
    };
  }
}

export const menuImport = new MenuImport();
