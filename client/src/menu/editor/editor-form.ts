import type { DishSchedule } from '@/data/menu/menu-item-links';
import {
  slugify,
  type AddonGroup,
  type ItemVariant,
  type MenuItem,
  type MenuSettings,
  type MenuTag,
  type TaxGroup,
} from '@/data/menu/menu-service';
import { parsePrice, variantSku } from '../menu-display';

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
  /** null: sold at all hours; undefined while not known (the demo), and then not saved. */
  schedule: DishSchedule | null | undefined;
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
    schedule: undefined,
  };
}

/**
 * The form of a loaded item; its schedule is read apart (the catalogue's records lack it). The
 * tax group is the item's own, so that saving keeps it.
 */
export function formFromItem(
  item: MenuItem,
  schedule: DishSchedule | null | undefined,
  settings: Defaults = {},
): EditorForm {
  const base = defaultForm(settings);
  const primary = item.category_id ?? base.category_id;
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
    tax_group_id: item.taxes?.[0]?.id || base.tax_group_id,
    addon_group_ids: (item.addon_groups ?? []).map((g) => g.id),
    extra_category_ids: (item.category_ids ?? []).filter((id) => id !== primary),
    menu_ids: item.menu_ids ?? null,
    schedule,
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

/** The catalogue lists the editor picks from, to save whole records with the dish. */
export interface EditorLists {
  categories: { id: number; name: string }[];
  tags: MenuTag[];
  taxGroups: TaxGroup[];
  addonGroups: AddonGroup[];
}

/**
 * The dish update of a save: the Basic and Variants fields, and what the other tabs show (tax
 * group, tags, add-on groups, categories, menus and schedule), each as the service takes it.
 * Menus and schedule are left out while not known.
 */
export function editorChanges(
  form: EditorForm,
  lists: EditorLists,
): Partial<MenuItem> & { schedule?: DishSchedule | null } {
  const category = lists.categories.find((c) => c.id === form.category_id);
  return {
    name: form.name.trim(),
    slug: form.slug.trim(),
    description: form.description.trim(),
    dietary_type: form.dietary_type,
    hsn_sac_code: form.hsn_sac_code,
    preparation_time_min: form.preparation_time_min,
    is_available: form.is_available,
    price: form.price,
    category_id: form.category_id,
    variants: form.variants,
    ...(category ? { category_name: category.name } : {}),
    taxes: lists.taxGroups.filter((t) => t.id === form.tax_group_id),
    tags: lists.tags.filter((t) => form.tag_ids.includes(t.id)),
    addon_groups: lists.addonGroups.filter((g) => form.addon_group_ids.includes(g.id)),
    category_ids: [
      form.category_id,
      ...form.extra_category_ids.filter((id) => id !== form.category_id),
    ],
    ...(form.menu_ids ? { menu_ids: form.menu_ids } : {}),
    ...(form.schedule !== undefined ? { schedule: form.schedule } : {}),
  };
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

/**
 * Why the schedule cannot be saved, as the server would refuse it: a day whose slots overlap
 * (each must open at or after the previous one closes) or run past midnight before the last.
 * Empty when it can be saved.
 */
export function scheduleProblem(schedule: DishSchedule | null | undefined): string {
  for (const { weekday, slots } of schedule?.days ?? []) {
    for (const [i, slot] of slots.entries()) {
      if (!slot.open || !slot.close)
        return `${weekday}: every slot needs an opening and a closing time`;
      if (slot.close <= slot.open && i + 1 < slots.length) {
        return `${weekday}: only the last slot may run past midnight`;
      }
      if (i > 0 && slot.open < slots[i - 1].close) return `${weekday}: time slots overlap`;
    }
  }
  return '';
}
