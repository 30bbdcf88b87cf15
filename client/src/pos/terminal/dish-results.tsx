import { DishGrid } from './dish-grid';
import type { TerminalDish } from './dish';

/** Placeholders while the menu loads, the grid of dishes, or a hint when the filters leave none. */
export function DishResults({
  loading,
  shown,
  inCart,
  onChoose,
  query,
}: {
  loading: boolean;
  shown: readonly TerminalDish[];
  inCart: ReadonlyMap<number, number>;
  onChoose(item: TerminalDish): void;
  query: string;
}) {
  if (loading) {
    return (
      <div className="min-h-0 flex-1 overflow-y-auto pb-16 lg:pb-0">
        <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-4" aria-busy="true">
          {Array.from({ length: 8 }, (_, i) => (
            <div
              key={i}
              className="h-52 animate-pulse rounded-lg bg-muted"
              data-testid="tile-placeholder"
            />
          ))}
        </div>
      </div>
    );
  }
  if (shown.length === 0) {
    return (
      <div className="min-h-0 flex-1 py-16 text-center text-muted-foreground" data-query={query}>
        <div className="font-semibold">No dishes match the selected filters</div>
        <div className="text-sm">
          Try selecting &quot;All&quot; dietary filter or clearing the search
        </div>
      </div>
    );
  }
  return <DishGrid items={shown} inCart={inCart} onChoose={onChoose} query={query} />;
}
