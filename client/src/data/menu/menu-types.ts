export interface Menu {
  id: number;
  name: string;
  type: string;
  status: string;
  category_ids: number[];
  category_count: number;
  item_count: number;
  created_at: string;
}

export interface MenuCategory {
  id: number;
  name: string;
  slug: string;
  description: string;
  sort_order: number;
  display_order: number;
  is_active: boolean;
  menu_ids: number[];
  item_count: number;
  is_orphaned: boolean;
}

export interface ItemVariant {
  id: number;
  name: string;
  price: number;
  sku?: string;
  is_default: number;
}

export interface LocationPrice {
  id: number;
  location_id: number;
  variant_id: number;
  price: number;
  channel: string;
}

export interface AddonOption {
  id: number;
  name: string;
  price: number;
}

export interface AddonGroup {
  id: number;
  name: string;
  min_selection: number;
  max_selection: number;
  options: AddonOption[];
  item_ids: number[];
}

export interface MenuTag {
  id: number;
  name: string;
  badge_color: string;
  item_count: number;
}

export interface TaxRate {
  name: string;
  rate: number;
}

export interface TaxGroup {
  id: number;
  name: string;
  is_inclusive: boolean;
  rates: TaxRate[];
}

export interface MenuItem {
  id: number;
  category_id: number;
  category_name: string;
  category_ids?: number[];
  menu_ids?: number[];
  name: string;
  slug: string;
  description: string;
  price: number;
  hsn_sac_code: string;
  dietary_type: string;
  preparation_time_min: number;
  image_url: string;
  is_available: boolean;
  /** Absent on records that never had variants; the pricing matrix then shows one "Regular". */
  variants?: ItemVariant[];
  prices?: LocationPrice[];
  addon_groups: AddonGroup[];
  taxes?: TaxGroup[];
  tags?: MenuTag[];
  /** Place in its category's list (ties go by name); absent where the server keeps none. */
  sort_order?: number;
  created_at: string;
}

export type MenuEntityType = 'menu' | 'category' | 'item' | 'addon' | 'tag' | 'price';
export type MenuAuditAction = 'create' | 'update' | 'delete' | 'bulk_update';

export interface MenuAuditEntry {
  id: number;
  /** The record the entry is about, when it names one. */
  entity_id?: number | null;
  timestamp: string;
  user_name: string;
  entity_type: MenuEntityType;
  entity_name: string;
  action: MenuAuditAction;
  change_summary: string;
  old_values: Record<string, unknown>;
  new_values: Record<string, unknown>;
}

export interface MenuSettings {
  default_hsn_sac_code: string;
  default_prep_time_min: number;
  default_tax_group_id: number;
  auto_generate_slugs: boolean;
  overnight_schedules: boolean;
  decimal_precision: number;
  allow_zero_prices: boolean;
  default_channel: string;
  price_fallback_order: string[];
}

export interface PricingMatrixRow {
  item_id: number;
  item_name: string;
  category_name: string;
  variant_id: number;
  variant_name: string;
  base_price: number;
  prices: LocationPrice[];
}

/** One price to set for a dish (variant 0: the dish itself); null removes the row. */
export interface PriceChange {
  item_id: number;
  variant_id: number;
  location_id: number;
  channel: string;
  price: number | null;
}

export interface PricingMatrix {
  items: PricingMatrixRow[];
  locations: { id: number; name: string }[];
  channels: string[];
}

export interface MenuCatalog {
  categories: MenuCategory[];
  items: MenuItem[];
}

export type BulkAction =
  'set_available' | 'set_unavailable' | 'update_price' | 'assign_category' | 'archive' | string;

export interface BulkPayload {
  type?: 'percentage' | 'fixed' | 'set' | string;
  value?: number;
  category_id?: number;
  [key: string]: unknown;
}
