import type {
  InventoryItem,
  PurchaseOrder,
  Recipe,
  RecipeIngredient,
  StockMovement,
  StockTransfer,
  Store,
  Supplier,
  UnmappedSale,
  VarianceReport,
} from './inventory-types';
import { stockStatus } from './inventory-mapping';

// The demo's stock room. Only the demo sees these: a real outlet starts empty.

function item(
  id: number,
  sku: string,
  name: string,
  category: [number, string],
  unit: [number, string],
  stock: number,
  minimum: number,
  cost: number,
): InventoryItem {
  return {
    id,
    name,
    sku,
    category_id: category[0],
    category_name: category[1],
    unit_id: unit[0],
    unit: unit[1],
    current_stock: stock,
    min_stock_level: minimum,
    cost_per_unit: cost,
    status: stockStatus(stock, minimum),
    stock_value: Math.round(stock * cost * 100) / 100,
    stores: [{ store_id: 1, store_name: 'Main Central Store', quantity: stock }],
  };
}

const KG: [number, string] = [1, 'kg'];

export function sampleItems(): InventoryItem[] {
  return [
    item(
      1,
      'INV-CHZ-01',
      'Gourmet Mozzarella Cheese Block',
      [1, 'Dairy & Cheese'],
      KG,
      14.5,
      5,
      450,
    ),
    item(
      2,
      'INV-OIL-09',
      'Italian Cold Pressed Truffle Oil',
      [4, 'Oils & Sauces'],
      [3, 'ltr'],
      1.2,
      2,
      1850,
    ),
    item(3, 'INV-FLR-02', '00 Extra Fine Pizza Flour', [5, 'Grains & Flour'], KG, 65, 20, 85),
    item(4, 'INV-TOM-04', 'San Marzano Tomatoes', [2, 'Fresh Produce'], KG, 8, 10, 120),
    item(5, 'INV-CHK-01', 'Fresh Boneless Chicken Breast', [3, 'Meat & Poultry'], KG, 18, 8, 260),
  ];
}

export function sampleStores(): Store[] {
  return [
    { id: 1, location_id: 1, location_name: 'Downtown Flagship', name: 'Main Central Store' },
    { id: 2, location_id: 1, location_name: 'Downtown Flagship', name: 'Kitchen Prep Store' },
    { id: 3, location_id: 1, location_name: 'Downtown Flagship', name: 'Bar & Counter Store' },
  ];
}

export function sampleSuppliers(): Supplier[] {
  return [
    {
      id: 1,
      business_id: 1,
      name: 'Nilgiri Dairy Farms',
      contact_person: 'Ravi Menon',
      email: 'orders@nilgiridairy.in',
      phone: '+91 98450 11223',
      gstin: '33AABCN1234F1Z5',
    },
    {
      id: 2,
      business_id: 1,
      name: 'Konkan Fresh Produce',
      contact_person: 'Sneha Patil',
      email: 'supply@konkanfresh.in',
      phone: '+91 99200 44556',
      gstin: '27AAECK5678H1Z2',
    },
    {
      id: 3,
      business_id: 1,
      name: 'Punjab Poultry Co.',
      contact_person: 'Harpreet Singh',
      email: 'sales@punjabpoultry.in',
      phone: '+91 98140 77889',
      gstin: '03AAFCP9012K1Z8',
    },
  ];
}

function movement(
  id: number,
  store: [number, string],
  itemId: number,
  itemName: string,
  direction: 'in' | 'out',
  kind: string,
  quantity: number,
  cost: number,
  reference: string,
  reason: string,
  by: string,
  hoursAgo: number,
): StockMovement {
  return {
    id,
    store_id: store[0],
    store_name: store[1],
    inventory_item_id: itemId,
    inventory_item_name: itemName,
    movement_type: direction,
    kind,
    quantity,
    unit: 'kg',
    unit_cost: cost,
    value: Math.round(quantity * cost * 100) / 100,
    reference_type: reference,
    reason,
    created_at: new Date(Date.now() - hoursAgo * 3_600_000).toISOString(),
    created_by_name: by,
  };
}

export function sampleMovements(): StockMovement[] {
  const mozzarella = 'Gourmet Mozzarella Cheese Block';
  return [
    movement(
      3,
      [1, 'Main Central Store'],
      4,
      'San Marzano Tomatoes',
      'out',
      'wastage',
      2,
      120,
      'WASTAGE',
      'Spoiled / Overripe',
      'Store Manager',
      2,
    ),
    movement(
      2,
      [2, 'Kitchen Prep Store'],
      1,
      mozzarella,
      'out',
      'sale',
      5.5,
      450,
      'ORDER',
      'POS Recipe Deductions (28 Pizzas)',
      'POS Auto Deduction',
      6,
    ),
    movement(
      1,
      [1, 'Main Central Store'],
      1,
      mozzarella,
      'in',
      'purchase',
      20,
      450,
      'PURCHASE',
      'PO #PO-2026-001 Received',
      'Store Manager',
      30,
    ),
  ];
}

export function sampleTransfers(): StockTransfer[] {
  return [
    {
      id: 1,
      from_store_id: 1,
      from_store_name: 'Main Central Store',
      to_store_id: 2,
      to_store_name: 'Kitchen Prep Store',
      status: 'completed',
      created_at: new Date(Date.now() - 20 * 3_600_000).toISOString(),
      items: [
        {
          inventory_item_id: 1,
          inventory_item_name: 'Gourmet Mozzarella Cheese Block',
          quantity: 5,
          unit: 'kg',
        },
        {
          inventory_item_id: 3,
          inventory_item_name: '00 Extra Fine Pizza Flour',
          quantity: 15,
          unit: 'kg',
        },
      ],
    },
  ];
}

function order(
  id: number,
  number: string,
  supplier: Supplier,
  line: [number, string, number, number],
  status: string,
  daysAgo: number,
): PurchaseOrder {
  const [itemId, name, quantity, price] = line;
  return {
    id,
    business_id: 1,
    location_id: 1,
    location_name: 'Downtown Flagship',
    supplier_id: supplier.id,
    supplier_name: supplier.name,
    po_number: number,
    total_amount: quantity * price,
    status,
    created_at: new Date(Date.now() - daysAgo * 86_400_000).toISOString(),
    items: [
      {
        inventory_item_id: itemId,
        inventory_item_name: name,
        quantity,
        received_quantity: status === 'received' ? quantity : 0,
        unit: 'kg',
        unit_price: price,
        total_price: quantity * price,
      },
    ],
  };
}

export function samplePurchaseOrders(): PurchaseOrder[] {
  const [dairy, produce] = sampleSuppliers();
  return [
    order(1, 'PO-2026-001', dairy, [1, 'Gourmet Mozzarella Cheese Block', 20, 450], 'received', 2),
    order(2, 'PO-2026-002', produce, [4, 'San Marzano Tomatoes', 20, 120], 'sent', 1),
  ];
}

function line(
  id: number,
  itemId: number,
  name: string,
  quantity: number,
  unit: string,
  cost: number,
): RecipeIngredient {
  return {
    id,
    inventory_item_id: itemId,
    ingredient_name: name,
    quantity_required: quantity,
    unit,
    cost_per_unit: cost,
    cost_contribution: Math.round(quantity * cost * 100) / 100,
  };
}

export function sampleRecipes(): Recipe[] {
  return [
    {
      id: 1,
      menu_item_id: 3,
      menu_item_name: 'Quattro Formaggi Sourdough Pizza',
      variant_id: 31,
      variant_name: '10 Inch Medium',
      name: 'Standard 10 Inch Quattro Formaggi Recipe',
      yield_quantity: 1,
      ingredients: [
        line(11, 1, 'Gourmet Mozzarella Cheese Block', 0.18, 'kg', 450),
        line(12, 3, '00 Extra Fine Pizza Flour', 0.4, 'kg', 85),
        line(13, 4, 'San Marzano Tomatoes', 0.1, 'kg', 120),
        line(14, 2, 'Italian Cold Pressed Truffle Oil', 0.01, 'ltr', 1850),
      ],
      batch_cost: 145.5,
      total_bom_cost: 145.5,
      selling_price: 599,
      food_cost_percentage: 24.29,
    },
    {
      id: 2,
      menu_item_id: 2,
      menu_item_name: 'Smoked Butter Chicken Bowl',
      variant_id: 22,
      variant_name: 'Full Meal Bowl',
      name: 'Smoked Butter Chicken Meal Formulation',
      yield_quantity: 1,
      ingredients: [
        line(21, 5, 'Fresh Boneless Chicken Breast', 0.25, 'kg', 260),
        line(22, 4, 'San Marzano Tomatoes', 0.25, 'kg', 120),
        line(23, 3, '00 Extra Fine Pizza Flour', 0.2, 'kg', 85),
      ],
      batch_cost: 112,
      total_bom_cost: 112,
      selling_price: 450,
      food_cost_percentage: 24.88,
    },
  ];
}

/** Demo only: what sold last week at the sample outlet without a recipe. */
export function sampleUnmapped(): UnmappedSale[] {
  return [
    {
      kind: 'variant',
      menu_item_id: 1,
      item_name: 'Truffle Mushroom Arancini',
      variant_id: 11,
      variant_name: '4 Pieces',
      addon_name: '',
      quantity_sold: 42,
      sales_amount: 14658,
      order_count: 31,
    },
    {
      kind: 'addon',
      menu_item_id: null,
      item_name: '',
      variant_id: null,
      variant_name: '',
      addon_name: 'Extra Mozzarella',
      quantity_sold: 18,
      sales_amount: 1080,
      order_count: 15,
    },
  ];
}

/** Demo only: the sample recipes' usage for a week against one stock take of mozzarella. */
export function sampleVariance(from: string, to: string): VarianceReport {
  return {
    from,
    to,
    total_variance_value: 360,
    items: [
      {
        inventory_item_id: 1,
        inventory_item_name: 'Gourmet Mozzarella Cheese Block',
        unit: 'kg',
        cost_per_unit: 450,
        theoretical_usage: 5.04,
        theoretical_value: 2268,
        stock_takes: 1,
        last_counted_at: `${to}T16:30:00Z`,
        actual_usage: 5.84,
        variance_quantity: 0.8,
        variance_value: 360,
      },
      {
        inventory_item_id: 5,
        inventory_item_name: 'Fresh Boneless Chicken Breast',
        unit: 'kg',
        cost_per_unit: 260,
        theoretical_usage: 4.5,
        theoretical_value: 1170,
        stock_takes: 0,
        last_counted_at: null,
        actual_usage: null,
        variance_quantity: null,
        variance_value: null,
      },
    ],
  };
}
