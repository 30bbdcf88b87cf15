import { lazy } from 'react';
import type { PageRegistry } from '../core/page-registry';

/**
 * Screens by page id (or by module id for a module with one screen for all its pages).
 * Every entry is lazy so that each screen loads as its own chunk, e.g.
 *   pos_terminal: lazy(() => import('../pos/terminal/terminal-page')),
 */
export const pages: PageRegistry = {
  dashboard: lazy(() => import('../pos/dashboard/dashboard')),
  orders_list: lazy(() => import('../pos/orders-log/orders-log')),
  pos_terminal: lazy(() => import('../pos/terminal/terminal-page')),
  floor_map: lazy(() => import('../floor_kitchen/floor/floor-page')),
  kitchen_kds: lazy(() => import('../floor_kitchen/kitchen/kitchen-display')),
  inventory_supply: lazy(() => import('../supply/inventory/inventory-page')),
  recipe_management: lazy(() => import('../supply/recipes/recipe-page')),
  menu_management: lazy(() => import('../menu/menu-module-pages')),
  finance_ai: lazy(() => import('../finance_admin/finance/finance-page')),
  admin_mgmt: lazy(() => import('../finance_admin/admin/admin-page')),
};
