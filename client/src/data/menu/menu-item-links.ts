import { apiClient } from '@/core/api-client';
import { isDemoMode } from '@/core/data-scope';
import type { DataApi } from '../deps';
import { isRecord, listFrom, numberOr, textOr, toNumber, type Raw } from '../normalize';
import { outbox as sharedOutbox, withOutboxNudge, type Outbox } from '../outbox/outbox';
import type { ItemVariant, MenuAuditEntry } from './menu-types';

/** One stored price of a dish (or of one of its variants) at an outlet on a channel. */
export interface ChannelPrice {
  item_id: number;
  /** 0: the dish itself, without a variant. */
  variant_id: number;
  location_id: number;
  channel: string;
  price: number;
}

/** A time slot of a weekday, "HH:MM" to "HH:MM"; a close not after the open runs overnight. */
export interface ScheduleSlot {
  open: string;
  close: string;
}

/** A dish's weekly schedule; a weekday with no slots sells nothing that day. */
export interface DishSchedule {
  days: { weekday: string; slots: ScheduleSlot[] }[];
}

/** What the back end keeps about a dish beyond the catalogue's fields. */
export interface ItemLinks {
  tax_group_id: number;
  tag_ids: number[];
  addon_group_ids: number[];
  /** The primary category first, then the others the dish is listed in. */
  category_ids: number[];
  menu_ids: number[];
  /** null: sold at all hours. */
  schedule: DishSchedule | null;
}

/** The dish fields the editor saves beside the catalogue's own update. */
export interface ItemDetails extends Partial<ItemLinks> {
  slug?: string;
  variants?: ItemVariant[];
}

const ids = (value: unknown): number[] =>
  Array.isArray(value) ? value.map(toNumber).filter((n) => n > 0) : [];

function scheduleOf(value: unknown): DishSchedule | null {
  if (!isRecord(value) || !Array.isArray(value.days)) return null;
  return {
    days: value.days.filter(isRecord).map((d) => ({
      weekday: textOr('', d.weekday),
      slots: (Array.isArray(d.slots) ? d.slots : []).filter(isRecord).map((s) => ({
        open: textOr('', s.open),
        close: textOr('', s.close),
      })),
    })),
  };
}

function linksOf(item: Raw): ItemLinks {
  const taxes = Array.isArray(item.taxes) ? item.taxes.filter(isRecord) : [];
  const groups = Array.isArray(item.addon_groups) ? item.addon_groups.filter(isRecord) : [];
  const tags = Array.isArray(item.tags) ? item.tags.filter(isRecord) : [];
  return {
    tax_group_id: numberOr(toNumber(taxes[0]?.id), item.tax_group_id),
    tag_ids: ids(tags.map((t) => t.id)),
    addon_group_ids: ids(groups.map((g) => g.group_id ?? g.id)),
    category_ids: ids(item.category_ids),
    menu_ids: ids(item.menu_ids),
    schedule: scheduleOf(item.schedule),
  };
}

function auditEntryOf(raw: Raw): MenuAuditEntry {
  return {
    id: toNumber(raw.id),
    timestamp: textOr('', raw.timestamp),
    user_name: textOr('', raw.user_name),
    entity_type: textOr('item', raw.entity_type) as MenuAuditEntry['entity_type'],
    entity_name: textOr('', raw.entity_name),
    action: textOr('update', raw.action) as MenuAuditEntry['action'],
    change_summary: textOr('', raw.change_summary),
    old_values: isRecord(raw.old_values) ? raw.old_values : {},
    new_values: isRecord(raw.new_values) ? raw.new_values : {},
  };
}

/**
 * The dish's links the catalogue service does not carry: its tax group, tags, add-on groups,
 * extra categories, menus and weekly schedule (read and saved with the dish), its prices by
 * outlet and channel, and its own audit entries. The demo has no server: reads answer null
 * and saves are kept by the catalogue service alone.
 */
export class MenuItemLinks {
  constructor(
    private readonly api: DataApi,
    private readonly box: Outbox,
  ) {}

  /** The dish's stored links; null in the demo or when the back end gives no answer. */
  async load(itemId: number): Promise<ItemLinks | null> {
    if (isDemoMode()) return null;
    const result = await this.api.get(`/v2/menu/items/${this.box.resolveId(ref(itemId))}`);
    if (!result.success || !isRecord(result.data)) return null;
    const item = isRecord(result.data.item) ? result.data.item : result.data;
    return linksOf(item);
  }

  /**
   * Saves the details with the dish through the outbox (after any earlier write of the dish,
   * also one made offline). Rejects with the back end's words when it refuses them.
   */
  async save(itemId: number, details: ItemDetails): Promise<void> {
    const body: Raw = { ...details };
    if (details.variants) {
      body.variants = details.variants.map((v) => ({
        id: v.id,
        name: v.name,
        price: v.price,
        sku: v.sku ?? '',
        is_default: v.is_default === 1,
      }));
    }
    const outcome = await this.box.write({
      kind: 'update_item_links',
      method: 'PUT',
      path: '/v2/menu/items/{id}',
      body,
      ref: ref(itemId),
      label: 'Dish details',
    });
    if (outcome.state === 'refused') throw new Error(outcome.message);
  }

  /** Every stored price of the business's dishes; null in the demo or without an answer. */
  async prices(): Promise<ChannelPrice[] | null> {
    if (isDemoMode()) return null;
    const result = await this.api.get('/v2/menu/prices');
    if (!result.success) return null;
    return listFrom(result.data, 'prices')
      .filter(isRecord)
      .map((p) => ({
        item_id: toNumber(p.item_id),
        variant_id: toNumber(p.variant_id),
        location_id: toNumber(p.location_id),
        channel: textOr('', p.channel),
        price: toNumber(p.price),
      }));
  }

  /** The dish's own audit entries, newest first; null in the demo or without an answer. */
  async dishAudit(itemId: number): Promise<MenuAuditEntry[] | null> {
    if (isDemoMode()) return null;
    const id = this.box.resolveId(ref(itemId));
    const result = await this.api.get(`/v2/menu/audit?entity_type=item&entity_id=${id}`);
    if (!result.success) return null;
    return listFrom(result.data, 'entries').filter(isRecord).map(auditEntryOf);
  }
}

// The catalogue service writes dishes under this family, so a dish created offline is named
// by the id the back end later issues.
const ref = (id: number) => ({ family: 'item', id });

export const menuItemLinks = new MenuItemLinks(
  withOutboxNudge(apiClient, sharedOutbox),
  sharedOutbox,
);
