import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ShoppingCart } from 'lucide-react';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { Dialog, DialogContent, DialogDescription, DialogTitle, TooltipProvider } from '@/ui';
import { menuService } from '@/data/menu/menu-service';
import type { Order } from '@/data/orders/order-service';
import { unitCount } from './cart';
import { CartPanel } from './cart-panel';
import { CustomiseDialog, type Customisation } from './customise-dialog';
import { hasOptions, type TerminalDish } from './dish';
import { DishGrid } from './dish-grid';
import { HeldOrdersDialog } from './held-orders-dialog';
import { TerminalToolbar } from './terminal-toolbar';
import { usePOS } from './pos-context';
import { filterIndex, indexDishes, type DietaryFilter } from './terminal-filter';

interface TerminalCategory {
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

// Memoised so that a keystroke in the search, which re-renders the terminal, skips them; each
// still re-renders on its own props and on the cart state it reads.
const TerminalCartPanel = memo(CartPanel);
const TerminalCustomiseDialog = memo(CustomiseDialog);
const TerminalHeldOrdersDialog = memo(HeldOrdersDialog);

async function fetchCatalogue(catalogue: TerminalCatalogue, menuId: number, force: boolean) {
  const cats = await catalogue.getCategories(menuId, force);
  const dishes = await catalogue.getMenuItems(0, '', 'all', menuId, force);
  return { cats, dishes };
}

export default function PosTerminal({
  onOrderPlaced,
  catalogue = menuService,
}: {
  onOrderPlaced?: (order: Order) => void;
  catalogue?: TerminalCatalogue;
}) {
  const pos = usePOS();
  const { menus, selectedMenuId, setSelectedMenuId, addToCart, heldOrders } = pos;
  const [categories, setCategories] = useState<TerminalCategory[]>([]);
  const [items, setItems] = useState<TerminalDish[]>([]);
  const [categoryId, setCategoryId] = useState(0);
  const [search, setSearch] = useState('');
  const [dietary, setDietary] = useState<DietaryFilter>('all');
  const [loading, setLoading] = useState(true);
  const [customising, setCustomising] = useState<TerminalDish | null>(null);
  const [heldOpen, setHeldOpen] = useState(false);
  const [compactOpen, setCompactOpen] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const throttle = useRefreshThrottle('menu', 300);

  // Loads categories then items of the chosen menu; the caller raises the loading flag. A
  // load superseded by a newer one (another menu chosen meanwhile) is dropped.
  const generation = useRef(0);
  const load = useCallback(
    (force: boolean) => {
      const mine = ++generation.current;
      return fetchCatalogue(catalogue, selectedMenuId, force)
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
    [catalogue, selectedMenuId],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  // "/" anywhere outside a text field jumps to the dish search.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey) return;
      const target = e.target as HTMLElement | null;
      if (target?.closest('input, textarea, select, [contenteditable="true"]')) return;
      e.preventDefault();
      searchRef.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // The grid follows the field in the same render. Deferring the filter to a transition made a
  // keystroke slower, not faster: with only the rows in view rendered, filtering and redrawing
  // cost a few milliseconds, and the second render the deferral adds lands a frame later.
  const index = useMemo(() => indexDishes(items), [items]);
  const filtered = useMemo(() => filterIndex(index, dietary, search), [index, dietary, search]);
  const { counts } = filtered;
  const shown = useMemo(() => filtered.inCategory(categoryId), [filtered, categoryId]);
  const inCart = useMemo(() => {
    const m = new Map<number, number>();
    for (const l of pos.cart) m.set(l.menu_item_id, (m.get(l.menu_item_id) ?? 0) + l.quantity);
    return m;
  }, [pos.cart]);

  const choose = useCallback(
    (item: TerminalDish) => {
      if (hasOptions(item)) setCustomising(item);
      else addToCart(item);
    },
    [addToCart],
  );

  const confirmCustomised = useCallback(
    (item: TerminalDish, c: Customisation) => {
      const note = c.note.trim();
      for (let i = 0; i < c.quantity; i++) {
        addToCart(item, c.variant, c.addons.length > 0 ? c.addons : null, note || null);
      }
      setCustomising(null);
    },
    [addToCart],
  );
  const closeCustomise = useCallback(() => setCustomising(null), []);

  // Enter in the search adds the dish when it is the only one the grid shows. It reads the
  // latest result through a ref, so that the toolbar's props stay the same as the user types.
  const shownRef = useRef(shown);
  useLayoutEffect(() => {
    shownRef.current = shown;
  }, [shown]);
  const addOnlyMatch = useCallback(() => {
    const only = shownRef.current;
    if (only.length !== 1) return false;
    choose(only[0]);
    return true;
  }, [choose]);

  const placed = useCallback(
    (order: Order) => {
      setCompactOpen(false);
      onOrderPlaced?.(order);
    },
    [onOrderPlaced],
  );

  const pickMenu = useCallback(
    (id: number) => {
      if (id !== selectedMenuId) setLoading(true);
      setSelectedMenuId(id);
      setCategoryId(0);
    },
    [selectedMenuId, setSelectedMenuId],
  );
  const openHeld = useCallback(() => setHeldOpen(true), []);
  const { triggerRefresh } = throttle;
  const onRefresh = useCallback(
    () =>
      void triggerRefresh(() => {
        setLoading(true);
        return load(true);
      }),
    [triggerRefresh, load],
  );
  const refresh = useMemo(
    () => ({
      canRefresh: throttle.canRefresh,
      isRefreshing: throttle.isRefreshing,
      countdown: throttle.formattedCountdown,
      onRefresh,
    }),
    [throttle.canRefresh, throttle.isRefreshing, throttle.formattedCountdown, onRefresh],
  );
  const units = unitCount(pos.cart);

  return (
    <TooltipProvider>
      {/* Sized by the page, so contained: what changes inside never lays out the shell. */}
      <div className="flex h-full min-h-0 w-full gap-3" style={{ contain: 'strict' }}>
        <div className="flex min-w-0 flex-1 flex-col gap-2">
          <TerminalToolbar
            menus={menus}
            selectedMenuId={selectedMenuId}
            onPickMenu={pickMenu}
            searchRef={searchRef}
            onSearch={setSearch}
            onEnter={addOnlyMatch}
            dietary={dietary}
            onDietary={setDietary}
            heldCount={heldOrders.length}
            onOpenHeld={openHeld}
            refresh={refresh}
          />

          <div className="flex gap-1.5 overflow-x-auto pb-1" role="tablist" aria-label="Categories">
            <CategoryChip
              label="All"
              count={filtered.items.length}
              active={categoryId === 0}
              onClick={() => setCategoryId(0)}
            />
            {categories.map((cat) => (
              <CategoryChip
                key={cat.id}
                label={cat.name}
                count={counts.get(cat.id) ?? 0}
                active={categoryId === cat.id}
                onClick={() => setCategoryId(cat.id)}
              />
            ))}
          </div>

          {loading ? (
            <div className="min-h-0 flex-1 overflow-y-auto pb-16 lg:pb-0">
              <div
                className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-4"
                aria-busy="true"
              >
                {Array.from({ length: 8 }, (_, i) => (
                  <div
                    key={i}
                    className="h-52 animate-pulse rounded-lg bg-muted"
                    data-testid="tile-placeholder"
                  />
                ))}
              </div>
            </div>
          ) : shown.length === 0 ? (
            <div
              className="min-h-0 flex-1 py-16 text-center text-muted-foreground"
              data-query={search}
            >
              <div className="font-semibold">No dishes match the selected filters</div>
              <div className="text-sm">
                Try selecting &quot;All&quot; dietary filter or clearing the search
              </div>
            </div>
          ) : (
            <DishGrid items={shown} inCart={inCart} onChoose={choose} query={search} />
          )}
        </div>

        <aside
          className="hidden w-full max-w-[390px] min-w-[320px] rounded-lg border border-border lg:flex lg:flex-col"
          // Its own composited layer: a keystroke or a tap on the grid redraws the page around the
          // cart without re-recording the cart's lines and icons into that page's layer.
          style={{ contain: 'strict', willChange: 'transform' }}
        >
          <TerminalCartPanel onOrderPlaced={placed} />
        </aside>

        {units > 0 && (
          <button
            type="button"
            className="fixed right-4 bottom-4 z-40 flex items-center gap-2 rounded-full bg-primary px-4 py-3 text-sm font-bold text-primary-foreground shadow-lg lg:hidden"
            onClick={() => setCompactOpen(true)}
          >
            <ShoppingCart className="size-4" aria-hidden />
            Cart ({units} items • ₹{pos.totalAmount.toFixed(0)})
          </button>
        )}
        <Dialog open={compactOpen} onOpenChange={setCompactOpen}>
          <DialogContent className="flex h-[85vh] max-w-md flex-col gap-0 overflow-hidden p-0">
            <DialogTitle className="sr-only">Current Order</DialogTitle>
            <DialogDescription className="sr-only">Cart of the order being built</DialogDescription>
            <TerminalCartPanel onOrderPlaced={placed} />
          </DialogContent>
        </Dialog>

        <TerminalCustomiseDialog
          item={customising}
          onClose={closeCustomise}
          onConfirm={confirmCustomised}
        />
        <TerminalHeldOrdersDialog
          open={heldOpen}
          onOpenChange={setHeldOpen}
          heldOrders={heldOrders}
          onRecall={pos.recallHeldOrder}
          onDelete={pos.deleteHeldOrder}
        />
      </div>
    </TooltipProvider>
  );
}

function CategoryChip({
  label,
  count,
  active,
  onClick,
}: {
  label: string;
  count: number;
  active: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      className={`flex shrink-0 items-center gap-1 rounded-full border px-3 py-1 text-xs whitespace-nowrap ${
        active ? 'border-primary bg-primary text-primary-foreground' : 'border-border bg-card'
      } ${count === 0 ? 'opacity-50' : ''}`}
      onClick={onClick}
    >
      {label}
      <span className="rounded-full bg-black/10 px-1.5">{count}</span>
    </button>
  );
}
