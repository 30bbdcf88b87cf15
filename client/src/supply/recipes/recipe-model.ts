import { roundMoney } from '@/core/money';
import {
  convertQuantity,
  type InventoryItem,
  type Recipe,
  type RecipeIngredient,
} from '@/data/inventory/inventory-service';

export type RecipeView = 'dashboard' | 'yield' | 'costing';

export function recipeViewFromPage(pageId: string): RecipeView {
  if (pageId === 'recipe_yield') return 'yield';
  if (pageId === 'recipe_costing') return 'costing';
  return 'dashboard';
}

/** A food cost % that is 0 or missing counts as 25 in means and in the profitability call. */
export const countedPercent = (r: Recipe) => r.food_cost_percentage || 25;

export interface RecipeFigures {
  count: number;
  avgFoodCost: number;
  avgBomCost: number;
  margin: number;
}

export function recipeFigures(recipes: readonly Recipe[]): RecipeFigures {
  const n = recipes.length;
  if (n === 0) return { count: 0, avgFoodCost: 0, avgBomCost: 0, margin: 0 };
  const avgFoodCost = recipes.reduce((s, r) => s + countedPercent(r), 0) / n;
  return {
    count: n,
    avgFoodCost,
    avgBomCost: recipes.reduce((s, r) => s + r.total_bom_cost, 0) / n,
    margin: 100 - avgFoodCost,
  };
}

export const isHighlyProfitable = (r: Recipe) => countedPercent(r) <= 25;

/** One line of a recipe for `portions` portions: a line holds a batch of `yield` portions. */
export function scaledLine(line: RecipeIngredient, yieldQuantity: number, portions: number) {
  const perPortion = line.quantity_required / (yieldQuantity || 1);
  const costPerPortion = line.cost_contribution / (yieldQuantity || 1);
  return {
    perPortion,
    quantity: perPortion * portions,
    cost: roundMoney(costPerPortion * portions),
  };
}

/** The cost of `quantity` `unit` of an ingredient at its cost per its own unit; 0 across dimensions. */
export function lineCost(item: InventoryItem | undefined, quantity: number, unit: string): number {
  if (!item) return 0;
  const inItemUnit = convertQuantity(quantity, unit, item.unit);
  return inItemUnit === undefined ? 0 : inItemUnit * item.cost_per_unit;
}

export interface UnmappedDish {
  menu_item_id: number;
  variant_id: number | null;
  label: string;
}

/**
 * The dishes and variants of the menu that no recipe covers: a recipe without a variant covers
 * every variant of its dish, one with a variant only that variant. Selling them moves no stock.
 */
export function dishesWithoutRecipe(
  dishes: readonly { id: number; name: string; variants?: { id: number; name: string }[] }[],
  recipes: readonly Recipe[],
): UnmappedDish[] {
  const out: UnmappedDish[] = [];
  for (const dish of dishes) {
    const own = recipes.filter((r) => r.menu_item_id === dish.id);
    if (own.some((r) => r.variant_id === null)) continue;
    const variants = dish.variants ?? [];
    if (variants.length === 0) {
      if (own.length === 0) out.push({ menu_item_id: dish.id, variant_id: null, label: dish.name });
      continue;
    }
    for (const v of variants) {
      if (!own.some((r) => r.variant_id === v.id)) {
        out.push({ menu_item_id: dish.id, variant_id: v.id, label: `${dish.name} (${v.name})` });
      }
    }
  }
  return out;
}
