import { nonEmptyList } from '@/core/read-through';
import { firstUsable, isRecord, numberOr, slugify, textOr, toNumber, type Raw } from '../normalize';
import type {
  AddonGroup,
  ItemVariant,
  MenuCatalog,
  MenuCategory,
  MenuItem,
  MenuTag,
  TaxGroup,
} from './menu-types';

/** The back end's menu answers (and the cached catalogue) as the client's records. */

/** True when the value converts to a non-zero number (1, "1", true). */
function truthyFlag(value: unknown): boolean {
  return toNumber(value) !== 0;
}

function normalizeVariant(raw: unknown): ItemVariant {
  const v: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(firstUsable(v.variant_id, v.id)),
    name: textOr('', v.variant_name, v.name),
    price: toNumber(v.price),
    sku: textOr('', v.sku),
    is_default: toNumber(v.is_default),
  };
}

function normalizeAddonGroup(raw: unknown): AddonGroup {
  const g: Raw = isRecord(raw) ? raw : {};
  const options = Array.isArray(g.options) ? g.options : [];
  return {
    id: toNumber(firstUsable(g.group_id, g.id)),
    name: textOr('', g.group_name, g.name),
    min_selection: numberOr(0, g.min_selection),
    max_selection: numberOr(1, g.max_selection),
    options: options.map((raw) => {
      const o: Raw = isRecord(raw) ? raw : {};
      return {
        id: toNumber(firstUsable(o.option_id, o.id)),
        name: textOr('', o.option_name, o.name),
        price: numberOr(0, o.price),
      };
    }),
    item_ids: Array.isArray(g.item_ids) ? (g.item_ids as number[]) : [],
  };
}

/** Fields an item has whichever path it came by (catalogue tree or single lookup). */
function normalizeItemCore(i: Raw): Omit<MenuItem, 'category_id' | 'category_name'> {
  const variants = Array.isArray(i.variants) ? i.variants.map(normalizeVariant) : [];
  let price = toNumber(i.price);
  if (price === 0 && variants.length > 0) {
    price = (variants.find((v) => v.is_default === 1) ?? variants[0]).price;
  }
  const images = Array.isArray(i.images) ? i.images : [];
  const firstImage = isRecord(images[0]) ? images[0].image_url : undefined;
  const name = textOr('', i.name);
  return {
    id: toNumber(i.id),
    name,
    slug: textOr(slugify(name), i.slug),
    description: textOr('', i.description),
    price,
    hsn_sac_code: textOr('996331', i.hsn_sac_code),
    dietary_type: textOr('veg', i.dietary_type),
    preparation_time_min: numberOr(15, i.preparation_time_min),
    image_url: textOr('', i.image_url, firstImage),
    is_available: truthyFlag(i.is_available),
    variants,
    addon_groups: (Array.isArray(i.addon_groups) ? i.addon_groups : []).map(normalizeAddonGroup),
    created_at: textOr(new Date().toISOString(), i.created_at),
  };
}

function normalizeCategory(raw: unknown): MenuCategory {
  const c: Raw = isRecord(raw) ? raw : {};
  const name = textOr('', c.name);
  const order = toNumber(c.sort_order);
  return {
    id: toNumber(c.id),
    name,
    slug: textOr(slugify(name), c.slug),
    description: textOr('', c.description),
    sort_order: order,
    display_order: order,
    is_active: true,
    menu_ids: [1],
    item_count: Array.isArray(c.items) ? c.items.length : 0,
    is_orphaned: false,
  };
}

/** The "/v2/menu" tree as the client's categories and items. */
export function normalizeCatalog(rawCategories: unknown[]): MenuCatalog {
  const categories: MenuCategory[] = [];
  const items: MenuItem[] = [];
  for (const raw of rawCategories) {
    const category = normalizeCategory(raw);
    categories.push(category);
    const rawItems = isRecord(raw) && Array.isArray(raw.items) ? raw.items : [];
    for (const rawItem of rawItems) {
      items.push({
        ...normalizeItemCore(isRecord(rawItem) ? rawItem : {}),
        category_id: category.id,
        category_name: category.name,
        category_ids: [category.id],
        menu_ids: [1],
      });
    }
  }
  return { categories, items };
}

/** One item from "/v2/menu/items/{id}", with its tax groups and tags. */
export function normalizeSingleItem(i: Raw): MenuItem {
  const taxes: TaxGroup[] = (Array.isArray(i.taxes) ? i.taxes : []).map((raw) => {
    const t: Raw = isRecord(raw) ? raw : {};
    return {
      id: toNumber(firstUsable(t.tax_group_id, t.id)),
      name: textOr('', t.tax_group_name, t.name),
      is_inclusive: truthyFlag(t.is_inclusive),
      rates: [],
    };
  });
  const tags: MenuTag[] = (Array.isArray(i.tags) ? i.tags : []).map((raw) => {
    const t: Raw = isRecord(raw) ? raw : {};
    return {
      id: toNumber(t.id),
      name: textOr('', t.name),
      badge_color: textOr('#3b82f6', t.badge_color),
      item_count: toNumber(t.item_count),
    };
  });
  return {
    ...normalizeItemCore(i),
    category_id: numberOr(1, i.category_id),
    category_name: textOr('General Category', i.category_name),
    taxes,
    tags,
  };
}

/** A cached catalogue is trusted when it lists categories; missing dishes read as none. */
export function cachedCatalog(cached: unknown): MenuCatalog | undefined {
  if (!isRecord(cached) || !nonEmptyList(cached.categories)) return undefined;
  const catalog = cached as unknown as MenuCatalog;
  return {
    categories: catalog.categories,
    items: Array.isArray(catalog.items) ? catalog.items : [],
  };
}
