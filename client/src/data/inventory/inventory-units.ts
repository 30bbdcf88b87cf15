import type { InventoryCategory, InventoryUnit } from './inventory-types';

/** The units of stock, by the ids the back end knows them by. */
export const INVENTORY_UNITS: readonly InventoryUnit[] = [
  { id: 1, name: 'Kilogram', abbreviation: 'kg', dimension: 'mass', base: 1000 },
  { id: 2, name: 'Gram', abbreviation: 'g', dimension: 'mass', base: 1 },
  { id: 3, name: 'Litre', abbreviation: 'ltr', dimension: 'volume', base: 1000 },
  { id: 4, name: 'Millilitre', abbreviation: 'ml', dimension: 'volume', base: 1 },
  { id: 5, name: 'Pieces', abbreviation: 'pcs', dimension: 'count', base: 1 },
  { id: 6, name: 'Dozen', abbreviation: 'dozen', dimension: 'count', base: 12 },
];

export const INVENTORY_CATEGORIES: readonly InventoryCategory[] = [
  { id: 1, name: 'Dairy & Cheese' },
  { id: 2, name: 'Fresh Produce' },
  { id: 3, name: 'Meat & Poultry' },
  { id: 4, name: 'Oils & Sauces' },
  { id: 5, name: 'Grains & Flour' },
  { id: 6, name: 'Packaging & Disposables' },
];

export function unitByAbbreviation(abbreviation: string): InventoryUnit | undefined {
  const wanted = abbreviation.trim().toLowerCase();
  return INVENTORY_UNITS.find(
    (u) => u.abbreviation === wanted || (wanted === 'l' && u.abbreviation === 'ltr'),
  );
}

/** The id the back end knows a unit by; 1 (kg) for a unit outside the table. */
export function unitId(abbreviation: string | undefined): number {
  return (abbreviation && unitByAbbreviation(abbreviation)?.id) || 1;
}

export function categoryName(id: number): string {
  return INVENTORY_CATEGORIES.find((c) => c.id === id)?.name ?? 'Ingredients';
}

/** "Kilogram (kg)": a unit as the dialogs offer it. */
export function unitOption(unit: InventoryUnit): string {
  return `${unit.name} (${unit.abbreviation})`;
}

/** The units an ingredient kept in `kept` can be measured in (its dimension's units). */
export function unitsLike(kept: string): InventoryUnit[] {
  const unit = unitByAbbreviation(kept);
  return unit ? INVENTORY_UNITS.filter((u) => u.dimension === unit.dimension) : [];
}

/** `quantity` of `from` in `to`; undefined across dimensions (g → ml) or for unknown units. */
export function convertQuantity(quantity: number, from: string, to: string): number | undefined {
  const a = unitByAbbreviation(from);
  const b = unitByAbbreviation(to);
  if (!a || !b || a.dimension !== b.dimension) return undefined;
  return (quantity * a.base) / b.base;
}
