import type { MenuCategory, MenuItem, TaxGroup } from '@/data/menu/menu-service';
import { missingPrice, type AttentionSettings } from '../menu-display';
import { inCategory } from '../menu-rules';

/** One finding about one dish. */
export interface DishIssue {
  itemId: number;
  itemName: string;
  text: string;
}

/**
 * Up to three issues per dish, dishes in catalogue order: missing price, no tax group, no
 * variants.
 */
export function validationIssues(
  items: readonly MenuItem[],
  settings?: AttentionSettings,
): DishIssue[] {
  const issues: DishIssue[] = [];
  for (const item of items) {
    const add = (text: string) => issues.push({ itemId: item.id, itemName: item.name, text });
    if (missingPrice(item, settings)) add('Missing base price (₹0.00)');
    if (!item.taxes?.length) add('No GST tax group attached');
    if (!item.variants?.length) add('No variants configured');
  }
  return issues;
}

/** The tax component names delivery aggregators accept. */
export const AGGREGATOR_TAX_NAMES = ['CGST 2.5%', 'SGST 2.5%', 'GST 5%'];

/** A tax group's component names as aggregators read them ("CGST 2.5%"); its name if none. */
export function taxNames(group: Pick<TaxGroup, 'name' | 'rates'>): string[] {
  if (!group.rates?.length) return [group.name];
  return group.rates.map((r) => `${r.name} ${r.rate}%`);
}

/**
 * What delivery aggregators would refuse: the same dish name twice in one category, tax
 * components other than CGST 2.5 %, SGST 2.5 % or GST 5 %, and prices of 0. Tax groups are
 * read from `taxGroups` by id (a dish's own copy may lack its rates).
 */
export function aggregatorFlags(
  items: readonly MenuItem[],
  categories: readonly MenuCategory[],
  taxGroups: readonly TaxGroup[],
): DishIssue[] {
  const flags: DishIssue[] = [];
  const flag = (item: MenuItem, text: string) =>
    flags.push({ itemId: item.id, itemName: item.name, text });
  for (const category of categories) {
    const seen = new Set<string>();
    for (const item of items.filter((i) => inCategory(i, category.id))) {
      const key = item.name.trim().toLowerCase();
      if (seen.has(key)) flag(item, `Duplicate dish name in ${category.name}`);
      seen.add(key);
    }
  }
  for (const item of items) {
    for (const tax of item.taxes ?? []) {
      const group = taxGroups.find((g) => g.id === tax.id) ?? tax;
      for (const name of taxNames(group)) {
        if (!AGGREGATOR_TAX_NAMES.includes(name)) {
          flag(item, `Tax ${name} not accepted by delivery aggregators`);
        }
      }
    }
    if (item.price === 0) flag(item, 'Price ₹0.00 rejected by delivery aggregators');
  }
  return flags;
}
