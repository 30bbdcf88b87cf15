import type { DishSchedule, ItemDetails, ItemLinks } from '@/data/menu/menu-item-links';
import {
  slugify,
  type ItemVariant,
  type MenuItem,
  type MenuSettings,
} from '@/data/menu/menu-service';
import { parsePrice, variantSku } from '../menu-rules';

/** Everything the 9-tab editor edits; filled once per load, kept across tab switches. */
export interface EditorForm {
  name: string;
  slug: string;
  description: string;
  dietary_type: string;
  hsn_sac_code: string;
  preparation_time_min: number;
  is_available: boolean;
  /** Saved as loaded: no tab edits the base price. */
  price: number;
  category_id: number;
  tag_ids: number[];
  variants: ItemVariant[];
  tax_group_id: number;
  addon_group_ids: number[];
  /** Categories the dish is listed in besides its primary one. */
  extra_category_ids: number[];
  /** The menus the dish is on; null when not known (the demo), and then not saved. */
  menu_ids: number[] | null;
  /** null: sold at all hours. */
  schedule: DishSchedule | null;
}

type Defaults = Partial<Pick<MenuSettings, 'default_hsn_sac_code' | 'default_prep_time_min'>> & {
  default_tax_group_id?: number;
};

/** The form before (or without) an item: the module's defaults. */
export function defaultForm(settings: Defaults = {}): EditorForm {
  return {
    name: '',
    slug: '',
    description: '',
    dietary_type: 'veg',
    hsn_sac_code: settings.default_hsn_sac_code || '996331',
    preparation_time_min: settings.default_prep_time_min ?? 15,
    is_available: true,
    price: 0,
    category_id: 1,
    tag_ids: [],
    variants: [],
    tax_group_id: settings.default_tax_group_id || 1,
    addon_group_ids: [],
    extra_category_ids: [],
    menu_ids: null,
    schedule: null,
  };
}

/**
 * The form of a loaded item. The links the back end keeps (tax group, add-on groups, extra
 * categories, menus, schedule) come from `links` when it answered, else from the item.
 */
export function formFromItem(
  item: MenuItem,
  links: ItemLinks | null,
  settings: Defaults = {},
): EditorForm {
  const base = defaultForm(settings);
  const primary = item.category_id ?? base.category_id;
  const categories = links?.category_ids.length ? links.category_ids : (item.category_ids ?? []);
  return {
    name: item.name ?? '',
    slug: item.slug || slugify(item.name ?? ''),
    description: item.description ?? '',
    dietary_type: item.dietary_type || 'veg',
    hsn_sac_code: item.hsn_sac_code || base.hsn_sac_code,
    preparation_time_min: item.preparation_time_min ?? base.preparation_time_min,
    is_available: item.is_available ?? true,
    price: item.price ?? 0,
    category_id: primary,
    tag_ids: (item.tags ?? []).map((t) => t.id),
    variants: [...(item.variants ?? [])],
    tax_group_id: links?.tax_group_id || item.taxes?.[0]?.id || base.tax_group_id,
    addon_group_ids: links?.addon_group_ids ?? (item.addon_groups ?? []).map((g) => g.id),
    extra_category_ids: categories.filter((id) => id !== primary),
    menu_ids: links?.menu_ids ?? item.menu_ids ?? null,
    schedule: links?.schedule ?? null,
  };
}

/**
 * The variant list with a new variant appended, or null when the trimmed name or the price
 * text is empty. Its id is `now`; its SKU comes from the dish and variant names; the first
 * variant of an empty list is the default.
 */
export function withVariant(
  variants: readonly ItemVariant[],
  dishName: string,
  name: string,
  priceText: string,
  now: number,
): ItemVariant[] | null {
  const trimmed = name.trim();
  if (!trimmed || priceText === '') return null;
  return [
    ...variants,
    {
      id: now,
      name: trimmed,
      price: parsePrice(priceText),
      sku: variantSku(dishName, trimmed),
      is_default: variants.length === 0 ? 1 : 0,
    },
  ];
}

/** Adds the id to the list, or removes it when present. */
export function toggled(ids: readonly number[], id: number): number[] {
  return ids.includes(id) ? ids.filter((i) => i !== id) : [...ids, id];
}

/** What the back end keeps beside the catalogue's update: the editor's other tabs. */
export function detailsOf(form: EditorForm): ItemDetails {
  const details: ItemDetails = {
    slug: form.slug.trim(),
    variants: form.variants,
    tax_group_id: form.tax_group_id,
    tag_ids: form.tag_ids,
    addon_group_ids: form.addon_group_ids,
    category_ids: [
      form.category_id,
      ...form.extra_category_ids.filter((id) => id !== form.category_id),
    ],
    schedule: form.schedule,
  };
  if (form.menu_ids) details.menu_ids = form.menu_ids;
  return details;
}

export const WEEKDAYS = [
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
  'Sunday',
] as const;

/** A schedule listing every weekday (missing days sell nothing), for editing. */
export function fullWeek(schedule: DishSchedule): DishSchedule {
  return {
    days: WEEKDAYS.map((weekday) => ({
      weekday,
      slots: schedule.days.find((d) => d.weekday === weekday)?.slots ?? [],
    })),
  };
}

/** The first restriction of a dish: every day from 09:00 to 23:00. */
export function openingWeek(): DishSchedule {
  return {
    days: WEEKDAYS.map((weekday) => ({ weekday, slots: [{ open: '09:00', close: '23:00' }] })),
  };
}
