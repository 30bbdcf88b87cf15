import { apiClient } from '@/core/api-client';
import { ScopedValue } from '@/core/data-scope';
import { roundMoney } from '@/core/money';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import type {
  AddonGroup,
  BulkAction,
  BulkPayload,
  Menu,
  MenuAuditEntry,
  MenuCatalog,
  MenuCategory,
  MenuItem,
  MenuSettings,
  MenuTag,
  PricingMatrix,
  TaxGroup,
} from './menu-types';
import { clone, isMissing, isRecord, slugify, toNumber, type Raw } from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '../outbox/outbox';
import { OutboxWriter } from '../outbox/outbox-writer';
import { sampleCategories, sampleItems } from './menu-samples';
import { MenuLocalBook } from './menu-local';
import { cachedCatalog, normalizeCatalog, normalizeSingleItem } from './menu-mapping';

export type * from './menu-types';
export { slugify } from '../normalize';
export { normalizeCatalog, normalizeSingleItem } from './menu-mapping';

const CATALOG_KEY = 'menu_catalog_data';
const CATALOG_TTL = 600;
const ITEM_TTL = 300;
const itemKey = (id: number) => `menu_item_${id}`;

interface LocalCatalog {
  categories: MenuCategory[];
  items: MenuItem[];
}

/**
 * The menu catalogue. Categories and items come from the back end (the samples only in the
 * demo); menus, add-on groups, tags, tax groups, settings and the audit log are kept on this
 * device by the local book.
 */
export class MenuService {
  private readonly catalog = new ScopedValue<LocalCatalog>((demo) => ({
    categories: demo ? sampleCategories() : [],
    items: demo ? sampleItems() : [],
  }));
  private readonly local = new MenuLocalBook();
  /** Category and item writes; what they create stays listed until the back end takes it. */
  private readonly categories: OutboxWriter<MenuCategory>;
  private readonly items: OutboxWriter<MenuItem>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    outbox: Outbox = memoryOutbox(api),
  ) {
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

  // ---- menus (local only) ----------------------------------------------------------------

  async getMenus(_forceRefresh?: boolean): Promise<Menu[]> {
    return this.local.getMenus(this.localCategories, this.localItems);
  }

  async createMenu(fields: Partial<Menu> = {}): Promise<Menu> {
    return this.local.createMenu(fields);
  }

  async updateMenu(id: number, changes: Partial<Menu>): Promise<Menu> {
    return this.local.updateMenu(id, changes);
  }

  async deleteMenu(id: number): Promise<boolean> {
    return this.local.deleteMenu(id);
  }

  async cloneMenu(id: number, newName: string): Promise<Menu> {
    return this.local.cloneMenu(id, newName);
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

  async updateCategory(id: number, changes: Partial<MenuCategory>): Promise<MenuCategory> {
    await this.restoredWrites();
    const body: Raw = {};
    if (changes.name !== undefined) body.name = changes.name.trim();
    if (changes.description !== undefined) body.description = changes.description;
    if (changes.sort_order !== undefined) body.sort_order = changes.sort_order;
    if (changes.is_active !== undefined) body.is_active = changes.is_active ? 1 : 0;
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
    const now = this.items.localId();
    const item: MenuItem = {
      ...clone(fields),
      id: now,
      name,
      slug: fields.slug || slugify(name),
      description: fields.description ?? '',
      price,
      hsn_sac_code: fields.hsn_sac_code || '996331',
      dietary_type: fields.dietary_type || 'veg',
      preparation_time_min: fields.preparation_time_min || 15,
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
        hsn_sac_code: fields.hsn_sac_code || '996331',
        dietary_type: fields.dietary_type || 'veg',
        preparation_time_min: fields.preparation_time_min || 15,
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

  /** Applies one action to each listed item that exists locally; returns how many changed. */
  async bulkUpdateItems(ids: number[], action: BulkAction, payload: BulkPayload = {}) {
    let count = 0;
    for (const id of ids) {
      const item = this.localItems.find((i) => i.id === id);
      if (!item) continue;
      if (action === 'set_available' || action === 'set_unavailable') {
        await this.updateMenuItem(id, { is_available: action === 'set_available' });
        count++;
      } else if (action === 'update_price') {
        const value = toNumber(payload.value);
        let price = item.price;
        if (payload.type === 'percentage') price = roundMoney(item.price * (1 + value / 100));
        else if (payload.type === 'fixed') price = roundMoney(item.price + value);
        else if (payload.type === 'set') price = roundMoney(value);
        await this.updateMenuItem(id, { price });
        count++;
      } else if (action === 'assign_category') {
        const category = this.localCategories.find((c) => c.id === toNumber(payload.category_id));
        if (category) {
          await this.updateMenuItem(id, { category_id: category.id, category_name: category.name });
          count++;
        }
      } else if (action === 'archive') {
        await this.deleteMenuItem(id);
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

  // ---- pricing, add-ons, tags, taxes, settings, audit (local only) ------------------------

  async getPricingMatrix(): Promise<PricingMatrix> {
    return this.local.pricingMatrix(this.localItems);
  }

  async getAddonGroups(): Promise<AddonGroup[]> {
    return this.local.addons;
  }

  async getTags(): Promise<MenuTag[]> {
    return this.local.tags;
  }

  async getTaxGroups(): Promise<TaxGroup[]> {
    return this.local.taxes;
  }

  async getAuditLogs(): Promise<MenuAuditEntry[]> {
    return this.local.auditLogs;
  }

  async getSettings(): Promise<MenuSettings> {
    return this.local.settings;
  }

  async createAddonGroup(fields: Partial<AddonGroup> = {}): Promise<AddonGroup> {
    return this.local.createAddonGroup(fields);
  }

  async createTag(fields: Partial<MenuTag> = {}): Promise<MenuTag> {
    return this.local.createTag(fields);
  }

  async updateSettings(changes: Partial<MenuSettings>): Promise<MenuSettings> {
    return this.local.updateSettings(changes);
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
