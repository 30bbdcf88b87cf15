import { useCallback, useEffect, useRef, useState } from 'react';
import type { TerminalDish } from './dish';

export interface TerminalCategory {
  id: number;
  name: string;
}

/** The services the terminal reads the catalogue from; tests hand in a fake. */
export interface TerminalCatalogue {
  getCategories(menuId?: number, force?: boolean): Promise<TerminalCategory[]>;
  getMenuItems(
    categoryId?: number,
    search?: string,
    dietary?: string,
    menuId?: number,
    force?: boolean,
  ): Promise<TerminalDish[]>;
}

async function fetchCatalogue(catalogue: TerminalCatalogue, menuId: number, force: boolean) {
  const cats = await catalogue.getCategories(menuId, force);
  const dishes = await catalogue.getMenuItems(0, '', 'all', menuId, force);
  return { cats, dishes };
}

/**
 * The categories and dishes of the chosen menu, loaded when the menu changes. `load(force)`
 * loads again; the caller raises the loading flag with `startLoading` first when the grid
 * should show placeholders meanwhile. A load superseded by a newer one (another menu chosen
 * meanwhile) is dropped.
 */
export function useTerminalCatalogue(catalogue: TerminalCatalogue, menuId: number) {
  const [categories, setCategories] = useState<TerminalCategory[]>([]);
  const [items, setItems] = useState<TerminalDish[]>([]);
  const [loading, setLoading] = useState(true);

  const generation = useRef(0);
  const load = useCallback(
    (force: boolean) => {
      const mine = ++generation.current;
      return fetchCatalogue(catalogue, menuId, force)
        .then(
          ({ cats, dishes }) => {
            if (mine !== generation.current) return;
            setCategories(cats);
            setItems(dishes);
          },
          (err: unknown) => console.warn('Failed to load POS menu data:', err),
        )
        .finally(() => {
          if (mine === generation.current) setLoading(false);
        });
    },
    [catalogue, menuId],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  const startLoading = useCallback(() => setLoading(true), []);
  return { categories, items, loading, startLoading, load };
}
