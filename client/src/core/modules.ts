import type { LucideIcon } from 'lucide-react';
import {
  ArrowLeftRight,
  Award,
  BookOpen,
  Building,
  ChartLine,
  ChefHat,
  ClipboardList,
  Clock,
  Code,
  CreditCard,
  DollarSign,
  FileCheck,
  FileSpreadsheet,
  Gift,
  Grid3x3,
  Heart,
  Layers,
  LayoutDashboard,
  ListOrdered,
  MapPin,
  Package,
  Printer,
  Receipt,
  Scale,
  Settings,
  ShieldCheck,
  ShoppingCart,
  Sparkles,
  Tag,
  TrendingUp,
  TriangleAlert,
  Truck,
  UserCheck,
  Users,
  UtensilsCrossed,
  Webhook,
  Zap,
} from 'lucide-react';

export interface ModulePage {
  id: string;
  label: string;
  icon: LucideIcon;
}

export interface AppModule {
  id: string;
  name: string;
  tagline: string;
  themeColor: string;
  hslColor: string;
  themeGradient: string;
  badgeBg: string;
  icon: LucideIcon;
  items: ModulePage[];
}

export interface NavGroup {
  id: string;
  label: string;
  moduleIds: string[];
}

function hexToRgba(hex: string, alpha: number): string {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

function mod(
  id: string,
  name: string,
  tagline: string,
  themeColor: string,
  hslColor: string,
  darker: string,
  icon: LucideIcon,
  items: [string, string, LucideIcon][],
): AppModule {
  return {
    id,
    name,
    tagline,
    themeColor,
    hslColor,
    themeGradient: `linear-gradient(135deg, ${themeColor} 0%, ${darker} 100%)`,
    badgeBg: hexToRgba(themeColor, 0.15),
    icon,
    items: items.map(([pageId, label, pageIcon]) => ({ id: pageId, label, icon: pageIcon })),
  };
}

export const MODULES: AppModule[] = [
  mod(
    'operations_pos',
    'Operations & POS',
    'Omnichannel Billing, Orders & Floor Map',
    '#3b82f6',
    '217 91% 60%',
    '#1d4ed8',
    ShoppingCart,
    [
      ['dashboard', 'Dashboard', LayoutDashboard],
      ['orders_list', 'Orders Log', Receipt],
      ['pos_terminal', 'POS Terminal', ShoppingCart],
      ['floor_map', 'Tables & Floor', Grid3x3],
    ],
  ),
  mod(
    'menu_management',
    'Menu Management',
    'Omnichannel Menus, Pricing & Item 360',
    '#8b5cf6',
    '262 83% 58%',
    '#6d28d9',
    UtensilsCrossed,
    [
      ['menu_dashboard', 'Dashboard', LayoutDashboard],
      ['menu_builder', 'Menu Builder', Layers],
      ['menu_items', 'Item Master', ListOrdered],
      ['menu_categories', 'Categories', Tag],
      ['menu_pricing', 'Pricing Matrix', TrendingUp],
      ['menu_preview', 'Live Preview', Sparkles],
      ['menu_addons', 'Add-on Groups', Package],
      ['menu_tags', 'Tags & Badges', Tag],
      ['menu_bulk', 'Bulk Operations', FileSpreadsheet],
      ['menu_audit', 'Audit Logs', ShieldCheck],
      ['menu_settings', 'Menu Settings', Settings],
    ],
  ),
  mod(
    'recipe_management',
    'Recipe Management',
    'BOM Costing, Yield & Portion Formulator',
    '#0284c7',
    '199 89% 48%',
    '#0369a1',
    BookOpen,
    [
      ['recipe_dashboard', 'Dashboard', LayoutDashboard],
      ['recipe_formulator', 'BOM Formulator', BookOpen],
      ['recipe_yield', 'Yield & Scaling', Scale],
      ['recipe_costing', 'Food Cost Analysis', DollarSign],
    ],
  ),
  mod(
    'kitchen_kds',
    'Kitchen Display System',
    'Live KOT Ticket Wall & Prep Times',
    '#f59e0b',
    '38 92% 50%',
    '#d97706',
    ChefHat,
    [
      ['kds_live', 'Live KOT Wall', ChefHat],
      ['prep_performance', 'Prep Analytics', TrendingUp],
    ],
  ),
  mod(
    'inventory_supply',
    'Inventory & Stock',
    'Stores, Purchase Orders, Transfers & Audit',
    '#10b981',
    '158 64% 52%',
    '#047857',
    Package,
    [
      ['inventory_stock', 'Stock Levels & Alerts', Package],
      ['inventory_items', 'Raw Ingredients', ListOrdered],
      ['inventory_movements', 'Stock Movements', ArrowLeftRight],
      ['inventory_transfers', 'Store Transfers', Truck],
      ['inventory_po', 'Purchase Orders', ClipboardList],
      ['inventory_wastage', 'Wastage & Expiry', TriangleAlert],
      ['inventory_variance', 'Theoretical vs Actual', Scale],
    ],
  ),
  mod(
    'delivery_dispatch',
    'Delivery & Fleet Dispatch',
    'Driver Fleet, Zones & Real-Time Tracking',
    '#2563eb',
    '221 83% 53%',
    '#1d4ed8',
    Truck,
    [
      ['delivery_dispatch', 'Live Dispatch', Truck],
      ['delivery_drivers', 'Driver Roster', UserCheck],
      ['delivery_zones', 'Zone Rates', MapPin],
      ['delivery_history', 'Delivery Log', Clock],
    ],
  ),
  mod(
    'crm_loyalty',
    'CRM, Marketing & Loyalty',
    'Customer 360, Tiers & Campaigns',
    '#ec4899',
    '330 81% 60%',
    '#be185d',
    Heart,
    [
      ['customer_directory', 'Customer 360', Users],
      ['loyalty_tiers', 'Loyalty Tiers', Award],
      ['gift_cards', 'Gift Cards', Gift],
      ['coupons', 'Coupons & Promos', Tag],
    ],
  ),
  mod(
    'finance_ai',
    'Finance, Analytics & AI',
    'GST Filing, Gemini AI & P&L Log',
    '#06b6d4',
    '189 94% 43%',
    '#0e7490',
    ChartLine,
    [
      ['gstr1_report', 'GST Reports', FileSpreadsheet],
      ['shifts', 'Cash Shift Registers', CreditCard],
      ['ai_insights', 'Gemini AI Insights', Sparkles],
      ['expense_logs', 'Expenses & P&L', ChartLine],
    ],
  ),
  mod(
    'integrations_hub',
    'Integrations & Webhooks',
    'Razorpay, Zomato, Swiggy & Webhooks',
    '#a855f7',
    '271 91% 65%',
    '#7e22ce',
    Zap,
    [
      ['integrations_hub', 'API Credentials', Zap],
      ['webhooks_manager', 'Webhooks Engine', Webhook],
      ['webhook_logs', 'Delivery Logs', Code],
    ],
  ),
  mod(
    'admin_mgmt',
    'Admin & Compliance',
    'Staff PINs, Outlets, Printers & Licenses',
    '#6366f1',
    '239 84% 67%',
    '#4338ca',
    ShieldCheck,
    [
      ['user_management', 'Staff & PIN Roles', UserCheck],
      ['location_settings', 'Store Outlets & GSTIN', Building],
      ['receipt_printer', 'Receipt & Printer Setup', Printer],
      ['operating_hours', 'Operating Hours', Clock],
      ['documents', 'FSSAI & License Docs', FileCheck],
      ['system_audit', 'Manager Audit Logs', ShieldCheck],
    ],
  ),
];

export const NAV_GROUPS: NavGroup[] = [
  {
    id: 'core_ops',
    label: 'CORE OPERATIONS & DISPATCH',
    moduleIds: ['operations_pos', 'kitchen_kds', 'delivery_dispatch'],
  },
  {
    id: 'menus_recipes',
    label: 'MENUS & RECIPE COSTING',
    moduleIds: ['menu_management', 'recipe_management'],
  },
  { id: 'supply_chain', label: 'SUPPLY CHAIN & STOCKS', moduleIds: ['inventory_supply'] },
  { id: 'crm_marketing', label: 'CRM, LOYALTY & PROMOS', moduleIds: ['crm_loyalty'] },
  {
    id: 'finance_integrations',
    label: 'FINANCE, TAX & INTEGRATIONS',
    moduleIds: ['finance_ai', 'integrations_hub'],
  },
  { id: 'admin_enterprise', label: 'ADMIN & COMPLIANCE', moduleIds: ['admin_mgmt'] },
];

export function findModule(id: string): AppModule | undefined {
  return MODULES.find((m) => m.id === id);
}

/** The module that lists a page id first (page ids are unique except two that equal module ids). */
export function findModuleOfPage(pageId: string): AppModule | undefined {
  return MODULES.find((m) => m.items.some((p) => p.id === pageId));
}

/**
 * The module with only the pages `canOpen` admits; undefined when none is left. The module
 * itself comes back when every page is admitted.
 */
export function openableModule(
  m: AppModule,
  canOpen: (pageId: string) => boolean,
): AppModule | undefined {
  const items = m.items.filter((p) => canOpen(p.id));
  if (items.length === 0) return undefined;
  return items.length === m.items.length ? m : { ...m, items };
}

/**
 * Groups with the modules that match a search text; all groups when the text is blank. Pages
 * the acting role may not open are left out, and so is a module left with none.
 */
export function filterNavGroups(
  search: string,
  canOpen: (pageId: string) => boolean = () => true,
): { group: NavGroup; modules: AppModule[] }[] {
  const text = search.trim().toLowerCase();
  return NAV_GROUPS.map((group) => ({
    group,
    modules: group.moduleIds
      .map((id) => openableModule(findModule(id)!, canOpen))
      .filter((m): m is AppModule => m !== undefined)
      .filter(
        (m) =>
          !text ||
          m.name.toLowerCase().includes(text) ||
          m.tagline.toLowerCase().includes(text) ||
          m.items.some((p) => p.label.toLowerCase().includes(text)),
      ),
  })).filter((entry) => entry.modules.length > 0);
}

/** Sets the module's colours on the root's inline style, overriding both themes' tokens. */
export function applyModuleColors(
  m: AppModule,
  root: HTMLElement = document.documentElement,
): void {
  root.style.setProperty('--module-primary', m.themeColor);
  root.style.setProperty('--module-primary-hover', m.themeColor);
  root.style.setProperty('--primary', m.hslColor);
  root.style.setProperty('--ring', m.hslColor);
  root.style.setProperty('--module-bg-subtle', m.badgeBg || `${m.themeColor}20`);
}
