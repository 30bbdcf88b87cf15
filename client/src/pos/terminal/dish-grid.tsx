import { memo, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import type { TerminalDish } from './dish';
import { ItemTile, kTileHeightPx } from './item-tile';

// A tile is never narrower than this; the grid shows as many columns as fit, two to four.
const kMinTileWidth = 150;
const kMinColumns = 2;
const kMaxColumns = 4;
const kGapPx = 12;
// Every tile has the same height (its description keeps room for two lines), so rows sit at
// fixed offsets and a new filter result never has to measure them.
const kRowPx = kTileHeightPx + kGapPx;

/** Columns of tiles that fit a grid of the given width (two while the width is unknown). */
export function gridColumns(width: number): number {
  const fit = Math.floor((width + kGapPx) / (kMinTileWidth + kGapPx));
  return Math.min(kMaxColumns, Math.max(kMinColumns, fit));
}

/** The element's inner width, kept current as it resizes (0 before the first layout). */
function useInnerWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const read = () => setWidth(element.clientWidth);
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(read);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

/**
 * The terminal's dishes as a scrolling grid that renders only the rows in view (plus a few
 * either side), so a catalogue of thousands costs no more per tap or keystroke than a screenful.
 * Rows stay in document order, so Tab walks the tiles row by row; a focused tile is scrolled
 * into view by the browser and the rows around it are rendered on that scroll.
 */
export const DishGrid = memo(function DishGrid({
  items,
  inCart,
  onChoose,
  query,
}: {
  items: readonly TerminalDish[];
  inCart: ReadonlyMap<number, number>;
  onChoose(item: TerminalDish): void;
  /** The search text the grid was filtered with, for observers waiting on a keystroke. */
  query: string;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const columns = gridColumns(useInnerWidth(scroller));
  const rowCount = Math.ceil(items.length / columns);
  // eslint-disable-next-line react-hooks/incompatible-library -- rows are read in this render only
  const virtual = useVirtualizer({
    count: rowCount,
    getScrollElement: () => scroller.current,
    estimateSize: () => kRowPx,
    overscan: 2,
  });
  const rows = virtual.getVirtualItems();
  const first = (rows[0]?.index ?? 0) * columns;
  const end = ((rows.at(-1)?.index ?? -1) + 1) * columns;
  const offset = rows[0]?.start ?? 0;

  return (
    <div
      ref={scroller}
      className="min-h-0 flex-1 overflow-y-auto pb-16 lg:pb-0"
      data-testid="dish-grid"
      data-query={query}
      // Sized by the terminal's column: a new result lays out and paints inside it alone.
      style={{ contain: 'strict' }}
      aria-rowcount={rowCount}
    >
      {/* One grid for the rows in view, pushed down to the first of them: the tiles need no
          positioned wrapper of their own, which keeps each frame's paint and layering small. */}
      <div className="w-full" style={{ height: virtual.getTotalSize(), paddingTop: offset }}>
        <div
          className="grid"
          style={{
            gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
            gridAutoRows: kTileHeightPx,
            gap: kGapPx,
          }}
        >
          {items.slice(first, end).map((item, i) => (
            // Keyed by place, not by dish: a new filter result updates the tiles in view
            // instead of replacing them, which is most of the cost of a keystroke.
            <ItemTile
              key={first + i}
              item={item}
              inCart={inCart.get(item.id) ?? 0}
              onChoose={onChoose}
            />
          ))}
        </div>
      </div>
    </div>
  );
});
