import { memo, useState } from 'react';
import { UtensilsCrossed } from 'lucide-react';
import { DietaryBadge } from './dietary-badge';
import { hasOptions, type TerminalDish } from './dish';

/** A tile's height: picture, name, two lines of description and the price row. */
export const kTileHeightPx = 194;

/** One dish of the grid; memoised so a cart change re-renders only the tiles it touches. */
export const ItemTile = memo(function ItemTile({
  item,
  inCart,
  onChoose,
}: {
  item: TerminalDish;
  inCart: number;
  onChoose(item: TerminalDish): void;
}) {
  // The picture that failed, not a flag: the grid reuses a tile for another dish when the
  // filter changes, and that dish's picture deserves its own try.
  const [failedPicture, setFailedPicture] = useState<string | null>(null);
  const pictureFailed = !!item.image_url && failedPicture === item.image_url;
  const options = hasOptions(item);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={item.name}
      data-testid="dish-tile"
      onClick={() => onChoose(item)}
      style={{ height: kTileHeightPx }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onChoose(item);
        }
      }}
      className={`relative flex cursor-pointer flex-col overflow-hidden rounded-lg border bg-card text-card-foreground hover:shadow-md ${
        inCart > 0 ? 'border-primary ring-2 ring-primary/40' : 'border-border'
      }`}
    >
      <div className="relative flex h-24 items-center justify-center bg-muted">
        {item.image_url && !pictureFailed ? (
          <img
            src={item.image_url}
            alt=""
            loading="lazy"
            className="h-full w-full object-cover"
            onError={() => setFailedPicture(item.image_url ?? null)}
          />
        ) : (
          <UtensilsCrossed className="size-8 text-muted-foreground" aria-hidden />
        )}
        <span className="absolute top-1 left-1 rounded bg-white/90 p-0.5">
          <DietaryBadge type={item.dietary_type} />
        </span>
        <span className="absolute top-1 right-1 rounded bg-black/60 px-1 text-xs text-white">
          {item.preparation_time_min || 15}m
        </span>
        {inCart > 0 && (
          <span className="absolute bottom-1 left-1 rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground">
            {inCart} in cart
          </span>
        )}
      </div>
      <div className="flex flex-1 flex-col gap-1 p-2">
        <div className="truncate text-sm font-semibold">{item.name}</div>
        <div className="line-clamp-2 h-8 text-xs text-muted-foreground">{item.description}</div>
        <div className="mt-auto flex items-center justify-between">
          <span className="text-sm font-bold">
            ₹{item.price}
            {options && (
              <span className="ml-1 text-xs font-normal text-muted-foreground">+opts</span>
            )}
          </span>
          <button
            type="button"
            tabIndex={-1}
            className="rounded-md bg-primary px-2 py-0.5 text-xs font-semibold text-primary-foreground"
            onClick={(e) => {
              e.stopPropagation();
              onChoose(item);
            }}
          >
            {options ? 'Customize' : 'Add'}
          </button>
        </div>
      </div>
    </div>
  );
});
