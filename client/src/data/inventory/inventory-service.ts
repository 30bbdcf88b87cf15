import { apiClient } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import { roundMoney } from '@/core/money';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import { isRecord, listAnswer, type Raw } from '../normalize';
import {
  bomCost,
  foodCostPercent,
  normalizeItem,
  normalizeMovement,
  normalizeSettings,
  normalizeUnmapped,
  normalizeVariance,
  normalizePurchaseOrder,
  normalizeRecipe,
  normalizeStore,
  normalizeSupplier,
  normalizeTransfer,
  stockStatus,
} from './inventory-mapping';
import {
  sampleItems,
  sampleMovements,
  samplePurchaseOrders,
  sampleRecipes,
  sampleStores,
  sampleSuppliers,
  sampleTransfers,
  sampleUnmapped,
  sampleVariance,
} from './inventory-samples';
import type {
  InventoryItem,
  InventorySettings,
  MovementFields,
  NewItemFields,
  PurchaseOrder,
  PurchaseOrderFields,
  ReceiptFields,
  Recipe,
  RecipeFields,
  StockMovement,
  StockTransfer,
  Store,
  Supplier,
  SupplierFields,
  TransferFields,
  UnmappedSale,
  VarianceReport,
  WriteResult,
} from './inventory-types';
import {
  categoryName,
  convertQuantity,
  INVENTORY_CATEGORIES,
  INVENTORY_UNITS,
  unitId,
} from './inventory-units';

export type * from './inventory-types';
export { bomCost, foodCostPercent, stockStatus } from './inventory-mapping';
export * from './inventory-units';

/** What the service holds for one business and outlet (the samples in the demo). */
interface Held {
  items: InventoryItem[];
  stores: Store[];
  suppliers: Supplier[];
  movements: StockMovement[];
  transfers: StockTransfer[];
  orders: PurchaseOrder[];
  recipes: Recipe[];
}

const emptyHeld = (): Held => ({
  items: [],
  stores: [],
  suppliers: [],
  movements: [],
  transfers: [],
  orders: [],
  recipes: [],
});

const sampleHeld = (): Held => ({
  items: sampleItems(),
  stores: sampleStores(),
  suppliers: sampleSuppliers(),
  movements: sampleMovements(),
  transfers: sampleTransfers(),
  orders: samplePurchaseOrders(),
  recipes: sampleRecipes(),
});

/** A list read: cache key, freshness, path, the answer's list member and its mapping. */
interface ListRead<K extends keyof Held> {
  held: K;
  key: string;
  ttl: number;
  path: string;
  member: string;
  map: (raw: unknown) => Held[K][number];
}

const READS = {
  items: {
    held: 'items',
    key: 'inventory_items_list',
    ttl: 300,
    path: '/v2/inventory/items',
    member: 'inventory_items',
    map: normalizeItem,
  },
  stores: {
    held: 'stores',
    key: 'inventory_stores_list',
    ttl: 300,
    path: '/v2/inventory/stores',
    member: 'stores',
    map: normalizeStore,
  },
  suppliers: {
    held: 'suppliers',
    key: 'inventory_suppliers_list',
    ttl: 300,
    path: '/v2/suppliers',
    member: 'suppliers',
    map: normalizeSupplier,
  },
  movements: {
    held: 'movements',
    key: 'inventory_movements_list',
    ttl: 60,
    path: '/v2/inventory/adjustments',
    member: 'movements',
    map: normalizeMovement,
  },
  transfers: {
    held: 'transfers',
    key: 'inventory_transfers_list',
    ttl: 120,
    path: '/v2/inventory/transfers',
    member: 'stock_transfers',
    map: normalizeTransfer,
  },
  orders: {
    held: 'orders',
    key: 'inventory_pos_list',
    ttl: 120,
    path: '/v2/inventory/purchase-orders',
    member: 'purchase_orders',
    map: normalizePurchaseOrder,
  },
  recipes: {
    held: 'recipes',
    key: 'recipes_catalog_list',
    ttl: 600,
    path: '/v2/recipes',
    member: 'recipes',
    map: normalizeRecipe,
  },
} as const satisfies { [K in keyof Held]: ListRead<K> };

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

const refused = <T>(error: string): WriteResult<T> => ({ ok: false, error });

const DEFAULT_SETTINGS: InventorySettings = { deduct_stock_at: 'kot', negative_stock_red: true };

/** How many movements one page of the ledger holds (the server's most). */
export const LEDGER_PAGE = 500;

/**
 * Ingredients, stores, suppliers, the stock ledger, transfers, purchase orders and recipes.
 *
 * Stock is what the server's ledger says, so writes go straight to the server (each POST with
 * its own Idempotency-Key) and answer either the stored record or the server's refusal text,
 * which the screens show as given; nothing is changed locally before the server has taken it.
 * A demo session sends nothing: its writes change the samples in memory.
 */
export class InventoryService {
  private readonly held = new ScopedValue<Held>((demo) => (demo ? sampleHeld() : emptyHeld()));
  private readonly demoSettings = new ScopedValue<InventorySettings>(() => ({
    ...DEFAULT_SETTINGS,
  }));

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
  ) {}

  private get state(): Held {
    return this.held.get();
  }

  private async readList<K extends keyof Held>(
    read: ListRead<K>,
    force: boolean,
  ): Promise<Held[K]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: read.key,
      ttlSeconds: read.ttl,
      force,
      path: read.path,
      fromCache: (cached) => anyList<Held[K][number]>(cached),
      map: (data) => listAnswer(data, read.member)?.map(read.map),
      fallback: () => this.state[read.held] as Held[K][number][],
      failure: `Failed to fetch ${read.path}, using what is held:`,
    });
    this.state[read.held] = outcome.value as Held[K];
    return this.state[read.held];
  }

  getInventoryItems = (force = false) => this.readList(READS.items, force);
  getStores = (force = false) => this.readList(READS.stores, force);
  getSuppliers = (force = false) => this.readList(READS.suppliers, force);
  /** The ledger, newest first (the server answers its newest 500 movements). */
  getStockMovements = (force = false) => this.readList(READS.movements, force);
  getStockTransfers = (force = false) => this.readList(READS.transfers, force);
  getPurchaseOrders = (force = false) => this.readList(READS.orders, force);
  getRecipes = (force = false) => this.readList(READS.recipes, force);

  /**
   * The ledger's page before the movement `beforeId`, newest first; empty when the server
   * cannot be reached (the demo holds no older pages).
   */
  async getOlderMovements(beforeId: number): Promise<StockMovement[]> {
    if (isDemoMode()) return [];
    const result = await this.api.get(
      `/v2/inventory/adjustments?before_id=${beforeId}&limit=${LEDGER_PAGE}`,
    );
    if (!result.success) return [];
    return (listAnswer(result.data, 'movements') ?? []).map(normalizeMovement);
  }

  /** When sales take stock and how the dashboard shows stock below zero. */
  async getSettings(force = false): Promise<InventorySettings> {
    const outcome = await readThrough(this.api, this.cache, {
      key: 'inventory_settings',
      ttlSeconds: 300,
      force,
      path: '/v2/inventory/settings',
      fromCache: (cached) => (isRecord(cached) ? normalizeSettings(cached) : undefined),
      map: (data) => (isRecord(data) ? normalizeSettings(data) : undefined),
      fallback: () => this.demoSettings.get(),
      failure: 'Failed to fetch inventory settings, using the defaults:',
    });
    return outcome.value;
  }

  async updateSettings(fields: InventorySettings): Promise<WriteResult<InventorySettings>> {
    return this.write('PUT', '/v2/inventory/settings', { ...fields }, normalizeSettings, () => {
      this.demoSettings.set({ ...fields });
      return { ok: true, value: { ...fields } };
    });
  }

  /** Dishes, variants and add-ons sold in the last `days` without a recipe; most sales first. */
  async getUnmappedSales(days = 7, force = false): Promise<UnmappedSale[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: `recipes_unmapped_${days}`,
      ttlSeconds: 120,
      force,
      path: `/v2/recipes/unmapped?days=${days}`,
      fromCache: (cached) => anyList<UnmappedSale>(cached),
      map: (data) => listAnswer(data, 'items')?.map(normalizeUnmapped),
      fallback: () => (isDemoMode() ? sampleUnmapped() : []),
      failure: 'Failed to fetch the sales without a recipe:',
    });
    return outcome.value;
  }

  /** Theoretical against actual usage per ingredient over business days `from` to `to`. */
  async getVariance(from: string, to: string, force = false): Promise<VarianceReport> {
    const query = new URLSearchParams({ from, to }).toString();
    const outcome = await readThrough(this.api, this.cache, {
      key: `inventory_variance_${from}_${to}`,
      ttlSeconds: 120,
      force,
      path: `/v2/inventory/variance?${query}`,
      fromCache: normalizeVariance,
      map: normalizeVariance,
      fallback: () =>
        isDemoMode() ? sampleVariance(from, to) : { from, to, items: [], total_variance_value: 0 },
      failure: 'Failed to fetch the usage variance:',
    });
    return outcome.value;
  }

  getInventoryCategories = () => [...INVENTORY_CATEGORIES];
  getInventoryUnits = () => [...INVENTORY_UNITS];

  /** Every list of the family is stale after any write: a receipt moves stock, costs, orders. */
  private async invalidate(): Promise<void> {
    await this.cache.invalidate('inventory_*');
    await this.cache.invalidate('recipes_*');
  }

  /**
   * One write to the server: the mapped record of its answer, or its refusal text. In the
   * demo `demo` makes the change in memory instead.
   */
  private async write<T>(
    method: 'POST' | 'PUT' | 'DELETE',
    path: string,
    body: Raw | undefined,
    map: (data: unknown) => T,
    demo: () => WriteResult<T>,
  ): Promise<WriteResult<T>> {
    if (isDemoMode()) return demo();
    const options = method === 'POST' ? { headers: { 'Idempotency-Key': newKey() } } : undefined;
    const result =
      method === 'POST'
        ? await this.api.post(path, body, options)
        : method === 'PUT'
          ? await this.api.put(path, body)
          : await this.api.delete(path);
    if (!result.success) return refused(result.message || `HTTP ${result.status}`);
    await this.invalidate();
    return { ok: true, value: map(result.data) };
  }

  private item(id: number): InventoryItem | undefined {
    return this.state.items.find((i) => i.id === id);
  }

  private store(id: number | undefined): Store | undefined {
    return this.state.stores.find((s) => s.id === id);
  }

  // ---- ingredients ----------------------------------------------------------------------

  async createInventoryItem(fields: NewItemFields): Promise<WriteResult<InventoryItem>> {
    const body: Raw = {
      name: fields.name || 'New Ingredient',
      sku: fields.sku || `INV-${String(Date.now()).slice(-4)}`,
      category_id: fields.category_id || 1,
      unit_id: unitId(fields.unit),
      min_stock_alert: fields.min_stock_level || 5,
      cost_price: fields.cost_per_unit ?? 0,
    };
    if (fields.opening_stock) body.opening_stock = fields.opening_stock;
    return this.write('POST', '/v2/inventory/items', body, normalizeItem, () => {
      const stock = fields.opening_stock ?? 0;
      const created = normalizeItem({
        ...body,
        id: Date.now(),
        unit: INVENTORY_UNITS.find((u) => u.id === body.unit_id)?.abbreviation,
        category_name: categoryName(Number(body.category_id)),
        current_stock: stock,
      });
      this.state.items = [created, ...this.state.items];
      return { ok: true, value: created };
    });
  }

  async updateInventoryItem(
    id: number,
    fields: NewItemFields,
  ): Promise<WriteResult<InventoryItem>> {
    const body: Raw = {};
    if (fields.name !== undefined) body.name = fields.name;
    if (fields.sku !== undefined) body.sku = fields.sku;
    if (fields.category_id !== undefined) body.category_id = fields.category_id;
    if (fields.unit !== undefined) body.unit_id = unitId(fields.unit);
    if (fields.min_stock_level !== undefined) body.min_stock_alert = fields.min_stock_level;
    if (fields.cost_per_unit !== undefined) body.cost_price = fields.cost_per_unit;
    return this.write('PUT', `/v2/inventory/items/${id}`, body, normalizeItem, () => {
      const found = this.item(id);
      if (!found) return refused('Inventory item not found');
      Object.assign(found, fields);
      found.status = stockStatus(found.current_stock, found.min_stock_level);
      return { ok: true, value: found };
    });
  }

  async deleteInventoryItem(id: number): Promise<WriteResult<boolean>> {
    return this.write(
      'DELETE',
      `/v2/inventory/items/${id}`,
      undefined,
      () => true,
      () => {
        const before = this.state.items.length;
        this.state.items = this.state.items.filter((i) => i.id !== id);
        return { ok: true, value: this.state.items.length < before };
      },
    );
  }

  // ---- the ledger -----------------------------------------------------------------------

  /** A manual adjustment, wastage or expiry, in the ingredient's unit unless one is given. */
  async logStockMovement(fields: MovementFields): Promise<WriteResult<StockMovement>> {
    const kind = fields.kind ?? 'adjustment';
    const body: Raw = {
      inventory_item_id: fields.inventory_item_id,
      movement_type: fields.movement_type,
      kind,
      quantity: fields.quantity,
      reason: fields.reason || 'Manual Stock Adjustment',
    };
    if (fields.store_id) body.store_id = fields.store_id;
    if (fields.unit) body.unit = fields.unit;
    if (fields.reference_type) body.reference_type = fields.reference_type;
    return this.write('POST', '/v2/inventory/adjustments', body, normalizeMovement, () =>
      this.demoMovement(fields, kind),
    );
  }

  private demoMovement(fields: MovementFields, kind: string): WriteResult<StockMovement> {
    const found = this.item(fields.inventory_item_id);
    if (!found) return refused('inventory_item_id: no such ingredient');
    const quantity = convertQuantity(fields.quantity, fields.unit ?? found.unit, found.unit);
    if (quantity === undefined) {
      return refused(
        `unit: Cannot convert ${fields.unit} to ${found.unit} (${found.name} is kept in ${found.unit})`,
      );
    }
    if (!(fields.quantity > 0)) return refused('quantity: must be more than 0');
    const signed = fields.movement_type === 'out' ? -quantity : quantity;
    if (found.current_stock + signed < 0) {
      return refused(
        `Not enough ${found.name}: ${found.current_stock} ${found.unit} held, ${quantity} ${found.unit} asked`,
      );
    }
    this.moveStock(found, signed);
    const store = this.store(fields.store_id) ?? this.state.stores[0];
    const movement = normalizeMovement({
      id: Date.now(),
      store_id: store?.id ?? 1,
      store_name: store?.name ?? 'Main Store',
      inventory_item_id: found.id,
      inventory_item_name: found.name,
      movement_type: fields.movement_type,
      kind,
      quantity,
      unit: found.unit,
      unit_cost: found.cost_per_unit,
      reference_type: fields.reference_type ?? kind.toUpperCase(),
      reason: fields.reason || 'Manual Stock Adjustment',
      created_by_name: 'Demo Manager',
    });
    this.state.movements = [movement, ...this.state.movements];
    return { ok: true, value: movement };
  }

  private moveStock(item: InventoryItem, signed: number): void {
    item.current_stock = Math.round((item.current_stock + signed) * 1000) / 1000;
    item.status = stockStatus(item.current_stock, item.min_stock_level);
    item.stock_value = roundMoney(item.current_stock * item.cost_per_unit);
  }

  // ---- transfers, suppliers, purchase orders --------------------------------------------

  async createStockTransfer(fields: TransferFields): Promise<WriteResult<StockTransfer>> {
    return this.write('POST', '/v2/inventory/transfers', { ...fields }, normalizeTransfer, () => {
      if (fields.from_store_id === fields.to_store_id) {
        return refused('to_store_id: must be another store than from_store_id');
      }
      const transfer = normalizeTransfer({
        id: Date.now(),
        from_store_id: fields.from_store_id,
        from_store_name: this.store(fields.from_store_id)?.name,
        to_store_id: fields.to_store_id,
        to_store_name: this.store(fields.to_store_id)?.name,
        items: fields.items.map((l) => ({
          ...l,
          inventory_item_name: this.item(l.inventory_item_id)?.name,
          unit: l.unit ?? this.item(l.inventory_item_id)?.unit,
        })),
      });
      this.state.transfers = [transfer, ...this.state.transfers];
      return { ok: true, value: transfer };
    });
  }

  async createSupplier(fields: SupplierFields): Promise<WriteResult<Supplier>> {
    return this.write('POST', '/v2/suppliers', { ...fields }, normalizeSupplier, () => {
      const supplier = normalizeSupplier({ ...fields, id: Date.now(), business_id: 1 });
      this.state.suppliers = [...this.state.suppliers, supplier];
      return { ok: true, value: supplier };
    });
  }

  async createPurchaseOrder(fields: PurchaseOrderFields): Promise<WriteResult<PurchaseOrder>> {
    const body: Raw = {
      supplier_id: fields.supplier_id,
      status: fields.status ?? 'draft',
      items: fields.items,
    };
    return this.write('POST', '/v2/inventory/purchase-orders', body, normalizePurchaseOrder, () => {
      const supplier = this.state.suppliers.find((s) => s.id === fields.supplier_id);
      const po = normalizePurchaseOrder({
        id: Date.now(),
        supplier_id: fields.supplier_id,
        supplier_name: supplier?.name,
        po_number: `PO-${new Date().getFullYear()}-${String(this.state.orders.length + 1).padStart(3, '0')}`,
        status: body.status,
        total_amount: roundMoney(fields.items.reduce((s, l) => s + l.quantity * l.unit_price, 0)),
        items: fields.items.map((l) => ({
          ...l,
          inventory_item_name: this.item(l.inventory_item_id)?.name,
          unit: this.item(l.inventory_item_id)?.unit,
        })),
      });
      this.state.orders = [po, ...this.state.orders];
      return { ok: true, value: po };
    });
  }

  async sendPurchaseOrder(id: number): Promise<WriteResult<PurchaseOrder>> {
    const path = `/v2/inventory/purchase-orders/${id}/send`;
    return this.write('POST', path, undefined, normalizePurchaseOrder, () =>
      this.demoOrder(id, (po) => {
        po.status = 'sent';
      }),
    );
  }

  /** Receives some or all of what is still due, into a store (the outlet's main store). */
  async receivePurchaseOrder(
    id: number,
    fields: ReceiptFields = {},
  ): Promise<WriteResult<PurchaseOrder>> {
    const path = `/v2/inventory/purchase-orders/${id}/receive`;
    return this.write('POST', path, { ...fields }, normalizePurchaseOrder, () =>
      this.demoOrder(id, (po) => {
        for (const line of po.items) {
          const got = fields.items
            ? (fields.items.find((l) => l.inventory_item_id === line.inventory_item_id)?.quantity ??
              0)
            : line.quantity - line.received_quantity;
          line.received_quantity += got;
          const item = this.item(line.inventory_item_id);
          if (item && got > 0) this.moveStock(item, got);
        }
        po.status = po.items.every((l) => l.received_quantity >= l.quantity)
          ? 'received'
          : 'partially_received';
      }),
    );
  }

  private demoOrder(id: number, change: (po: PurchaseOrder) => void): WriteResult<PurchaseOrder> {
    const po = this.state.orders.find((o) => o.id === id);
    if (!po) return refused('Purchase order not found');
    change(po);
    return { ok: true, value: po };
  }

  // ---- recipes --------------------------------------------------------------------------

  private recipeBody(fields: RecipeFields): Raw {
    const body: Raw = {
      name: fields.name || 'New Recipe',
      yield_quantity: fields.yield_quantity || 1,
      ingredients: fields.ingredients.map((l) => ({
        inventory_item_id: l.inventory_item_id,
        quantity: l.quantity_required,
        unit_id: unitId(l.unit),
      })),
    };
    if (fields.addon) {
      body.addon_group_id = fields.addon.group_id;
      body.addon_option_id = fields.addon.option_id;
    } else {
      body.menu_item_id = fields.menu_item_id;
      if (fields.variant_id) body.variant_id = fields.variant_id;
    }
    return body;
  }

  /** The recipe as the demo costs it: lines at their cost, a portion = batch ÷ yield. */
  private demoRecipe(id: number, fields: RecipeFields): Recipe {
    const ingredients = fields.ingredients.map((l, i) => {
      const cost = l.cost_per_unit ?? 0;
      return {
        id: id + i + 1,
        inventory_item_id: l.inventory_item_id,
        ingredient_name: l.ingredient_name ?? this.item(l.inventory_item_id)?.name ?? '',
        quantity_required: l.quantity_required,
        unit: l.unit,
        cost_per_unit: cost,
        cost_contribution: roundMoney(l.quantity_required * cost),
      };
    });
    const yieldQuantity = fields.yield_quantity || 1;
    const batch = bomCost(ingredients);
    const portion = roundMoney(batch / yieldQuantity);
    const price = fields.selling_price || 400;
    const addon = fields.addon ?? null;
    return {
      id,
      menu_item_id: addon ? 0 : fields.menu_item_id,
      menu_item_name: addon ? addon.option_name : fields.menu_item_name || 'Dish',
      variant_id: addon ? null : (fields.variant_id ?? null),
      variant_name: addon ? addon.group_name : fields.variant_name || 'Regular',
      addon,
      name: fields.name || 'New Recipe Formulation',
      yield_quantity: yieldQuantity,
      ingredients,
      batch_cost: batch,
      total_bom_cost: portion,
      selling_price: price,
      food_cost_percentage: foodCostPercent(portion, price),
    };
  }

  async createRecipe(fields: RecipeFields): Promise<WriteResult<Recipe>> {
    return this.write('POST', '/v2/recipes', this.recipeBody(fields), normalizeRecipe, () => {
      const recipe = this.demoRecipe(Date.now(), fields);
      this.state.recipes = [recipe, ...this.state.recipes];
      return { ok: true, value: recipe };
    });
  }

  async updateRecipe(id: number, fields: RecipeFields): Promise<WriteResult<Recipe>> {
    return this.write('PUT', `/v2/recipes/${id}`, this.recipeBody(fields), normalizeRecipe, () => {
      const recipe = this.demoRecipe(id, fields);
      this.state.recipes = this.state.recipes.map((r) => (r.id === id ? recipe : r));
      return { ok: true, value: recipe };
    });
  }

  async deleteRecipe(id: number): Promise<WriteResult<boolean>> {
    return this.write(
      'DELETE',
      `/v2/recipes/${id}`,
      undefined,
      () => true,
      () => {
        const before = this.state.recipes.length;
        this.state.recipes = this.state.recipes.filter((r) => r.id !== id);
        return { ok: true, value: this.state.recipes.length < before };
      },
    );
  }
}

export const inventoryService = new InventoryService(apiClient, tenantCache);
