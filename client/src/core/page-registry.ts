import type { ComponentType, LazyExoticComponent } from 'react';

/** What the shell hands every screen. */
export interface PageProps {
  moduleId: string;
  pageId: string;
  /** Selects a page; a page of another module first selects that module. */
  setPage: (pageId: string) => void;
}

export type PageComponent =
  LazyExoticComponent<ComponentType<PageProps>> | ComponentType<PageProps>;

/**
 * Screens by page id, or by module id for a module whose one screen serves all its pages.
 * Features plug in here so that the shell never imports them.
 */
export type PageRegistry = Record<string, PageComponent>;

const registry: PageRegistry = {};

export function registerPage(id: string, component: PageComponent): void {
  registry[id] = component;
}

export function registeredPages(): PageRegistry {
  return registry;
}

/** The screen for a page: its own entry first, then its module's entry. */
export function resolvePage(
  pages: PageRegistry,
  moduleId: string,
  pageId: string,
): PageComponent | undefined {
  return pages[pageId] ?? pages[moduleId];
}
