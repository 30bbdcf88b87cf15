import type {
  AddonGroup,
  Menu,
  MenuAuditEntry,
  MenuCategory,
  MenuItem,
  MenuSettings,
  MenuTag,
  TaxGroup,
} from './menu-types';
import { slugify } from '../normalize';

const created = '2026-08-01T09:00:00.000Z';
const photo = (id: string) => `https://images.unsplash.com/photo-${id}?w=600&q=80`;

export function sampleMenus(): Menu[] {
  const menu = (id: number, name: string, type: string, status: string, ids: number[]): Menu => ({
    id,
    name,
    type,
    status,
    category_ids: ids,
    category_count: 0,
    item_count: 0,
    created_at: created,
  });
  return [
    menu(1, 'All-Day Main Menu', 'all', 'active', [1, 2, 3, 4, 5]),
    menu(2, 'Breakfast Special', 'breakfast', 'active', [1, 4]),
    menu(3, 'Express Lunch & Delivery', 'delivery', 'active', [2, 3, 4]),
    menu(4, 'Bar & Nightlife Menu', 'bar', 'inactive', [4, 5]),
  ];
}

export function sampleCategories(): MenuCategory[] {
  const category = (
    id: number,
    name: string,
    slug: string,
    description: string,
    isActive: boolean,
    menuIds: number[],
  ): MenuCategory => ({
    id,
    name,
    slug,
    description,
    sort_order: id,
    display_order: id,
    is_active: isActive,
    menu_ids: menuIds,
    item_count: 0,
    is_orphaned: menuIds.length === 0,
  });
  return [
    category(
      1,
      'Starters & Appetizers',
      'starters-appetizers',
      'Small plates to open the meal.',
      true,
      [1, 2],
    ),
    category(2, 'Gourmet Mains', 'gourmet-mains', 'Hearty signature main courses.', true, [1, 3]),
    category(
      3,
      'Artisanal Pizzas & Pasta',
      'artisanal-pizzas-pasta',
      'Stone-baked sourdough pizzas and fresh pasta.',
      true,
      [1, 3],
    ),
    category(
      4,
      'Beverages & Cocktails',
      'beverages-cocktails',
      'Coffee, coolers and mocktails.',
      true,
      [1, 2, 3, 4],
    ),
    category(5, 'Decadent Desserts', 'decadent-desserts', 'Sweet endings.', true, [1, 4]),
    category(
      6,
      'Seasonal Specials (Unassigned)',
      'seasonal-specials',
      'Limited dishes waiting for a menu.',
      false,
      [],
    ),
  ];
}

export function sampleTaxGroups(): TaxGroup[] {
  return [
    {
      id: 1,
      name: 'GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)',
      is_inclusive: false,
      rates: [
        { name: 'CGST', rate: 2.5 },
        { name: 'SGST', rate: 2.5 },
      ],
    },
    {
      id: 2,
      name: 'GST 18% (Alcohol & Bar - CGST 9% + SGST 9%)',
      is_inclusive: true,
      rates: [
        { name: 'CGST', rate: 9 },
        { name: 'SGST', rate: 9 },
      ],
    },
    { id: 3, name: 'Exempted / Zero Tax', is_inclusive: false, rates: [{ name: 'Zero', rate: 0 }] },
  ];
}

export function sampleTags(): MenuTag[] {
  return [
    { id: 1, name: 'Bestseller', badge_color: '#ef4444', item_count: 6 },
    { id: 2, name: 'Spicy', badge_color: '#f97316', item_count: 4 },
    { id: 3, name: 'Chef Special', badge_color: '#8b5cf6', item_count: 3 },
    { id: 4, name: 'New', badge_color: '#10b981', item_count: 2 },
    { id: 5, name: 'Gluten-Free', badge_color: '#06b6d4', item_count: 3 },
  ];
}

export function sampleAddonGroups(): AddonGroup[] {
  return [
    {
      id: 1,
      name: 'Extra Cheese & Dips',
      min_selection: 0,
      max_selection: 3,
      options: [
        { id: 101, name: 'Extra Mozzarella', price: 60 },
        { id: 102, name: 'Truffle Mayo Dip', price: 40 },
        { id: 103, name: 'Spicy Peri-Peri Dip', price: 35 },
      ],
      item_ids: [1, 2, 3],
    },
    {
      id: 2,
      name: 'Crust & Portion Upgrade',
      min_selection: 1,
      max_selection: 1,
      options: [
        { id: 201, name: 'Regular Crust', price: 0 },
        { id: 202, name: 'Cheese Burst Crust', price: 90 },
        { id: 203, name: 'Whole Wheat Thin Crust', price: 45 },
      ],
      item_ids: [3],
    },
  ];
}

export function sampleItems(): MenuItem[] {
  const categories = sampleCategories();
  const tags = sampleTags();
  const addons = sampleAddonGroups();
  const gst5 = sampleTaxGroups()[0];
  const tagNamed = (...names: string[]) => tags.filter((t) => names.includes(t.name));
  const item = (
    fields: Pick<
      MenuItem,
      | 'id'
      | 'name'
      | 'category_id'
      | 'price'
      | 'dietary_type'
      | 'preparation_time_min'
      | 'menu_ids'
      | 'description'
      | 'image_url'
      | 'tags'
    > &
      Partial<MenuItem>,
  ): MenuItem => ({
    slug: slugify(fields.name),
    category_name: categories.find((c) => c.id === fields.category_id)?.name ?? '',
    category_ids: [fields.category_id],
    hsn_sac_code: '996331',
    is_available: true,
    addon_groups: addons.filter((g) => g.item_ids.includes(fields.id)),
    taxes: [gst5],
    created_at: created,
    ...fields,
  });
  return [
    item({
      id: 1,
      name: 'Truffle Mushroom Arancini',
      category_id: 1,
      price: 349,
      dietary_type: 'veg',
      preparation_time_min: 15,
      menu_ids: [1, 2],
      description: 'Crisp risotto balls with wild mushrooms and truffle oil.',
      image_url: photo('1541529086526-db283c563270'),
      variants: [
        { id: 11, name: '4 Pieces', price: 349, sku: 'ARAN-4P', is_default: 1 },
        { id: 12, name: '6 Pieces', price: 489, sku: 'ARAN-6P', is_default: 0 },
      ],
      prices: [
        { id: 1, location_id: 1, variant_id: 11, price: 349, channel: 'dine_in' },
        { id: 2, location_id: 1, variant_id: 11, price: 389, channel: 'delivery' },
      ],
      tags: tagNamed('Bestseller', 'Chef Special'),
    }),
    item({
      id: 2,
      name: 'Smoked Butter Chicken Bowl',
      category_id: 2,
      price: 450,
      dietary_type: 'non_veg',
      preparation_time_min: 20,
      menu_ids: [1, 3],
      description: 'Charcoal-smoked chicken in makhani gravy over saffron rice.',
      image_url: photo('1603894584373-5ac82b2ae398'),
      variants: [
        { id: 21, name: 'Half Bowl', price: 320, sku: 'BC-HALF', is_default: 0 },
        { id: 22, name: 'Full Meal Bowl', price: 450, sku: 'BC-FULL', is_default: 1 },
      ],
      prices: [{ id: 3, location_id: 1, variant_id: 22, price: 450, channel: 'dine_in' }],
      tags: tagNamed('Bestseller', 'Spicy'),
    }),
    item({
      id: 3,
      name: 'Quattro Formaggi Sourdough Pizza',
      category_id: 3,
      price: 599,
      dietary_type: 'veg',
      preparation_time_min: 18,
      menu_ids: [1, 3],
      description: 'Four cheeses on a slow-fermented sourdough base.',
      image_url: photo('1513104890138-7c749659a591'),
      variants: [
        { id: 31, name: '10 Inch Medium', price: 599, sku: 'PZ-10', is_default: 1 },
        { id: 32, name: '12 Inch Large', price: 749, sku: 'PZ-12', is_default: 0 },
      ],
      prices: [{ id: 4, location_id: 1, variant_id: 31, price: 599, channel: 'dine_in' }],
      tags: tagNamed('Bestseller', 'New'),
    }),
    item({
      id: 4,
      name: 'Cold Brew Nitro Espresso',
      category_id: 4,
      price: 180,
      dietary_type: 'vegan',
      preparation_time_min: 5,
      menu_ids: [1, 2, 3, 4],
      description: 'Eighteen-hour cold brew charged with nitrogen.',
      image_url: photo('1461023058943-07fcbe16d735'),
      variants: [
        { id: 41, name: 'Regular 300ml', price: 180, is_default: 1 },
        { id: 42, name: 'Large 500ml', price: 240, is_default: 0 },
      ],
      tags: tagNamed('Bestseller'),
    }),
    item({
      id: 5,
      name: 'Fresh Passionfruit & Mint Mojito',
      category_id: 4,
      price: 210,
      dietary_type: 'vegan',
      preparation_time_min: 7,
      menu_ids: [1, 2, 3, 4],
      description: 'Passionfruit, lime and garden mint over crushed ice.',
      image_url: photo('1551538827-9c037cb4f32a'),
      tags: tagNamed('New'),
    }),
    item({
      id: 6,
      name: 'Belgian Molten Chocolate Lava Cake',
      category_id: 5,
      price: 280,
      dietary_type: 'veg',
      preparation_time_min: 12,
      menu_ids: [1, 4],
      description: 'Dark Belgian chocolate cake with a molten centre.',
      image_url: photo('1624353365286-3f8d62daad51'),
      tags: tagNamed('Bestseller', 'Chef Special'),
    }),
    item({
      id: 7,
      name: 'Classic Italian Tiramisu',
      category_id: 5,
      price: 310,
      dietary_type: 'egg',
      preparation_time_min: 10,
      menu_ids: [1, 4],
      description: 'Espresso-soaked savoiardi layered with mascarpone.',
      image_url: photo('1571877227200-a0d98ea607e9'),
      tags: tagNamed('Chef Special'),
    }),
  ];
}

export function sampleAuditLogs(): MenuAuditEntry[] {
  return [
    {
      id: 1785747600000,
      timestamp: '2026-08-03T09:00:00.000Z',
      user_name: 'Meera Kapoor (Outlet Manager)',
      entity_type: 'price',
      entity_name: 'Truffle Mushroom Arancini',
      action: 'update',
      change_summary: 'Updated Airport Delivery Price from ₹479.00 to ₹499.00',
      old_values: { price: 479 },
      new_values: { price: 499 },
    },
    {
      id: 1785661200000,
      timestamp: '2026-08-02T09:00:00.000Z',
      user_name: 'Vikram Rao (Head Chef)',
      entity_type: 'item',
      entity_name: 'Draft Unpriced Dish',
      action: 'create',
      change_summary: 'Created draft item in Starters category',
      old_values: {},
      new_values: { name: 'Draft Unpriced Dish', category_id: 1, price: 0 },
    },
  ];
}

export function defaultMenuSettings(): MenuSettings {
  return {
    default_hsn_sac_code: '996331',
    default_prep_time_min: 15,
    default_tax_group_id: 1,
    auto_generate_slugs: true,
    overnight_schedules: false,
    decimal_precision: 2,
    allow_zero_prices: false,
    default_channel: 'dine_in',
    price_fallback_order: ['location_channel', 'location_all', 'all_channel', 'default_variant'],
  };
}

/** The outlets the pricing matrix offers prices for. */
export function sampleLocations(): { id: number; name: string }[] {
  return [
    { id: 1, name: 'Downtown Flagship' },
    { id: 2, name: 'Airport Terminal 3' },
    { id: 3, name: 'Express Cloud Kitchen' },
  ];
}

/** The sales channels the pricing matrix offers prices for. */
export function sampleChannels(): string[] {
  return ['dine_in', 'takeaway', 'delivery', 'website'];
}
