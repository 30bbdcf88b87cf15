export type StockStatus = 'in_stock' | 'low_stock';

/** Stock of an ingredient held in one store. */
export interface StoreBalance {
  store_id: number;
  store_name: string;
  quantity: number;
}

export interface InventoryItem {
  id: number;
  name: string;
  sku: string;
  category_id: number;
  category_name: string;
  unit_id: number;
  unit: string;
  current_stock: number;
  min_stock_level: number;
  /** Rupees per `unit`. */
  cost_per_unit: number;
  status: StockStatus;
  /** Rupees; the server's figure when it gave one, else stock × cost. */
  stock_value: number;
  stores: StoreBalance[];
}

export interface InventoryCategory {
  id: number;
  name: string;
}

export type UnitDimension = 'mass' | 'volume' | 'count';

export interface InventoryUnit {
  id: number;
  name: string;
  abbreviation: string;
  dimension: UnitDimension;
  /** How many of the dimension's smallest unit (g, ml, pcs) one of this unit holds. */
  base: number;
}

export interface Store {
  id: number;
  location_id: number;
  location_name: string;
  name: string;
  kind?: string;
}

export interface Supplier {
  id: number;
  business_id: number;
  name: string;
  contact_person: string;
  email: string;
  phone: string;
  gstin: string;
}

/** What a movement did: the ledger's kinds, from purchase receipts to opening stock. */
export type MovementKind =
  | 'purchase'
  | 'sale'
  | 'sale_return'
  | 'transfer_out'
  | 'transfer_in'
  | 'wastage'
  | 'expiry'
  | 'adjustment'
  | 'opening';

export interface StockMovement {
  id: number;
  store_id: number;
  store_name: string;
  inventory_item_id: number;
  inventory_item_name: string;
  movement_type: 'in' | 'out';
  kind: MovementKind | string;
  /** Always positive; `movement_type` says which way. */
  quantity: number;
  unit: string;
  /** Rupees per `unit`. */
  unit_cost: number;
  /** Rupees: quantity × unit cost. */
  value: number;
  reference_type: string;
  reference_id?: number;
  reason: string;
  created_at: string;
  created_by_name: string;
}

export interface StockTransferLine {
  inventory_item_id: number;
  inventory_item_name: string;
  quantity: number;
  unit: string;
}

export interface StockTransfer {
  id: number;
  from_store_id: number;
  from_store_name: string;
  to_store_id: number;
  to_store_name: string;
  status: string;
  created_at: string;
  created_by_name?: string;
  items: StockTransferLine[];
}

export interface PurchaseOrderLine {
  inventory_item_id: number;
  inventory_item_name: string;
  quantity: number;
  received_quantity: number;
  unit: string;
  unit_price: number;
  total_price: number;
}

export type PurchaseOrderStatus = 'draft' | 'sent' | 'partially_received' | 'received' | string;

export interface PurchaseOrder {
  id: number;
  business_id: number;
  location_id: number;
  location_name: string;
  supplier_id: number;
  supplier_name: string;
  po_number: string;
  total_amount: number;
  status: PurchaseOrderStatus;
  created_at: string;
  items: PurchaseOrderLine[];
}

export interface RecipeIngredient {
  id?: number;
  inventory_item_id: number;
  ingredient_name: string;
  /** Per batch of `yield_quantity` portions, in `unit`. */
  quantity_required: number;
  unit: string;
  /** Rupees per `unit`. */
  cost_per_unit: number;
  /** Rupees: quantity × cost per unit, to two decimals. */
  cost_contribution: number;
}

/** The add-on option a recipe is for, instead of a dish. */
export interface RecipeAddon {
  group_id: number;
  option_id: number;
  group_name: string;
  option_name: string;
}

export interface Recipe {
  id: number;
  variant_id: number | null;
  /** For an add-on's recipe: its group's name. */
  variant_name: string;
  /** 0 for an add-on's recipe. */
  menu_item_id: number;
  /** For an add-on's recipe: the option's name. */
  menu_item_name: string;
  /** Set when the recipe is for an add-on option (sold with any dish) instead of a dish. */
  addon?: RecipeAddon | null;
  name: string;
  yield_quantity: number;
  ingredients: RecipeIngredient[];
  /** Rupees: the cost of one batch (every line). */
  batch_cost: number;
  /** Rupees: the raw-material cost of one portion (batch cost ÷ yield). */
  total_bom_cost: number;
  selling_price: number;
  food_cost_percentage: number;
}

/** The outcome of a write: done, or refused with the server's own words. */
export type WriteResult<T> = { ok: true; value: T } | { ok: false; error: string };

export interface NewItemFields {
  name?: string;
  sku?: string;
  category_id?: number;
  unit?: string;
  cost_per_unit?: number;
  min_stock_level?: number;
  opening_stock?: number;
}

export interface MovementFields {
  inventory_item_id: number;
  store_id?: number;
  movement_type: 'in' | 'out';
  /** "adjustment" (default), "wastage" or "expiry". */
  kind?: 'adjustment' | 'wastage' | 'expiry';
  quantity: number;
  unit?: string;
  reason?: string;
  reference_type?: string;
}

export interface TransferFields {
  from_store_id: number;
  to_store_id: number;
  items: { inventory_item_id: number; quantity: number; unit?: string }[];
}

export interface PurchaseOrderFields {
  supplier_id: number;
  /** "draft" (default) or "sent". */
  status?: 'draft' | 'sent';
  items: { inventory_item_id: number; quantity: number; unit_price: number }[];
}

export interface ReceiptFields {
  store_id?: number;
  allow_over_receipt?: boolean;
  /** Omitted: everything still due arrives at the ordered prices. */
  items?: { inventory_item_id: number; quantity: number; unit_cost?: number }[];
}

export interface SupplierFields {
  name: string;
  contact_person?: string;
  email?: string;
  phone?: string;
  gstin?: string;
}

export interface RecipeFields {
  /** Ignored when `addon` is set. */
  menu_item_id: number;
  addon?: RecipeAddon | null;
  menu_item_name?: string;
  variant_id?: number | null;
  variant_name?: string;
  name?: string;
  yield_quantity?: number;
  selling_price?: number;
  ingredients: {
    inventory_item_id: number;
    ingredient_name?: string;
    quantity_required: number;
    unit: string;
    cost_per_unit?: number;
  }[];
}

/** When a sale takes its recipes from stock, and how the dashboard shows stock below zero. */
export interface InventorySettings {
  deduct_stock_at: 'kot' | 'settlement';
  negative_stock_red: boolean;
}

/** A dish, variant or add-on that sold without a recipe, with its sales over the last days. */
export interface UnmappedSale {
  kind: 'dish' | 'variant' | 'addon';
  menu_item_id: number | null;
  item_name: string;
  variant_id: number | null;
  variant_name: string;
  addon_name: string;
  quantity_sold: number;
  /** Rupees. */
  sales_amount: number;
  order_count: number;
}

/**
 * One ingredient over a period: the usage sales × recipes imply against what the stock takes
 * counted. The actual usage and variance are null when nothing was counted in the period.
 */
export interface UsageVariance {
  inventory_item_id: number;
  inventory_item_name: string;
  unit: string;
  cost_per_unit: number;
  theoretical_usage: number;
  theoretical_value: number;
  stock_takes: number;
  last_counted_at: string | null;
  actual_usage: number | null;
  variance_quantity: number | null;
  variance_value: number | null;
}

export interface VarianceReport {
  from: string;
  to: string;
  items: UsageVariance[];
  total_variance_value: number;
}
