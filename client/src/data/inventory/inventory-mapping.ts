import { roundMoney } from '@/core/money';
import {
  asList as list,
  asRecord as rec,
  isRecord,
  numberOr,
  optionalNumber,
  readFields,
  textOr,
  toNumber,
  type Raw,
} from '../normalize';
import type {
  InventoryItem,
  InventorySettings,
  PurchaseOrder,
  Recipe,
  RecipeIngredient,
  StockMovement,
  StockStatus,
  StockTransfer,
  StoreBalance,
  Store,
  Supplier,
  UnmappedSale,
  UsageVariance,
  VarianceReport,
} from './inventory-types';
import { categoryName } from './inventory-units';

export function stockStatus(stock: number, minimum: number): StockStatus {
  return stock <= minimum ? 'low_stock' : 'in_stock';
}

/** "INV-007": the code of an ingredient the back end gave none. */
export function defaultSku(id: number): string {
  return `INV-${String(id).padStart(3, '0')}`;
}

export function normalizeItem(raw: unknown): InventoryItem {
  const r = rec(raw);
  const id = toNumber(r.id);
  const stock = numberOr(0, r.current_stock);
  const minimum = numberOr(5, r.min_stock_alert, r.min_stock_level);
  const cost = numberOr(0, r.cost_price, r.cost_per_unit);
  const categoryId = numberOr(1, r.category_id);
  const stores: StoreBalance[] = list(r.stores).map((s) => {
    const b = rec(s);
    return {
      store_id: toNumber(b.store_id),
      store_name: textOr('Store', b.store_name),
      quantity: toNumber(b.quantity),
    };
  });
  return {
    id,
    name: textOr('', r.name),
    sku: textOr(defaultSku(id), r.sku),
    category_id: categoryId,
    category_name: textOr(
      r.category_id ? categoryName(categoryId) : 'Ingredients',
      r.category_name,
    ),
    unit_id: numberOr(1, r.unit_id),
    unit: textOr('kg', r.unit),
    current_stock: stock,
    min_stock_level: minimum,
    cost_per_unit: cost,
    status: stockStatus(stock, minimum),
    stock_value: optionalNumber(r.stock_value) ?? roundMoney(stock * cost),
    stores,
  };
}

export function normalizeStore(raw: unknown): Store {
  const r = rec(raw);
  return {
    id: toNumber(r.id),
    location_id: toNumber(r.location_id),
    location_name: textOr('', r.location_name),
    name: textOr('Store', r.name),
    kind: textOr('', r.kind) || undefined,
  };
}

export function normalizeSupplier(raw: unknown): Supplier {
  return readFields(
    raw,
    ['id', 'business_id'],
    ['name', 'contact_person', 'email', 'phone', 'gstin'],
  );
}

/** The ledger's kind of a movement the back end did not name one for. */
function kindOf(r: Raw, direction: 'in' | 'out'): string {
  const named = textOr('', r.kind);
  if (named) return named;
  const ref = textOr('', r.reference_type).toUpperCase();
  if (ref === 'WASTAGE') return 'wastage';
  if (ref === 'EXPIRY') return 'expiry';
  if (ref === 'PURCHASE') return 'purchase';
  if (ref === 'ORDER') return direction === 'out' ? 'sale' : 'sale_return';
  return 'adjustment';
}

export function normalizeMovement(raw: unknown): StockMovement {
  const r = rec(raw);
  const direction = r.movement_type === 'out' ? 'out' : 'in';
  const quantity = Math.abs(toNumber(r.quantity));
  const unitCost = numberOr(0, r.unit_cost);
  const movement: StockMovement = {
    id: toNumber(r.id),
    store_id: numberOr(1, r.store_id),
    store_name: textOr('Main Store', r.store_name),
    inventory_item_id: toNumber(r.inventory_item_id),
    inventory_item_name: textOr('Item', r.inventory_item_name),
    movement_type: direction,
    kind: kindOf(r, direction),
    quantity,
    unit: textOr('', r.unit),
    unit_cost: unitCost,
    value: optionalNumber(r.value) ?? roundMoney(quantity * unitCost),
    reference_type: textOr('', r.reference_type),
    reason: textOr('', r.reason),
    created_at: textOr(new Date().toISOString(), r.created_at),
    created_by_name: textOr('', r.created_by_name),
  };
  const ref = optionalNumber(r.reference_id);
  if (ref !== undefined) movement.reference_id = ref;
  return movement;
}

export function normalizeTransfer(raw: unknown): StockTransfer {
  const r = rec(raw);
  return {
    id: toNumber(r.id),
    from_store_id: toNumber(r.from_store_id),
    from_store_name: textOr('Store', r.from_store_name),
    to_store_id: toNumber(r.to_store_id),
    to_store_name: textOr('Store', r.to_store_name),
    status: textOr('completed', r.status),
    created_at: textOr(new Date().toISOString(), r.created_at),
    created_by_name: textOr('', r.created_by_name) || undefined,
    items: list(r.items).map((l) => {
      const line = rec(l);
      return {
        inventory_item_id: toNumber(line.inventory_item_id),
        inventory_item_name: textOr('Ingredient', line.inventory_item_name),
        quantity: numberOr(0, line.quantity),
        unit: textOr('', line.unit),
      };
    }),
  };
}

export function normalizePurchaseOrder(raw: unknown): PurchaseOrder {
  const r = rec(raw);
  return {
    id: toNumber(r.id),
    business_id: toNumber(r.business_id),
    location_id: toNumber(r.location_id),
    location_name: textOr('Main Location', r.location_name),
    supplier_id: toNumber(r.supplier_id),
    supplier_name: textOr('Supplier', r.supplier_name),
    po_number: textOr(`PO-${toNumber(r.id)}`, r.po_number),
    total_amount: numberOr(0, r.total_amount),
    status: textOr('sent', r.status),
    created_at: textOr(new Date().toISOString(), r.created_at),
    items: list(r.items).map((l) => {
      const line = rec(l);
      const quantity = toNumber(line.quantity);
      const price = toNumber(line.unit_price);
      return {
        inventory_item_id: toNumber(line.inventory_item_id),
        inventory_item_name: textOr('Ingredient', line.inventory_item_name),
        quantity,
        received_quantity: toNumber(line.received_quantity),
        unit: textOr('', line.unit),
        unit_price: price,
        total_price: roundMoney(quantity * price),
      };
    }),
  };
}

/** The cost of the lines: each line's contribution when it has one, else quantity × cost. */
export function bomCost(lines: readonly RecipeIngredient[]): number {
  return roundMoney(
    lines.reduce(
      (sum, l) => sum + (l.cost_contribution || l.quantity_required * l.cost_per_unit),
      0,
    ),
  );
}

/** Cost ÷ price × 100 to two decimals; 0 without a price. */
export function foodCostPercent(cost: number, price: number): number {
  return price > 0 ? roundMoney((cost / price) * 100) : 0;
}

function normalizeIngredient(raw: unknown): RecipeIngredient {
  const r = rec(raw);
  return {
    id: numberOr(Date.now(), r.id),
    inventory_item_id: toNumber(r.inventory_item_id),
    ingredient_name: textOr('', r.inventory_item_name, r.ingredient_name, r.name),
    quantity_required: numberOr(0, r.quantity, r.quantity_required),
    unit: textOr('kg', r.unit),
    cost_per_unit: numberOr(0, r.cost_per_unit),
    cost_contribution: numberOr(0, r.cost_contribution),
  };
}

/**
 * A recipe of the back end. The back end's per-portion figures stand when it gives them: a
 * recipe for a batch of several portions costs its lines ÷ the yield per portion, which the
 * lines alone do not show.
 */
export function normalizeRecipe(raw: unknown): Recipe {
  const r = rec(raw);
  const ingredients = list(r.ingredients).map(normalizeIngredient);
  const yieldQuantity = numberOr(1, r.yield_quantity);
  const batch = optionalNumber(r.batch_cost) ?? bomCost(ingredients);
  const portion = optionalNumber(r.total_bom_cost) ?? roundMoney(batch / yieldQuantity);
  const price = numberOr(500, r.selling_price);
  const groupId = optionalNumber(r.addon_group_id);
  const addon =
    groupId === undefined
      ? null
      : {
          group_id: groupId,
          option_id: toNumber(r.addon_option_id),
          group_name: textOr('', r.addon_group_name),
          option_name: textOr('', r.addon_name),
        };
  // An add-on's recipe shows the option where a dish's shows the dish, its group as the variant.
  const dish = addon ? addon.option_name : textOr('', r.item_name, r.menu_item_name, r.name);
  const variantId = addon ? undefined : optionalNumber(r.variant_id);
  return {
    id: toNumber(r.id),
    variant_id: variantId === undefined ? null : variantId,
    variant_name: addon ? addon.group_name : textOr('Regular', r.variant_name),
    menu_item_id: addon ? 0 : numberOr(1, r.menu_item_id),
    menu_item_name: dish,
    addon,
    name: textOr(`${dish || 'Dish'} Recipe`, r.name),
    yield_quantity: yieldQuantity,
    ingredients,
    batch_cost: batch,
    total_bom_cost: portion,
    selling_price: price,
    food_cost_percentage: optionalNumber(r.food_cost_percentage) ?? foodCostPercent(portion, price),
  };
}

export function normalizeSettings(raw: unknown): InventorySettings {
  const r = rec(raw);
  return {
    deduct_stock_at: r.deduct_stock_at === 'settlement' ? 'settlement' : 'kot',
    negative_stock_red: r.negative_stock_red !== false,
  };
}

export function normalizeUnmapped(raw: unknown): UnmappedSale {
  const r = rec(raw);
  const kind = r.kind === 'addon' || r.kind === 'variant' ? r.kind : 'dish';
  return {
    kind,
    menu_item_id: optionalNumber(r.menu_item_id) ?? null,
    item_name: textOr('', r.item_name),
    variant_id: optionalNumber(r.variant_id) ?? null,
    variant_name: textOr('', r.variant_name),
    addon_name: textOr('', r.addon_name),
    quantity_sold: numberOr(0, r.quantity_sold),
    sales_amount: numberOr(0, r.sales_amount),
    order_count: numberOr(0, r.order_count),
  };
}

function normalizeVarianceRow(raw: unknown): UsageVariance {
  const r = rec(raw);
  const counted = numberOr(0, r.stock_takes) > 0;
  const orNull = (v: unknown) => (counted ? (optionalNumber(v) ?? 0) : null);
  return {
    inventory_item_id: toNumber(r.inventory_item_id),
    inventory_item_name: textOr('Ingredient', r.inventory_item_name),
    unit: textOr('', r.unit),
    cost_per_unit: numberOr(0, r.cost_per_unit),
    theoretical_usage: numberOr(0, r.theoretical_usage),
    theoretical_value: numberOr(0, r.theoretical_value),
    stock_takes: numberOr(0, r.stock_takes),
    last_counted_at: counted ? textOr('', r.last_counted_at) : null,
    actual_usage: orNull(r.actual_usage),
    variance_quantity: orNull(r.variance_quantity),
    variance_value: orNull(r.variance_value),
  };
}

export function normalizeVariance(raw: unknown): VarianceReport | undefined {
  if (!isRecord(raw) || !Array.isArray(raw.items)) return undefined;
  return {
    from: textOr('', raw.from),
    to: textOr('', raw.to),
    items: raw.items.map(normalizeVarianceRow),
    total_variance_value: numberOr(0, raw.total_variance_value),
  };
}
