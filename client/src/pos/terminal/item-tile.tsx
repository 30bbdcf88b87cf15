import { memo, useState } from 'react';
import { UtensilsCrossed } from 'lucide-react';
import { useDishImageSrc } from '@/data/menu/dish-image';
import { buttonClasses } from '@/ui';
import { DietaryBadge } from './dietary-badge';
import { hasOptions, isSellable, type TerminalDish } from './dish';

/** A tile's height: picture, name, two lines of description and the price row. */
export const kTileHeightPx = 194;

// One element for every tile: React skips an unchanged element, so a tile that shows another
// dish does not rebuild its icon.
const kPlaceholderIcon = (
  <UtensilsCrossed
    className="col-span-3 col-start-1 row-span-3 row-start-1 size-8 place-self-center text-muted-foreground"
    aria-hidden
  />
);

// The tile's action takes the kit's button look without the kit's component: every tile in view
// re-renders on each keystroke in the search, and this keeps that render one element deep.
const kActionClass = buttonClasses('primary', 'mini');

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
  // A picture the server stores is fetched with the session's credentials first.
  const picture = useDishImageSrc(item.image_url);
  const pictureFailed = !!picture && failedPicture === picture;
  const options = hasOptions(item);
  const sellable = isSellable(item);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={item.name}
      aria-disabled={sellable ? undefined : true}
      data-testid="dish-tile"
      onClick={() => onChoose(item)}
      // A fixed size and contained layout: the grid never looks into a tile to place it, and a
      // tile's new text cannot move anything outside it.
      style={{ height: kTileHeightPx, contain: 'size layout style' }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onChoose(item);
        }
      }}
      className={`flex flex-col rounded-lg border bg-card text-card-foreground ${
        sellable ? 'cursor-pointer hover:shadow-md' : 'cursor-not-allowed opacity-50'
      } ${inCart > 0 ? 'border-primary ring-2 ring-primary/40' : 'border-border'}`}
    >
      {/* The marks sit in the corners of a 3 × 3 grid over the picture rather than being
          positioned: a tile without positioned parts or a clip of its own paints as one piece. */}
      <div className="grid h-24 shrink-0 grid-cols-[auto_1fr_auto] grid-rows-[auto_1fr_auto] rounded-t-[calc(var(--radius)-1px)] bg-muted">
        {picture && !pictureFailed ? (
          <img
            src={picture}
            alt=""
            loading="lazy"
            className="col-span-3 col-start-1 row-span-3 row-start-1 h-24 w-full rounded-t-[calc(var(--radius)-1px)] object-cover"
            onError={() => setFailedPicture(picture)}
          />
        ) : (
          kPlaceholderIcon
        )}
        <span className="col-start-1 row-start-1 m-1 self-start justify-self-start rounded bg-white/90 p-0.5 leading-none">
          <DietaryBadge type={item.dietary_type} />
        </span>
        <span className="col-start-3 row-start-1 m-1 self-start rounded bg-black/60 px-1 text-xs text-white">
          {item.preparation_time_min || 15}m
        </span>
        {inCart > 0 && (
          <span className="col-start-1 col-end-3 row-start-3 m-1 justify-self-start rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground">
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
            className={kActionClass}
            disabled={!sellable}
            onClick={(e) => {
              e.stopPropagation();
              onChoose(item);
            }}
          >
            {sellable ? (options ? 'Customize' : 'Add') : 'Unavailable'}
          </button>
        </div>
      </div>
    </div>
  );
});
