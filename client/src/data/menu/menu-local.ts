import { ScopedValue } from '@/core/data-scope';
import { clone, isMissing } from '../normalize';
import {
  defaultMenuSettings,
  sampleAddonGroups,
  sampleAuditLogs,
  sampleChannels,
  sampleLocations,
  sampleMenus,
  sampleTags,
  sampleTaxGroups,
} from './menu-samples';
import type {
  AddonGroup,
  Menu,
  MenuAuditAction,
  MenuAuditEntry,
  MenuCategory,
  MenuEntityType,
  MenuItem,
  MenuSettings,
  MenuTag,
  PricingMatrix,
  PricingMatrixRow,
  TaxGroup,
} from './menu-types';

const AUDIT_USER = 'Meera Kapoor (Outlet Manager)';
/** The order channels a price can be set for. */
const CHANNELS = ['dine_in', 'takeaway', 'delivery'];

interface LocalBook {
  menus: Menu[];
  tags: MenuTag[];
  addons: AddonGroup[];
  taxes: TaxGroup[];
  auditLogs: MenuAuditEntry[];
  settings: MenuSettings;
  demo: boolean;
}

function linked(ids: number[], itemIds: number[], attach: boolean): number[] {
  const rest = ids.filter((i) => !itemIds.includes(i));
  return attach ? [...rest, ...itemIds] : rest;
}

function asRecord(value: object | null): Record<string, unknown> {
  return value ? (clone(value) as Record<string, unknown>) : {};
}

/**
 * Menus, add-on groups, tags, tax groups, settings and the audit log as this device holds them.
 * In the demo they are the samples and every change is made here; signed in to a server they
 * are its last answers (empty, with default settings, until it gives them) and the audit log
 * holds only this device's entries, shown while the server cannot be reached.
 */
export class MenuLocalBook {
  private readonly scoped = new ScopedValue<LocalBook>((demo) => ({
    menus: demo ? sampleMenus() : [],
    tags: demo ? sampleTags() : [],
    addons: demo ? sampleAddonGroups() : [],
    taxes: demo ? sampleTaxGroups() : [],
    auditLogs: demo ? sampleAuditLogs() : [],
    settings: defaultMenuSettings(),
    demo,
  }));

  private get book(): LocalBook {
    return this.scoped.get();
  }

  /** The menus with their category and dish counts taken from the catalogue given. */
  getMenus(categories: readonly MenuCategory[], items: readonly MenuItem[]): Menu[] {
    const book = this.book;
    book.menus = book.menus.map((menu) => ({
      ...menu,
      category_count: categories.filter((c) => c.menu_ids?.includes(menu.id)).length,
      item_count: items.filter((i) => i.menu_ids?.includes(menu.id)).length,
    }));
    return [...book.menus];
  }

  createMenu(fields: Partial<Menu>): Menu {
    const menu: Menu = {
      id: Date.now(),
      name: fields.name || 'New Menu',
      type: fields.type || 'all',
      status: fields.status || 'active',
      category_ids: fields.category_ids ?? [],
      category_count: 0,
      item_count: 0,
      created_at: new Date().toISOString(),
    };
    this.book.menus = [menu, ...this.book.menus];
    this.audit('menu', menu.name, 'create', `Created new ${menu.type} menu`, null, menu);
    return menu;
  }

  updateMenu(id: number, changes: Partial<Menu>): Menu {
    const menu = this.book.menus.find((m) => m.id === id);
    if (!menu) throw new Error('Menu not found');
    const before = clone(menu);
    Object.assign(menu, changes, { id });
    this.audit('menu', menu.name, 'update', 'Updated menu parameters', before, menu);
    return menu;
  }

  deleteMenu(id: number): boolean {
    const menu = this.book.menus.find((m) => m.id === id);
    if (!menu) return false;
    this.book.menus = this.book.menus.filter((m) => m.id !== id);
    this.audit('menu', menu.name, 'delete', 'Deleted menu', menu, null);
    return true;
  }

  cloneMenu(id: number, newName: string): Menu {
    const source = this.book.menus.find((m) => m.id === id);
    if (!source) throw new Error('Original menu not found');
    const copy: Menu = { ...clone(source), id: Date.now(), name: newName, status: 'inactive' };
    this.book.menus = [...this.book.menus, copy];
    this.audit('menu', newName, 'create', `Cloned from '${source.name}'`, source, copy);
    return copy;
  }

  get menus(): Menu[] {
    return this.book.menus;
  }

  set menus(menus: Menu[]) {
    this.book.menus = menus;
  }

  get addons(): AddonGroup[] {
    return this.book.addons;
  }

  set addons(addons: AddonGroup[]) {
    this.book.addons = addons;
  }

  get tags(): MenuTag[] {
    return this.book.tags;
  }

  set tags(tags: MenuTag[]) {
    this.book.tags = tags;
  }

  get taxes(): TaxGroup[] {
    return this.book.taxes;
  }

  set taxes(taxes: TaxGroup[]) {
    this.book.taxes = taxes;
  }

  get auditLogs(): MenuAuditEntry[] {
    return this.book.auditLogs;
  }

  get settings(): MenuSettings {
    return this.book.settings;
  }

  set settings(settings: MenuSettings) {
    this.book.settings = settings;
  }

  createAddonGroup(fields: Partial<AddonGroup>): AddonGroup {
    const group: AddonGroup = {
      id: Date.now(),
      name: fields.name || 'New Addon Group',
      min_selection: fields.min_selection ?? 0,
      // A group offers at least one choice: a maximum of 0 is kept as 1.
      max_selection: fields.max_selection || 1,
      options: fields.options ?? [],
      item_ids: [],
    };
    this.book.addons = [...this.book.addons, group];
    this.audit('addon', group.name, 'create', 'Created add-on group', null, group);
    return group;
  }

  updateAddonGroup(id: number, changes: Partial<AddonGroup>): AddonGroup {
    const group = this.book.addons.find((g) => g.id === id);
    if (!group) throw new Error('Add-on group not found');
    const before = clone(group);
    Object.assign(group, changes, { id });
    if (group.max_selection === 0) group.max_selection = 1;
    this.audit('addon', group.name, 'update', 'Updated add-on group', before, group);
    return group;
  }

  deleteAddonGroup(id: number): boolean {
    const group = this.book.addons.find((g) => g.id === id);
    if (!group) return false;
    this.book.addons = this.book.addons.filter((g) => g !== group);
    this.audit('addon', group.name, 'delete', 'Deleted add-on group', group, null);
    return true;
  }

  linkAddonGroup(id: number, itemIds: number[], attach: boolean): AddonGroup {
    const group = this.book.addons.find((g) => g.id === id);
    if (!group) throw new Error('Add-on group not found');
    group.item_ids = linked(group.item_ids, itemIds, attach);
    const summary = `${attach ? 'Attached to' : 'Detached from'} ${itemIds.length} dishes`;
    this.audit('addon', group.name, 'update', summary, null, { item_ids: group.item_ids });
    return group;
  }

  updateTag(id: number, changes: Partial<MenuTag>): MenuTag {
    const tag = this.book.tags.find((t) => t.id === id);
    if (!tag) throw new Error('Tag not found');
    const before = clone(tag);
    Object.assign(tag, changes, { id });
    this.audit('tag', tag.name, 'update', 'Updated tag', before, tag);
    return tag;
  }

  deleteTag(id: number): boolean {
    const tag = this.book.tags.find((t) => t.id === id);
    if (!tag) return false;
    this.book.tags = this.book.tags.filter((t) => t !== tag);
    this.audit('tag', tag.name, 'delete', 'Deleted tag', tag, null);
    return true;
  }

  /** The demo keeps no tag list per dish: only the count follows. */
  linkTag(id: number, itemIds: number[], attach: boolean): MenuTag {
    const tag = this.book.tags.find((t) => t.id === id);
    if (!tag) throw new Error('Tag not found');
    tag.item_count = Math.max(0, tag.item_count + (attach ? itemIds.length : -itemIds.length));
    const summary = `${attach ? 'Attached to' : 'Detached from'} ${itemIds.length} dishes`;
    this.audit('tag', tag.name, 'update', summary, null, { item_count: tag.item_count });
    return tag;
  }

  createTag(fields: Partial<MenuTag>): MenuTag {
    const tag: MenuTag = {
      id: Date.now(),
      name: fields.name || 'New Tag',
      badge_color: fields.badge_color || '#3b82f6',
      item_count: 0,
    };
    this.book.tags = [...this.book.tags, tag];
    this.audit('tag', tag.name, 'create', 'Created tag', null, tag);
    return tag;
  }

  updateSettings(changes: Partial<MenuSettings>): MenuSettings {
    const book = this.book;
    book.settings = { ...book.settings, ...changes };
    this.audit(
      'menu',
      'System Settings',
      'update',
      'Updated menu module configuration',
      null,
      book.settings,
    );
    return book.settings;
  }

  /** One row per dish and variant (a dish without variants as "Regular"). */
  pricingMatrix(items: readonly MenuItem[]): PricingMatrix {
    const rows: PricingMatrixRow[] = [];
    for (const item of items) {
      const base = {
        item_id: item.id,
        item_name: item.name,
        category_name: item.category_name || 'General',
        prices: item.prices ?? [],
      };
      if (item.variants === undefined) {
        rows.push({
          ...base,
          variant_id: item.id * 10,
          variant_name: 'Regular',
          base_price: item.price,
        });
        continue;
      }
      for (const variant of item.variants) {
        rows.push({
          ...base,
          variant_id: variant.id,
          variant_name: variant.name,
          base_price: isMissing(variant.price) ? item.price : variant.price,
        });
      }
    }
    const demo = this.book.demo;
    return {
      items: rows,
      locations: demo ? sampleLocations() : [],
      channels: demo ? sampleChannels() : [...CHANNELS],
    };
  }

  /** Records a change of the menu in the audit log, newest first. */
  audit(
    entityType: MenuEntityType,
    entityName: string,
    action: MenuAuditAction,
    summary: string,
    before: object | null,
    after: object | null,
  ): void {
    const now = Date.now();
    const record = (after ?? before) as { id?: unknown } | null;
    this.book.auditLogs = [
      {
        id: now,
        entity_id: typeof record?.id === 'number' ? record.id : null,
        timestamp: new Date(now).toISOString(),
        user_name: AUDIT_USER,
        entity_type: entityType,
        entity_name: entityName,
        action,
        change_summary: summary,
        old_values: asRecord(before),
        new_values: asRecord(after),
      },
      ...this.book.auditLogs,
    ];
  }
}
