import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { MenuPageProps } from './menu-page-props';

type MenuPage = LazyExoticComponent<ComponentType<MenuPageProps>>;

/** The module's pages by page id; each loads as its own chunk. */
export const menuPages: Record<string, MenuPage> = {
  menu_dashboard: lazy(() => import('./dashboard/menu-dashboard')),
  menu_builder: lazy(() => import('./builder/menu-builder-workspace')),
  menu_items: lazy(() => import('./items/item-master')),
  menu_categories: lazy(() => import('./categories/category-management')),
  menu_pricing: lazy(() => import('./pricing/pricing-matrix')),
  menu_preview: lazy(() => import('./preview/menu-preview-simulator')),
  menu_addons: lazy(() => import('./addons/addon-groups-page')),
  menu_tags: lazy(() => import('./tags/tags-page')),
  menu_bulk: lazy(() => import('./bulk/bulk-operations')),
  menu_audit: lazy(() => import('./audit/audit-trail-page')),
  menu_settings: lazy(() => import('./settings/menu-settings-page')),
};
