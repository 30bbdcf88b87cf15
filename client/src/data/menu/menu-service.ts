import { apiClient } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import { roundMoney } from '@/core/money';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import type {
  AddonGroup,
  BulkAction,
  BulkPayload,
  ItemVariant,
  LocationPrice,
  Menu,
  MenuAuditEntry,
  MenuEntityType,
  MenuCatalog,
  MenuCategory,
  MenuItem,
  MenuSettings,
  MenuTag,
  PriceChange,
  PricingMatrix,
  PricingMatrixRow,
  TaxGroup,
} from './menu-types';
import {
  clone,
  isMissing,
  isRecord,
  listAnswer,
  slugify,
  textOr,
  toNumber,
  type Raw,
} from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '../outbox/outbox';
import { OutboxWriter } from '../outbox/outbox-writer';
import { defaultMenuSettings, sampleCategories, sampleItems } from './menu-samples';
import { MenuLocalBook } from './menu-local';
import { MenuPrices, PRICE_CHANNELS } from './menu-prices';
import {
  cachedCatalog,
  normalizeAddonGroup,
  normalizeAuditEntry,
  normalizeCatalog,
  normalizeMenu,
  normalizeSettings,
  normalizeSingleItem,
  normalizeTag,
  normalizeTaxGroup,
} from './menu-mapping';

export type * from './menu-types';
export { slugify } from '../normalize';
export { normalizeCatalog, normalizeSingleItem } from './menu-mapping';
export { catalogPrice, pricedFor, sellingOutletId } from './menu-pricing';

const CATALOG_KEY = 'menu_catalog_data';
const CATALOG_TTL = 600;
const ITEM_TTL = 300;
const itemKey = (id: number) => `menu_item_${id}`;

/** The largest picture the server takes. */
const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
/** The bulk actions the server applies in one transaction. */
const SERVER_BULK_ACTIONS: BulkAction[] = [
  'set_available',
  'set_unavailable',
  'update_price',
  'assign_category',
];

interface ListRead<T> {
  key: string;
  ttl: number;
  path: string;
  map: (raw: unknown) => T;
}

const READS = {
  menus: { key: 'menu_menus_list', ttl: 300, path: '/v2/menus', map: normalizeMenu },
  addons: {
    key: 'menu_addon_groups',
    ttl: 300,
    path: '/v2/menu/addon-groups',
    map: normalizeAddonGroup,
  },
  tags: { key: 'menu_tags', ttl: 300, path: '/v2/menu/tags', map: normalizeTag },
  taxes: { key: 'menu_tax_groups', ttl: 3600, path: '/v2/menu/tax-groups', map: normalizeTaxGroup },
  outlets: {
    key: 'menu_outlets',
    ttl: 600,
    path: '/v2/outlets',
    map: (raw: unknown) => {
      const o: Raw = isRecord(raw) ? raw : {};
      return { id: toNumber(o.id), name: textOr('', o.name) };
    },
  },
} satisfies Record<string, ListRead<unknown>>;

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

/**
 * What the server keeps of a dish beyond its plain fields, as its body names them: slug,
 * picture, categories, menus, variants, tax group, tags, add-on groups and weekly schedule.
 * Only the members given are named.
 */
function itemLinks(changes: Partial<MenuItem> & { schedule?: unknown }): Raw {
  const body: Raw = {};
  if (changes.slug !== undefined) body.slug = changes.slug;
  if (changes.image_url !== undefined) body.image_url = changes.image_url;
  if (changes.category_ids !== undefined) body.category_ids = changes.category_ids;
  if (changes.menu_ids !== undefined) body.menu_ids = changes.menu_ids;
  if (changes.variants !== undefined) {
    // Each variant goes with its id: the server keeps outlet prices by variant id, keeps the ids
    // it is sent and gives a variant sent without one a new id.
    body.variants = changes.variants.map((v) => ({
      ...(v.id > 0 ? { id: v.id } : {}),
      name: v.name,
      price: v.price,
      sku: v.sku ?? '',
      is_default: v.is_default ? 1 : 0,
    }));
  }
  if (changes.taxes !== undefined && changes.taxes.length > 0) {
    body.tax_group_id = changes.taxes[0].id;
  }
  if (changes.tags !== undefined) body.tag_ids = changes.tags.map((t) => t.id);
  if (changes.addon_groups !== undefined) {
    body.addon_group_ids = changes.addon_groups.map((g) => g.id);
  }
  if (changes.schedule !== undefined) body.schedule = changes.schedule;
  return body;
}

/** The pricing rows of a dish: one per variant, or one for the dish itself (variant 0). */
function matrixRows(item: MenuItem): PricingMatrixRow[] {
  const base = {
    item_id: item.id,
    item_name: item.name,
    category_name: item.category_name || 'General',
    prices: item.prices ?? [],
  };
  const variants: ItemVariant[] =
    item.variants && item.variants.length > 0
      ? item.variants
      : [{ id: 0, name: 'Regular', price: item.price, is_default: 1 }];
  return variants.map((v) => ({
    ...base,
    variant_id: v.id,
    variant_name: v.name,
    base_price: isMissing(v.price) ? item.price : v.price,
  }));
}

interface LocalCatalog {
  categories: MenuCategory[];
  items: MenuItem[];
}

/**
 * The menu catalogue. Everything comes from the back end: categories and dishes (written
 * through the outbox, so a dish made offline is kept until the server takes it), and menus,
 * add-on groups, tags, tax groups, prices by outlet and channel, bulk changes, the audit trail
 * and the settings (written straight to the server, which refuses with a text naming the field;
 * the write then rejects with that text). The demo sends nothing: the local book holds its
 * samples and its changes.
 */
export class MenuService {
  private readonly catalog = new ScopedValue<LocalCatalog>((demo) => ({
    categories: demo ? sampleCategories() : [],
    items: demo ? sampleItems() : [],
  }));
  private readonly local = new MenuLocalBook();
  /** Pictures fetched from the server, by their address, as object URLs. */
  private readonly imageSources = new Map<string, string>();
  /** Category and item writes; what they create stays listed until the back end takes it. */
  private readonly categories: OutboxWriter<MenuCategory>;
  private readonly items: OutboxWriter<MenuItem>;
  /** Outlet and channel prices: every read and write of "/v2/menu/prices" goes through it. */
  readonly prices: MenuPrices;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    outbox: Outbox = memoryOutbox(api),
  ) {
    this.prices = new MenuPrices(api, () => this.invalidate());
    this.categories = new OutboxWriter<MenuCategory>(outbox, 'category', {
      accepted: (category, localId) => {
        // Dishes filed under the category while it was unsynced follow its new id.
        for (const item of [...this.localItems, ...this.items.records()]) {
          if (item.category_id === localId) item.category_id = category.id;
          if (item.category_ids) {
            item.category_ids = item.category_ids.map((c) => (c === localId ? category.id : c));
          }
        }
        void this.invalidate();
      },
    });
    this.items = new OutboxWriter<MenuItem>(outbox, 'item', {
      accepted: () => void this.invalidate(),
    });
  }

  private get localCategories(): MenuCategory[] {
    return this.catalog.get().categories;
  }

  private set localCategories(categories: MenuCategory[]) {
    this.catalog.get().categories = categories;
  }

  private get localItems(): MenuItem[] {
    return this.catalog.get().items;
  }

  private set localItems(items: MenuItem[]) {
    this.catalog.get().items = items;
  }

  private audit(...args: Parameters<MenuLocalBook['audit']>): void {
    this.local.audit(...args);
  }

  private async restoredWrites(): Promise<void> {
    await this.categories.restored;
    await this.items.restored;
  }

  /** The local stores with the categories and items the back end has not taken yet. */
  private withUnsynced(): MenuCatalog {
    this.localCategories = this.categories.withUnsynced(this.localCategories, 'end');
    this.localItems = this.items.withUnsynced(this.localItems, 'front');
    return { categories: this.localCategories, items: this.localItems };
  }

  // ---- catalogue -------------------------------------------------------------------------

  private async fetchCatalog(forceRefresh = false): Promise<MenuCatalog> {
    await this.restoredWrites();
    const read = await readThrough(this.api, this.cache, {
      key: CATALOG_KEY,
      ttlSeconds: CATALOG_TTL,
      force: forceRefresh,
      path: '/v2/menu',
      fromCache: cachedCatalog,
      map: (data) => {
        const raw = anyList<unknown>(isRecord(data) ? data.categories : data);
        return raw && normalizeCatalog(raw);
      },
      fallback: () => ({ categories: this.localCategories, items: this.localItems }),
      failure: 'API GET /v2/menu failed, using fallback:',
    });
    const catalog = read.value;
    if (read.source === 'cache') {
      this.localCategories = catalog.categories;
      this.localItems = catalog.items;
    } else if (read.source === 'offline' && this.localItems.length === 0) {
      // The last catalogue kept from the server stands in until it answers again.
      this.localCategories = catalog.categories;
      this.localItems = catalog.items;
    } else if (read.source === 'server') {
      // An answer without dishes keeps the dishes known so far.
      this.localCategories = catalog.categories;
      if (catalog.items.length > 0) this.localItems = catalog.items;
    }
    return this.withUnsynced();
  }

  // ---- menus ---------------------------------------------------------------------------

  async getMenus(forceRefresh = false): Promise<Menu[]> {
    if (isDemoMode()) return this.local.getMenus(this.localCategories, this.localItems);
    const menus = await this.readList(READS.menus, forceRefresh);
    this.local.menus = menus;
    return [...menus];
  }

  async createMenu(fields: Partial<Menu> = {}): Promise<Menu> {
    if (isDemoMode()) return this.local.createMenu(fields);
    const data = await this.send('POST', '/v2/menus', {
      name: fields.name || 'New Menu',
      type: fields.type || 'all',
      status: fields.status || 'active',
    });
    const menu = normalizeMenu(data);
    if (fields.category_ids && fields.category_ids.length > 0) {
      await this.placeCategories(menu.id, fields.category_ids, []);
      menu.category_ids = [...fields.category_ids];
      menu.category_count = menu.category_ids.length;
    }
    await this.invalidate();
    return menu;
  }

  async updateMenu(id: number, changes: Partial<Menu>): Promise<Menu> {
    if (isDemoMode()) return this.local.updateMenu(id, changes);
    if (!(await this.getMenus()).some((m) => m.id === id)) throw new Error('Menu not found');
    const body: Raw = {};
    for (const key of ['name', 'type', 'status'] as const) {
      if (changes[key] !== undefined) body[key] = changes[key];
    }
    const menu = normalizeMenu(
      await this.send('PUT', `/v2/menus/${id}`, body, { 404: 'Menu not found' }),
    );
    if (changes.category_ids) {
      const was = menu.category_ids;
      const now = changes.category_ids;
      await this.placeCategories(
        id,
        now.filter((c) => !was.includes(c)),
        was.filter((c) => !now.includes(c)),
      );
      menu.category_ids = [...now];
      menu.category_count = now.length;
    }
    await this.invalidate();
    return menu;
  }

  async deleteMenu(id: number): Promise<boolean> {
    if (isDemoMode()) return this.local.deleteMenu(id);
    const result = await this.api.delete(`/v2/menus/${id}`);
    if (result.success) await this.invalidate();
    return result.success;
  }

  async cloneMenu(id: number, newName: string): Promise<Menu> {
    if (isDemoMode()) return this.local.cloneMenu(id, newName);
    const source = (await this.getMenus()).find((m) => m.id === id);
    if (!source) throw new Error('Original menu not found');
    return this.createMenu({
      name: newName,
      type: source.type,
      status: 'inactive',
      category_ids: source.category_ids,
    });
  }

  /** Puts the categories `add` on menu `menuId` and takes `remove` off it (membership is theirs). */
  private async placeCategories(menuId: number, add: number[], remove: number[]): Promise<void> {
    const { categories } = await this.fetchCatalog();
    for (const category of categories) {
      const ids = category.menu_ids ?? [];
      let next = ids;
      if (add.includes(category.id) && !ids.includes(menuId)) next = [...ids, menuId];
      if (remove.includes(category.id)) next = ids.filter((m) => m !== menuId);
      if (next !== ids) await this.updateCategory(category.id, { menu_ids: next });
    }
  }

  // ---- categories ------------------------------------------------------------------------

  async getCategories(menuId = 0, forceRefresh = false): Promise<MenuCategory[]> {
    const catalog = await this.fetchCatalog(forceRefresh);
    let list = catalog.categories.length > 0 ? catalog.categories : this.localCategories;
    if (menuId > 0) {
      const onMenu = list.filter((c) => c.menu_ids?.includes(menuId));
      if (onMenu.length > 0) list = onMenu;
    }
    return list.map((c) => {
      c.item_count = this.localItems.filter(
        (i) => i.category_id === c.id || i.category_ids?.includes(c.id),
      ).length;
      c.is_orphaned = !c.menu_ids || c.menu_ids.length === 0;
      return c;
    });
  }

  async createCategory(fields: Partial<MenuCategory> = {}): Promise<MenuCategory> {
    await this.restoredWrites();
    const name = (fields.name || 'New Category').trim();
    const slug = fields.slug || slugify(name);
    const order = fields.sort_order ?? this.localCategories.length + 1;
    const category: MenuCategory = {
      id: this.categories.localId(),
      name,
      slug,
      description: fields.description ?? '',
      sort_order: order,
      display_order: order,
      is_active: fields.is_active ?? true,
      menu_ids: fields.menu_ids ?? [1],
      item_count: 0,
      is_orphaned: false,
    };
    this.localCategories = [...this.localCategories, category];
    this.audit('category', name, 'create', `Created category '${name}'`, null, category);
    await this.invalidate();
    await this.categories.write({
      kind: 'create_category',
      method: 'POST',
      path: '/v2/menu/categories',
      body: { name, description: fields.description ?? null, sort_order: fields.sort_order ?? 0 },
      id: category.id,
      record: category,
      creates: true,
      label: `New category ${name}`,
    });
    return category;
  }

  /**
   * Puts the dishes of category `categoryId` in the order of `itemIds` (the others after them as
   * they were); all or none. Rejects with the server's refusal text.
   */
  async reorderItems(categoryId: number, itemIds: readonly number[]): Promise<void> {
    await this.fetchCatalog();
    if (!isDemoMode()) {
      await this.send('PUT', `/v2/menu/categories/${categoryId}/item-order`, {
        item_ids: itemIds,
      });
    }
    for (const [index, id] of itemIds.entries()) {
      const item = this.localItems.find((i) => i.id === id);
      if (item) item.sort_order = index + 1;
    }
    if (isDemoMode()) {
      const category = this.localCategories.find((c) => c.id === categoryId);
      this.audit('category', category?.name ?? '', 'update', 'Reordered dishes', null, {
        item_ids: [...itemIds],
      });
    }
    await this.invalidate();
  }

  async updateCategory(id: number, changes: Partial<MenuCategory>): Promise<MenuCategory> {
    await this.restoredWrites();
    const body: Raw = {};
    if (changes.name !== undefined) body.name = changes.name.trim();
    if (changes.description !== undefined) body.description = changes.description;
    if (changes.sort_order !== undefined) body.sort_order = changes.sort_order;
    if (changes.is_active !== undefined) body.is_active = changes.is_active ? 1 : 0;
    if (changes.slug !== undefined) body.slug = changes.slug;
    if (changes.menu_ids !== undefined) body.menu_ids = changes.menu_ids;
    const found = this.categories.find(this.localCategories, id);
    const before = found && clone(found);
    const category = await this.categories.update(this.localCategories, id, changes, {
      kind: 'update_category',
      path: '/v2/menu/categories/{id}',
      body,
      label: (c) => `Changes to category ${c?.name ?? id}`,
    });
    if (!category) throw new Error('Category not found');
    this.audit(
      'category',
      category.name,
      'update',
      'Updated category parameters',
      before ?? null,
      category,
    );
    await this.invalidate();
    return category;
  }

  async deleteCategory(id: number): Promise<boolean> {
    await this.restoredWrites();
    const category = await this.categories.remove(this.localCategories, id, {
      kind: 'delete_category',
      path: '/v2/menu/categories/{id}',
      label: (c) => `Remove category ${c?.name ?? id}`,
    });
    if (!category) return false;
    this.localCategories = this.localCategories.filter((c) => c !== category);
    this.audit('category', category.name, 'delete', 'Deleted category', category, null);
    await this.invalidate();
    return true;
  }

  // ---- items -----------------------------------------------------------------------------

  async getMenuItems(
    categoryId = 0,
    search = '',
    dietaryType = 'all',
    menuId = 0,
    forceRefresh = false,
  ): Promise<MenuItem[]> {
    await this.fetchCatalog(forceRefresh);
    let items = [...this.localItems];
    if (menuId > 0) {
      const onMenu = items.filter((i) => i.menu_ids?.includes(menuId));
      if (onMenu.length > 0) items = onMenu;
    }
    if (categoryId > 0) {
      items = items.filter(
        (i) => i.category_id === categoryId || i.category_ids?.includes(categoryId),
      );
    }
    if (search.trim() !== '') {
      const needle = search.toLowerCase();
      items = items.filter(
        (i) =>
          i.name.toLowerCase().includes(needle) ||
          (i.description ?? '').toLowerCase().includes(needle),
      );
    }
    if (dietaryType && dietaryType !== 'all') {
      items = items.filter((i) => i.dietary_type === dietaryType);
    }
    return items;
  }

  async getMenuItemById(id: number, forceRefresh = false): Promise<MenuItem | null> {
    const read = await readThrough<MenuItem | null>(this.api, this.cache, {
      key: itemKey(id),
      ttlSeconds: ITEM_TTL,
      force: forceRefresh,
      path: `/v2/menu/items/${id}`,
      fromCache: (cached) => (isRecord(cached) ? (cached as unknown as MenuItem) : undefined),
      map: (data) => {
        if (!isRecord(data)) return undefined;
        if (isRecord(data.item)) return normalizeSingleItem(data.item);
        return isMissing(data.id) ? undefined : normalizeSingleItem(data);
      },
      fallback: () => {
        const local = this.localItems.find((i) => i.id === id);
        return local ? clone(local) : null;
      },
      failure: `GET /v2/menu/items/${id} failed, using local memory item:`,
    });
    return read.value;
  }

  async createMenuItem(fields: Partial<MenuItem> = {}): Promise<MenuItem> {
    await this.restoredWrites();
    const name = (fields.name ?? '').trim() || 'New Dish';
    const categoryId = isMissing(fields.category_id) ? 1 : toNumber(fields.category_id);
    const price = isMissing(fields.price) ? 0 : toNumber(fields.price);
    // Nothing is sent for a dish that cannot be filed locally.
    const category =
      this.categories.find(this.localCategories, categoryId) ?? this.localCategories[0];
    if (!category) throw new Error('No category to put the item in');
    // The settings give what the form leaves out.
    const settings = await this.getSettings();
    const hsn = fields.hsn_sac_code || settings.default_hsn_sac_code;
    const prep = fields.preparation_time_min || settings.default_prep_time_min;
    const now = this.items.localId();
    const item: MenuItem = {
      ...clone(fields),
      id: now,
      name,
      slug: fields.slug || (settings.auto_generate_slugs ? slugify(name) : ''),
      description: fields.description ?? '',
      price,
      hsn_sac_code: hsn,
      dietary_type: fields.dietary_type || 'veg',
      preparation_time_min: prep,
      image_url: fields.image_url ?? '',
      category_id: category.id,
      category_name: category.name,
      category_ids: [category.id],
      is_available: fields.is_available ?? true,
      menu_ids: fields.menu_ids ?? [1],
      variants: [{ id: now + 1, name: 'Regular', price, is_default: 1 }],
      prices: [],
      addon_groups: [],
      tags: [],
      taxes: this.local.taxes.slice(0, 1),
      created_at: new Date(now).toISOString(),
    };
    this.localItems = [item, ...this.localItems];
    this.audit('item', name, 'create', `Created item '${name}'`, null, item);
    await this.invalidate();
    await this.items.write({
      kind: 'create_item',
      method: 'POST',
      path: '/v2/menu/items',
      body: {
        name,
        category_id: categoryId,
        price,
        description: fields.description || null,
        hsn_sac_code: hsn,
        dietary_type: fields.dietary_type || 'veg',
        preparation_time_min: prep,
        ...(fields.slug ? { slug: fields.slug } : {}),
        ...itemLinks(fields),
      },
      id: item.id,
      record: item,
      creates: true,
      links: { category_id: this.categories.ref(categoryId) },
      label: `New dish ${name}`,
    });
    return item;
  }

  async updateMenuItem(id: number, changes: Partial<MenuItem>): Promise<MenuItem> {
    await this.restoredWrites();
    const body: Raw = {};
    if (changes.name !== undefined) body.name = changes.name.trim();
    for (const key of ['description', 'hsn_sac_code', 'dietary_type'] as const) {
      if (changes[key] !== undefined) body[key] = changes[key];
    }
    if (changes.is_available !== undefined) body.is_available = changes.is_available ? 1 : 0;
    for (const key of ['preparation_time_min', 'price', 'category_id'] as const) {
      if (changes[key] !== undefined) body[key] = changes[key];
    }
    Object.assign(body, itemLinks(changes));
    const found = this.items.find(this.localItems, id);
    const before = found && clone(found);
    const item = await this.items.update(this.localItems, id, changes, {
      kind: 'update_item',
      path: '/v2/menu/items/{id}',
      body,
      links:
        changes.category_id === undefined
          ? undefined
          : { category_id: this.categories.ref(changes.category_id) },
      label: (i) => `Changes to dish ${i?.name ?? id}`,
    });
    if (!item) throw new Error('Item not found');
    this.audit('item', item.name, 'update', 'Updated dish properties', before ?? null, item);
    await this.invalidate(item.id);
    return item;
  }

  async toggleItemAvailability(id: number, available: boolean): Promise<boolean> {
    await this.updateMenuItem(id, { is_available: available });
    return true;
  }

  async deleteMenuItem(id: number): Promise<boolean> {
    await this.restoredWrites();
    const item = await this.items.remove(this.localItems, id, {
      kind: 'delete_item',
      path: '/v2/menu/items/{id}',
      label: (i) => `Remove dish ${i?.name ?? id}`,
    });
    if (!item) return false;
    this.localItems = this.localItems.filter((i) => i !== item);
    this.audit('item', item.name, 'delete', 'Deleted dish', item, null);
    await this.invalidate(item.id);
    return true;
  }

  async cloneMenuItem(id: number, newName: string): Promise<MenuItem> {
    const source = this.localItems.find((i) => i.id === id);
    if (!source) throw new Error('Original item not found');
    const copy: MenuItem = {
      ...clone(source),
      id: Date.now(),
      name: newName,
      slug: slugify(newName),
      created_at: new Date().toISOString(),
    };
    this.localItems = [...this.localItems, copy];
    this.audit('item', newName, 'create', `Cloned from '${source.name}'`, source, copy);
    return copy;
  }

  /**
   * Applies one action to each listed item that exists locally; returns how many changed.
   * Live, availability, price and category changes are one request that the server applies to
   * every dish or to none: a refusal (a price that would fall below zero names the dishes)
   * rejects with its text and changes nothing. Only when the server cannot be reached does the
   * change go dish by dish through the outbox.
   */
  async bulkUpdateItems(ids: number[], action: BulkAction, payload: BulkPayload = {}) {
    await this.fetchCatalog();
    const known = ids.filter((id) => this.localItems.some((i) => i.id === id));
    if (!isDemoMode() && SERVER_BULK_ACTIONS.includes(action) && known.length > 0) {
      const result = await this.api.post(
        '/v2/menu/items/bulk',
        { item_ids: known, action, payload },
        { headers: { 'Idempotency-Key': newKey() } },
      );
      if (result.success) {
        for (const id of known) this.applyBulk(id, action, payload);
        await this.invalidate();
        return isRecord(result.data) ? toNumber(result.data.updated) : known.length;
      }
      if (result.status !== 0) throw new Error(result.message || `HTTP ${result.status}`);
    }
    let count = 0;
    for (const id of known) {
      const change = this.bulkChange(id, action, payload);
      if (change === 'archive') {
        await this.deleteMenuItem(id);
        count++;
      } else if (change) {
        await this.updateMenuItem(id, change);
        count++;
      }
    }
    this.audit(
      'item',
      `Bulk (${count} items)`,
      'bulk_update',
      `Executed bulk action: ${action}`,
      null,
      { action, payload },
    );
    await this.invalidate();
    return count;
  }

  /** What a bulk action changes on one dish; null when nothing. */
  private bulkChange(
    id: number,
    action: BulkAction,
    payload: BulkPayload,
  ): Partial<MenuItem> | 'archive' | null {
    const item = this.localItems.find((i) => i.id === id);
    if (!item) return null;
    if (action === 'set_available' || action === 'set_unavailable') {
      return { is_available: action === 'set_available' };
    }
    if (action === 'update_price') {
      const value = toNumber(payload.value);
      let price = item.price;
      if (payload.type === 'percentage') price = roundMoney(item.price * (1 + value / 100));
      else if (payload.type === 'fixed') price = roundMoney(item.price + value);
      else if (payload.type === 'set') price = roundMoney(value);
      return { price };
    }
    if (action === 'assign_category') {
      const category = this.localCategories.find((c) => c.id === toNumber(payload.category_id));
      return category ? { category_id: category.id, category_name: category.name } : null;
    }
    return action === 'archive' ? 'archive' : null;
  }

  /** The server's bulk change, made on the held dish as well. */
  private applyBulk(id: number, action: BulkAction, payload: BulkPayload): void {
    const change = this.bulkChange(id, action, payload);
    const item = this.localItems.find((i) => i.id === id);
    if (item && change && change !== 'archive') Object.assign(item, change);
  }

  // ---- pictures --------------------------------------------------------------------------

  /**
   * Stores `file` as the dish's picture; the dish as it is now. The server judges the bytes
   * (PNG, JPEG or WebP, at most 5 MB) and refuses anything else with a text saying why, which
   * this rejects with; a file over the limit is refused here without being sent. The demo
   * shows the file from memory.
   */
  async uploadItemImage(itemId: number, file: Blob): Promise<MenuItem> {
    if (file.size > MAX_IMAGE_BYTES) throw new Error('The picture is larger than 5 MB');
    await this.fetchCatalog();
    const held = this.localItems.find((i) => i.id === itemId);
    let imageUrl: string;
    if (isDemoMode()) {
      if (!held) throw new Error('Item not found');
      imageUrl = URL.createObjectURL(file);
    } else {
      const result = await this.api.put(`/v2/menu/items/${itemId}/image`, file, {
        headers: { 'Content-Type': file.type || 'application/octet-stream' },
        timeoutMs: 60_000,
      });
      if (!result.success) {
        throw new Error(result.status === 404 ? 'Item not found' : result.message || 'HTTP error');
      }
      imageUrl = isRecord(result.data) ? textOr('', result.data.image_url) : '';
    }
    if (held) held.image_url = imageUrl;
    await this.invalidate(itemId);
    return held
      ? held
      : { ...(normalizeSingleItem({ id: itemId }) as MenuItem), image_url: imageUrl };
  }

  /**
   * An address an <img> can show for a dish's `image_url`: a picture stored by the server is
   * fetched with the session's credentials and kept in memory for the run (its address changes
   * with the picture); any other address is returned as it is. "" when it cannot be had.
   */
  async imageSource(url: string): Promise<string> {
    if (!url.startsWith('/v2/')) return url;
    const known = this.imageSources.get(url);
    if (known) return known;
    const result = await this.api.get<Blob>(url, { responseType: 'blob' });
    if (!result.success || !(result.data instanceof Blob)) return '';
    const source = URL.createObjectURL(result.data);
    this.imageSources.set(url, source);
    return source;
  }

  /** The address `imageSource` has already made for `url`, without asking. */
  knownImageSource(url: string): string | undefined {
    return url.startsWith('/v2/') ? this.imageSources.get(url) : url;
  }

  // ---- pricing ---------------------------------------------------------------------------

  async getPricingMatrix(): Promise<PricingMatrix> {
    const { items } = await this.fetchCatalog();
    if (isDemoMode()) return this.local.pricingMatrix(items);
    const locations = await this.readList(READS.outlets, false);
    return {
      items: items.flatMap((item) => matrixRows(item)),
      locations,
      channels: [...PRICE_CHANNELS],
    };
  }

  /**
   * Sets prices by outlet and channel (a price of null removes the row, so the dish falls back
   * to its own price); all rows or none. Rejects with the server's refusal text.
   */
  async setPrices(rows: PriceChange[]): Promise<LocationPrice[]> {
    await this.fetchCatalog();
    const written = await this.prices.save(rows);
    if (!written.ok) throw new Error(written.error);
    for (const row of rows) {
      const item = this.localItems.find((i) => i.id === row.item_id);
      if (!item) continue;
      const kept = (item.prices ?? []).filter(
        (p) =>
          !(
            p.variant_id === row.variant_id &&
            p.location_id === row.location_id &&
            p.channel === row.channel
          ),
      );
      if (row.price !== null) {
        kept.push({
          id: Date.now(),
          location_id: row.location_id,
          variant_id: row.variant_id,
          channel: row.channel,
          price: row.price,
        });
      }
      item.prices = kept;
      if (isDemoMode()) {
        this.audit('price', item.name, 'update', `${row.channel} price set`, null, row);
      }
    }
    await this.invalidate();
    return this.localItems.flatMap((i) => i.prices ?? []);
  }

  // ---- add-on groups ---------------------------------------------------------------------

  async getAddonGroups(forceRefresh = false): Promise<AddonGroup[]> {
    if (isDemoMode()) return this.local.addons;
    this.local.addons = await this.readList(READS.addons, forceRefresh);
    return this.local.addons;
  }

  async createAddonGroup(fields: Partial<AddonGroup> = {}): Promise<AddonGroup> {
    if (isDemoMode()) return this.local.createAddonGroup(fields);
    const group = normalizeAddonGroup(
      await this.send('POST', '/v2/menu/addon-groups', {
        name: fields.name || 'New Addon Group',
        min_selection: fields.min_selection ?? 0,
        max_selection: fields.max_selection ?? 1,
        options: (fields.options ?? []).map((o) => ({ name: o.name, price: o.price })),
      }),
    );
    await this.invalidate();
    return group;
  }

  async updateAddonGroup(id: number, changes: Partial<AddonGroup>): Promise<AddonGroup> {
    if (isDemoMode()) return this.local.updateAddonGroup(id, changes);
    const body: Raw = {};
    for (const key of ['name', 'min_selection', 'max_selection'] as const) {
      if (changes[key] !== undefined) body[key] = changes[key];
    }
    if (changes.options) {
      // Each option the group already has goes with its id: the server keeps it (recipes name
      // options by id) and gives one sent without an id (a new option) an id of its own.
      const known = new Set(
        this.local.addons.find((g) => g.id === id)?.options.map((o) => o.id) ?? [],
      );
      body.options = changes.options.map((o) => ({
        ...(known.has(o.id) ? { id: o.id } : {}),
        name: o.name,
        price: o.price,
      }));
    }
    const group = normalizeAddonGroup(
      await this.send('PUT', `/v2/menu/addon-groups/${id}`, body, {
        404: 'Add-on group not found',
      }),
    );
    await this.invalidate();
    return group;
  }

  async deleteAddonGroup(id: number): Promise<boolean> {
    if (isDemoMode()) return this.local.deleteAddonGroup(id);
    const result = await this.api.delete(`/v2/menu/addon-groups/${id}`);
    if (result.success) await this.invalidate();
    return result.success;
  }

  /** Offers the group with the dishes (attach) or stops offering it (detach). */
  async linkAddonGroup(id: number, itemIds: number[], attach: boolean): Promise<AddonGroup> {
    if (isDemoMode()) return this.local.linkAddonGroup(id, itemIds, attach);
    const group = normalizeAddonGroup(
      await this.send(
        'POST',
        `/v2/menu/addon-groups/${id}/${attach ? 'attach' : 'detach'}`,
        { item_ids: itemIds },
        { 404: 'Add-on group not found' },
      ),
    );
    await this.invalidate();
    return group;
  }

  // ---- tags ------------------------------------------------------------------------------

  async getTags(forceRefresh = false): Promise<MenuTag[]> {
    if (isDemoMode()) return this.local.tags;
    this.local.tags = await this.readList(READS.tags, forceRefresh);
    return this.local.tags;
  }

  async createTag(fields: Partial<MenuTag> = {}): Promise<MenuTag> {
    if (isDemoMode()) return this.local.createTag(fields);
    const tag = normalizeTag(
      await this.send('POST', '/v2/menu/tags', {
        name: fields.name || 'New Tag',
        badge_color: fields.badge_color || '#3b82f6',
      }),
    );
    await this.invalidate();
    return tag;
  }

  async updateTag(id: number, changes: Partial<MenuTag>): Promise<MenuTag> {
    if (isDemoMode()) return this.local.updateTag(id, changes);
    const body: Raw = {};
    if (changes.name !== undefined) body.name = changes.name;
    if (changes.badge_color !== undefined) body.badge_color = changes.badge_color;
    const tag = normalizeTag(
      await this.send('PUT', `/v2/menu/tags/${id}`, body, { 404: 'Tag not found' }),
    );
    await this.invalidate();
    return tag;
  }

  async deleteTag(id: number): Promise<boolean> {
    if (isDemoMode()) return this.local.deleteTag(id);
    const result = await this.api.delete(`/v2/menu/tags/${id}`);
    if (result.success) await this.invalidate();
    return result.success;
  }

  /** Puts the tag on the dishes (attach) or takes it off (detach). */
  async linkTag(id: number, itemIds: number[], attach: boolean): Promise<MenuTag> {
    if (isDemoMode()) return this.local.linkTag(id, itemIds, attach);
    const tag = normalizeTag(
      await this.send(
        'POST',
        `/v2/menu/tags/${id}/${attach ? 'attach' : 'detach'}`,
        { item_ids: itemIds },
        { 404: 'Tag not found' },
      ),
    );
    await this.invalidate();
    return tag;
  }

  // ---- tax groups, audit trail, settings -------------------------------------------------

  async getTaxGroups(forceRefresh = false): Promise<TaxGroup[]> {
    if (isDemoMode()) return this.local.taxes;
    this.local.taxes = await this.readList(READS.taxes, forceRefresh);
    return this.local.taxes;
  }

  /**
   * The audit trail, newest first (of one entity when given). Always asked afresh: another
   * terminal's change is in it at once. Unreachable, the last answer or this device's entries.
   */
  async getAuditLogs(
    filter: { entity_type?: MenuEntityType; entity_id?: number } = {},
  ): Promise<MenuAuditEntry[]> {
    const matches = (e: MenuAuditEntry) =>
      (!filter.entity_type || e.entity_type === filter.entity_type) &&
      (filter.entity_id === undefined || e.entity_id === filter.entity_id);
    if (isDemoMode()) return this.local.auditLogs.filter(matches);
    const query = new URLSearchParams({ limit: '500' });
    if (filter.entity_type) query.set('entity_type', filter.entity_type);
    if (filter.entity_id !== undefined) query.set('entity_id', String(filter.entity_id));
    const key = `menu_audit_${filter.entity_type ?? 'all'}_${filter.entity_id ?? 'all'}`;
    return this.readList(
      { key, ttl: 60, path: `/v2/menu/audit?${query}`, map: normalizeAuditEntry },
      true,
      () => this.local.auditLogs.filter(matches),
    );
  }

  async getSettings(forceRefresh = false): Promise<MenuSettings> {
    if (isDemoMode()) return this.local.settings;
    const read = await readThrough(this.api, this.cache, {
      key: 'menu_settings',
      ttlSeconds: 300,
      force: forceRefresh,
      path: '/v2/menu/settings',
      fromCache: (cached) => (isRecord(cached) ? (cached as unknown as MenuSettings) : undefined),
      map: (data) => (isRecord(data) ? normalizeSettings(data, defaultMenuSettings()) : undefined),
      fallback: () => this.local.settings,
      failure: 'GET /v2/menu/settings failed, using the held settings:',
    });
    this.local.settings = read.value;
    return read.value;
  }

  async updateSettings(changes: Partial<MenuSettings>): Promise<MenuSettings> {
    if (isDemoMode()) return this.local.updateSettings(changes);
    // The fallback order is the server's own rule: it is not a setting to send.
    const body: Raw = { ...changes };
    delete body.price_fallback_order;
    const settings = normalizeSettings(
      await this.send('PUT', '/v2/menu/settings', body),
      defaultMenuSettings(),
    );
    this.local.settings = settings;
    await this.invalidate();
    return settings;
  }

  // ---- reads and writes of the server ----------------------------------------------------

  /** A list read through the cache; live, never the samples. */
  private async readList<T>(
    read: ListRead<T>,
    force: boolean,
    fallback: () => T[] = () => [],
  ): Promise<T[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: read.key,
      ttlSeconds: read.ttl,
      force,
      path: read.path,
      fromCache: (cached) => anyList<T>(cached),
      map: (data) => listAnswer(data, 'items')?.map(read.map),
      fallback,
      failure: `GET ${read.path} failed, using what is held:`,
    });
    return outcome.value;
  }

  /**
   * One write to the server; its answer's data. Rejects with the text named for the status in
   * `named`, else the server's refusal text (which names the field), so that pages can show it.
   */
  private async send(
    method: 'POST' | 'PUT',
    path: string,
    body: Raw,
    named: Record<number, string> = {},
  ): Promise<unknown> {
    const result =
      method === 'POST'
        ? await this.api.post(path, body, { headers: { 'Idempotency-Key': newKey() } })
        : await this.api.put(path, body);
    if (!result.success) {
      throw new Error(named[result.status] ?? (result.message || `HTTP ${result.status}`));
    }
    return result.data;
  }

  private async invalidate(itemId?: number): Promise<void> {
    await this.cache.invalidate('menu_*');
    await this.cache.invalidate(CATALOG_KEY);
    if (itemId !== undefined) await this.cache.invalidate(itemKey(itemId));
  }
}

export const menuService = new MenuService(
  withOutboxNudge(apiClient, sharedOutbox),
  tenantCache,
  sharedOutbox,
);
export const menuPrices = menuService.prices;
