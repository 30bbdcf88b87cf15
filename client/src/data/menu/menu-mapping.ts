import { nonEmptyList } from '@/core/read-through';
import { firstUsable, isRecord, numberOr, slugify, textOr, toNumber, type Raw } from '../normalize';
import type {
  AddonGroup,
  ItemVariant,
  LocationPrice,
  Menu,
  MenuAuditAction,
  MenuAuditEntry,
  MenuCatalog,
  MenuCategory,
  MenuEntityType,
  MenuItem,
  MenuSettings,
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

/** An id list as received; undefined when the member is not a list. */
function idList(value: unknown): number[] | undefined {
  return Array.isArray(value) ? value.map(toNumber).filter((n) => n > 0) : undefined;
}

export function normalizeAddonGroup(raw: unknown): AddonGroup {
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
    item_ids: idList(g.item_ids) ?? [],
  };
}

export function normalizeTag(raw: unknown): MenuTag {
  const t: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(t.id),
    name: textOr('', t.name),
    badge_color: textOr('#3b82f6', t.badge_color),
    item_count: toNumber(t.item_count),
  };
}

/** A tax group; its rates as received (none when the answer lists none). */
export function normalizeTaxGroup(raw: unknown): TaxGroup {
  const t: Raw = isRecord(raw) ? raw : {};
  const rates = Array.isArray(t.rates) ? t.rates : [];
  return {
    id: toNumber(firstUsable(t.tax_group_id, t.id)),
    name: textOr('', t.tax_group_name, t.name),
    is_inclusive: truthyFlag(t.is_inclusive),
    rates: rates.map((raw) => {
      const r: Raw = isRecord(raw) ? raw : {};
      return { name: textOr('', r.name), rate: toNumber(r.rate) };
    }),
  };
}

export function normalizePrice(raw: unknown): LocationPrice & { item_id: number } {
  const p: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(p.id),
    item_id: toNumber(p.item_id),
    location_id: toNumber(p.location_id),
    variant_id: toNumber(p.variant_id),
    price: toNumber(p.price),
    channel: textOr('dine_in', p.channel),
  };
}

export function normalizeMenu(raw: unknown): Menu {
  const m: Raw = isRecord(raw) ? raw : {};
  const categoryIds = idList(m.category_ids) ?? [];
  return {
    id: toNumber(m.id),
    name: textOr('', m.name),
    type: textOr('all', m.type),
    status: textOr('active', m.status),
    category_ids: categoryIds,
    category_count: numberOr(categoryIds.length, m.category_count),
    item_count: toNumber(m.item_count),
    created_at: textOr('', m.created_at),
  };
}

function valuesRecord(value: unknown): Record<string, unknown> {
  return isRecord(value) ? value : {};
}

export function normalizeAuditEntry(raw: unknown): MenuAuditEntry {
  const a: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(a.id),
    entity_id: a.entity_id === null || a.entity_id === undefined ? null : toNumber(a.entity_id),
    timestamp: textOr('', a.timestamp, a.created_at),
    user_name: textOr('', a.user_name),
    entity_type: textOr('item', a.entity_type) as MenuEntityType,
    entity_name: textOr('', a.entity_name),
    action: textOr('update', a.action) as MenuAuditAction,
    change_summary: textOr('', a.change_summary),
    old_values: valuesRecord(a.old_values),
    new_values: valuesRecord(a.new_values),
  };
}

/** The settings answer over the built-in values (a member not answered keeps its default). */
export function normalizeSettings(raw: unknown, defaults: MenuSettings): MenuSettings {
  const s: Raw = isRecord(raw) ? raw : {};
  const flag = (name: keyof MenuSettings, fallback: boolean) =>
    s[name] === undefined || s[name] === null ? fallback : truthyFlag(s[name]);
  return {
    default_hsn_sac_code: textOr(defaults.default_hsn_sac_code, s.default_hsn_sac_code),
    default_prep_time_min:
      s.default_prep_time_min === undefined
        ? defaults.default_prep_time_min
        : toNumber(s.default_prep_time_min),
    default_tax_group_id: numberOr(defaults.default_tax_group_id, s.default_tax_group_id),
    auto_generate_slugs: flag('auto_generate_slugs', defaults.auto_generate_slugs),
    overnight_schedules: flag('overnight_schedules', defaults.overnight_schedules),
    decimal_precision:
      s.decimal_precision === undefined
        ? defaults.decimal_precision
        : toNumber(s.decimal_precision),
    allow_zero_prices: flag('allow_zero_prices', defaults.allow_zero_prices),
    default_channel: textOr(defaults.default_channel, s.default_channel),
    price_fallback_order: Array.isArray(s.price_fallback_order)
      ? s.price_fallback_order.map(String)
      : [...defaults.price_fallback_order],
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
    // Outlet and channel prices, tax groups and tags come with a dish when the server has them.
    ...(Array.isArray(i.prices) ? { prices: i.prices.map(normalizePrice).map(withoutItemId) } : {}),
    ...(Array.isArray(i.taxes) ? { taxes: i.taxes.map(normalizeTaxGroup) } : {}),
    ...(Array.isArray(i.tags) ? { tags: i.tags.map(normalizeTag) } : {}),
    ...(i.sort_order !== undefined ? { sort_order: toNumber(i.sort_order) } : {}),
  };
}

function withoutItemId({ item_id: _, ...price }: LocationPrice & { item_id: number }) {
  return price;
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
    is_active: c.is_active === undefined ? true : truthyFlag(c.is_active),
    // Without membership in the answer, every category is on the main menu.
    menu_ids: idList(c.menu_ids) ?? [1],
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
      const i: Raw = isRecord(rawItem) ? rawItem : {};
      const categoryIds = idList(i.category_ids);
      items.push({
        ...normalizeItemCore(i),
        category_id: category.id,
        category_name: category.name,
        category_ids: categoryIds && categoryIds.length > 0 ? categoryIds : [category.id],
        menu_ids: idList(i.menu_ids) ?? [1],
      });
    }
  }
  return { categories, items };
}

/** One item from "/v2/menu/items/{id}", with its tax groups and tags. */
export function normalizeSingleItem(i: Raw): MenuItem {
  const taxes: TaxGroup[] = (Array.isArray(i.taxes) ? i.taxes : []).map(normalizeTaxGroup);
  const tags: MenuTag[] = (Array.isArray(i.tags) ? i.tags : []).map(normalizeTag);
  const categoryIds = idList(i.category_ids);
  const menuIds = idList(i.menu_ids);
  return {
    ...normalizeItemCore(i),
    ...(categoryIds && categoryIds.length > 0 ? { category_ids: categoryIds } : {}),
    ...(menuIds ? { menu_ids: menuIds } : {}),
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
