import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRefreshThrottle } from '@/core/refresh-throttle';
import { TooltipProvider } from '@/ui';
import { menuService, pricedFor, sellingOutletId } from '@/data/menu/menu-service';
import type { Order } from '@/data/orders/order-service';
import type { PricedCartDish } from '../cart/cart';
import { HeldOrdersDialog } from '../cart/held-orders-dialog';
import { usePOS } from '../pos-context';
import { CartDock } from './cart-dock';
import { CategoryChips } from './category-chips';
import { CustomiseDialog } from './customise-dialog';
import { DishResults } from './dish-results';
import { TerminalToolbar } from './terminal-toolbar';
import { filterIndex, indexDishes, type DietaryFilter } from './terminal-filter';
import { useDishChooser } from './use-dish-chooser';
import { useSearchShortcut } from './use-search-shortcut';
import { useTerminalCatalogue, type TerminalCatalogue } from './use-terminal-catalogue';

export type { TerminalCatalogue } from './use-terminal-catalogue';

// Memoised so that a keystroke in the search, which re-renders the terminal, skips them; each
// still re-renders on its own props and on the cart state it reads.
const TerminalCustomiseDialog = memo(CustomiseDialog);
const TerminalHeldOrdersDialog = memo(HeldOrdersDialog);

/** The terminal: toolbar, category chips and dish grid on the left, the cart beside them. */
export default function PosTerminal({
  onOrderPlaced,
  catalogue = menuService,
}: {
  onOrderPlaced?: (order: Order) => void;
  catalogue?: TerminalCatalogue;
}) {
  const pos = usePOS();
  const { menus, selectedMenuId, setSelectedMenuId, addToCart, heldOrders } = pos;
  const {
    categories,
    items: catalogueItems,
    loading,
    startLoading,
    load,
  } = useTerminalCatalogue(catalogue, selectedMenuId);
  // Shown and sold at the price for this outlet and order type, as the server prices the line.
  const outletId = sellingOutletId();
  const items = useMemo(
    () => pricedFor(catalogueItems, outletId, pos.orderType),
    [catalogueItems, outletId, pos.orderType],
  );
  const repriceNote = useRepriceOnOrderType(items);
  const [categoryId, setCategoryId] = useState(0);
  const [search, setSearch] = useState('');
  const [dietary, setDietary] = useState<DietaryFilter>('all');
  const [heldOpen, setHeldOpen] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);
  useSearchShortcut(searchRef);

  // The grid follows the field in the same render. Deferring the filter to a transition made a
  // keystroke slower, not faster: with only the rows in view rendered, filtering and redrawing
  // cost a few milliseconds, and the second render the deferral adds lands a frame later.
  const index = useMemo(() => indexDishes(items), [items]);
  const filtered = useMemo(() => filterIndex(index, dietary, search), [index, dietary, search]);
  const shown = useMemo(() => filtered.inCategory(categoryId), [filtered, categoryId]);
  const inCart = useMemo(() => {
    const m = new Map<number, number>();
    for (const l of pos.cart) m.set(l.menu_item_id, (m.get(l.menu_item_id) ?? 0) + l.quantity);
    return m;
  }, [pos.cart]);

  const { customising, choose, confirmCustomised, closeCustomise, addOnlyMatch } = useDishChooser(
    addToCart,
    shown,
  );

  const pickMenu = useCallback(
    (id: number) => {
      if (id !== selectedMenuId) startLoading();
      setSelectedMenuId(id);
      setCategoryId(0);
    },
    [selectedMenuId, setSelectedMenuId, startLoading],
  );
  const openHeld = useCallback(() => setHeldOpen(true), []);
  const reload = useCallback(() => {
    startLoading();
    return load(true);
  }, [startLoading, load]);
  const refresh = useToolbarRefresh(reload);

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
          {repriceNote && (
            <p role="status" className="rounded-md bg-module-subtle px-3 py-1 text-xs text-module">
              {repriceNote}
            </p>
          )}
          <CategoryChips
            categories={categories}
            allCount={filtered.items.length}
            counts={filtered.counts}
            categoryId={categoryId}
            onPick={setCategoryId}
          />
          <DishResults
            loading={loading}
            shown={shown}
            inCart={inCart}
            onChoose={choose}
            query={search}
          />
        </div>

        <CartDock onOrderPlaced={onOrderPlaced} />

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

/**
 * The toolbar's refresh button state from the menu's refresh throttle, as one object that keeps
 * its identity while the throttle's state does not change (so a keystroke leaves the toolbar alone).
 */
function useToolbarRefresh(reload: () => Promise<void>) {
  const throttle = useRefreshThrottle('menu', 300);
  const { triggerRefresh } = throttle;
  const onRefresh = useCallback(() => void triggerRefresh(reload), [triggerRefresh, reload]);
  return useMemo(
    () => ({
      canRefresh: throttle.canRefresh,
      isRefreshing: throttle.isRefreshing,
      countdown: throttle.formattedCountdown,
      onRefresh,
    }),
    [throttle.canRefresh, throttle.isRefreshing, throttle.formattedCountdown, onRefresh],
  );
}

const kOrderTypeNames: Record<string, string> = {
  dine_in: 'Dine In',
  takeaway: 'Takeaway',
  delivery: 'Delivery',
};

/**
 * When the cashier changes the order type, the cart's lines take that type's prices for the
 * outlet (add-ons too); the note says how many lines changed, and is "" until one did.
 */
function useRepriceOnOrderType(items: readonly PricedCartDish[]): string {
  const { orderType, repriceCart } = usePOS();
  const [note, setNote] = useState('');
  const pricedFor = useRef(orderType);
  useEffect(() => {
    if (pricedFor.current === orderType) return;
    pricedFor.current = orderType;
    const changed = repriceCart(items);
    const name = kOrderTypeNames[orderType] ?? orderType;
    setNote(
      changed > 0
        ? `Prices updated for ${name}: ${changed} ${changed === 1 ? 'line' : 'lines'}`
        : '',
    );
  }, [orderType, items, repriceCart]);
  return note;
}
