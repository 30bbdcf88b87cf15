/**
 * What the acting member of staff may do. The server holds the one table of role × action and
 * enforces it on every request; the client reads the same table (and the acting role's list
 * from the login and PIN answers) only to hide or disable what would be refused anyway.
 */

export const ACTIONS = [
  'order.take',
  'order.void_kot',
  'order.cancel_paid',
  'payment.take',
  'payment.refund',
  'discount.override',
  'price.override',
  'menu.view',
  'menu.edit',
  'floor.manage',
  'kitchen.view',
  'kitchen.update',
  'customer.view',
  'customer.edit',
  'inventory.view',
  'inventory.edit',
  'finance.view',
  'finance.edit',
  'shift.operate',
  'shift.close',
  'drawer.open',
  'staff.view',
  'staff.manage',
  'outlet.manage',
  'printer.manage',
  'audit.view',
] as const;

export type Action = (typeof ACTIONS)[number];

/** Server role codes and the labels shown for them. */
export const ROLE_LABELS: Readonly<Record<string, string>> = {
  owner: 'Super Admin',
  manager: 'Store Manager',
  cashier: 'POS Cashier',
  captain: 'Waiter / Captain',
  kitchen: 'Kitchen Staff',
};

/** The member of staff the terminal acts as (from the login or the last PIN sign-in). */
export interface ActingStaff {
  id: number;
  name: string;
  role: string;
  role_label: string;
}

export interface PermissionRole {
  name: string;
  label: string;
  actions: string[];
}

export interface PermissionTable {
  roles: PermissionRole[];
  /** A discount above this share of the subtotal needs `discount.override`. */
  discountThresholdPercent: number;
  /** Minutes without input before the terminal locks. */
  idleLockMinutes: number;
}

export const DEFAULT_DISCOUNT_THRESHOLD_PERCENT = 10;
export const DEFAULT_IDLE_LOCK_MINUTES = 5;

const cashier: Action[] = [
  'order.take',
  'payment.take',
  'menu.view',
  'floor.manage',
  'kitchen.view',
  'customer.view',
  'customer.edit',
  'inventory.view',
  'shift.operate',
  'drawer.open',
  'staff.view',
];

/** The server's table as agreed; the demo (which has no server) acts by it. */
export const BUILT_IN_TABLE: PermissionTable = {
  roles: [
    { name: 'owner', label: ROLE_LABELS.owner, actions: [...ACTIONS] },
    { name: 'manager', label: ROLE_LABELS.manager, actions: [...ACTIONS] },
    { name: 'cashier', label: ROLE_LABELS.cashier, actions: cashier },
    {
      name: 'captain',
      label: ROLE_LABELS.captain,
      actions: [
        'order.take',
        'menu.view',
        'floor.manage',
        'kitchen.view',
        'customer.view',
        'customer.edit',
      ],
    },
    {
      name: 'kitchen',
      label: ROLE_LABELS.kitchen,
      actions: ['kitchen.view', 'kitchen.update', 'menu.view', 'inventory.view'],
    },
  ],
  discountThresholdPercent: DEFAULT_DISCOUNT_THRESHOLD_PERCENT,
  idleLockMinutes: DEFAULT_IDLE_LOCK_MINUTES,
};

/**
 * May the acting role do `action`? `granted` null means the server sent no list (a server
 * without roles, or the demo's owner): nothing is hidden, and the server still decides.
 */
export function can(granted: readonly string[] | null | undefined, action: Action): boolean {
  return granted === null || granted === undefined || granted.includes(action);
}

/**
 * The action a page needs before the sidebar offers it. Pages not listed are open to every
 * role. A module whose pages are all closed to the role is hidden with them.
 */
export const PAGE_ACTIONS: Readonly<Record<string, Action>> = {
  dashboard: 'order.take',
  orders_list: 'order.take',
  pos_terminal: 'order.take',
  floor_map: 'floor.manage',
  menu_dashboard: 'menu.view',
  menu_builder: 'menu.edit',
  menu_items: 'menu.edit',
  menu_categories: 'menu.edit',
  menu_pricing: 'menu.edit',
  menu_preview: 'menu.view',
  menu_addons: 'menu.edit',
  menu_tags: 'menu.edit',
  menu_bulk: 'menu.edit',
  menu_audit: 'menu.edit',
  menu_settings: 'menu.edit',
  recipe_dashboard: 'menu.edit',
  recipe_formulator: 'menu.edit',
  recipe_yield: 'menu.edit',
  recipe_costing: 'menu.edit',
  kds_live: 'kitchen.view',
  prep_performance: 'kitchen.view',
  inventory_stock: 'inventory.view',
  inventory_items: 'inventory.view',
  inventory_movements: 'inventory.view',
  inventory_transfers: 'inventory.edit',
  inventory_po: 'inventory.edit',
  inventory_wastage: 'inventory.edit',
  inventory_variance: 'inventory.view',
  customer_directory: 'customer.view',
  loyalty_tiers: 'customer.view',
  gift_cards: 'customer.view',
  coupons: 'customer.view',
  gstr1_report: 'finance.view',
  shifts: 'shift.operate',
  ai_insights: 'finance.view',
  expense_logs: 'finance.view',
  integrations_hub: 'outlet.manage',
  webhooks_manager: 'outlet.manage',
  webhook_logs: 'outlet.manage',
  user_management: 'staff.manage',
  location_settings: 'outlet.manage',
  receipt_printer: 'printer.manage',
  operating_hours: 'outlet.manage',
  documents: 'outlet.manage',
  system_audit: 'audit.view',
};

export function canOpenPage(granted: readonly string[] | null | undefined, pageId: string) {
  const needed = PAGE_ACTIONS[pageId];
  return needed === undefined || can(granted, needed);
}

/**
 * The discount as a whole share of the subtotal, and whether the acting role needs a
 * manager's approval for it: above the threshold without `discount.override`.
 */
export function needsDiscountApproval(
  granted: readonly string[] | null | undefined,
  discount: number,
  subtotal: number,
  thresholdPercent: number,
): boolean {
  if (can(granted, 'discount.override') || !(discount > 0) || !(subtotal > 0)) return false;
  // In paise, so that exactly 10 % of an odd amount is not "above" 10 % by a rounding error.
  return Math.round(discount * 100) * 100 > thresholdPercent * Math.round(subtotal * 100);
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && !Array.isArray(v);

/** The acting member of a login or PIN answer's `staff`, or undefined when it holds none. */
export function staffOf(raw: unknown): ActingStaff | undefined {
  if (!isRecord(raw) || typeof raw.name !== 'string' || raw.name.trim() === '') return undefined;
  const role = typeof raw.role === 'string' ? raw.role : '';
  return {
    id: Number(raw.id) || 0,
    name: raw.name.trim(),
    role,
    role_label:
      typeof raw.role_label === 'string' && raw.role_label
        ? raw.role_label
        : (ROLE_LABELS[role] ?? role),
  };
}

/** A list of action names, or undefined when the value is not one. */
export function actionsOf(raw: unknown): string[] | undefined {
  return Array.isArray(raw) ? raw.filter((a): a is string => typeof a === 'string') : undefined;
}

/** The table of GET /v2/auth/permissions, the defaults filling what it leaves out. */
export function tableOf(raw: unknown): PermissionTable | undefined {
  if (!isRecord(raw) || !Array.isArray(raw.roles)) return undefined;
  const roles = raw.roles.filter(isRecord).map((r) => ({
    name: String(r.name ?? ''),
    label: String(r.label ?? ROLE_LABELS[String(r.name)] ?? r.name ?? ''),
    actions: actionsOf(r.actions) ?? [],
  }));
  const atLeast = (min: number, v: unknown, fallback: number) =>
    typeof v === 'number' && Number.isFinite(v) && v >= min ? v : fallback;
  return {
    roles,
    discountThresholdPercent: atLeast(
      0,
      raw.discount_threshold_percent,
      DEFAULT_DISCOUNT_THRESHOLD_PERCENT,
    ),
    idleLockMinutes: atLeast(1, raw.idle_lock_minutes, DEFAULT_IDLE_LOCK_MINUTES),
  };
}
