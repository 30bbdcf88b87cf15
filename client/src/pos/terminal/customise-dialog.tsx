import { useState } from 'react';
import { Button, Dialog, DialogContent, DialogDescription, DialogTitle } from '@/ui';
import { Clock, Minus, Plus } from 'lucide-react';
import type { CartVariant, SelectedAddon } from '../cart/cart';
import { kCookingPresets, presetChosen, togglePreset } from './cooking-notes';
import { DietaryBadge } from './dietary-badge';
import type { TerminalDish } from './dish';

export interface Customisation {
  variant: CartVariant | null;
  addons: SelectedAddon[];
  note: string;
  quantity: number;
}

/** Total of one customised line: (variant or item price + chosen add-ons) × quantity. */
export function customisedTotal(item: TerminalDish, c: Customisation): number {
  const unit =
    (c.variant ? c.variant.price : item.price) + c.addons.reduce((s, a) => s + a.price, 0);
  return unit * c.quantity;
}

export function CustomiseDialog({
  item,
  onClose,
  onConfirm,
}: {
  item: TerminalDish | null;
  onClose(): void;
  onConfirm(item: TerminalDish, c: Customisation): void;
}) {
  return (
    <Dialog open={item !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="max-w-xl">
        {item && (
          <CustomiseBody key={item.id} item={item} onClose={onClose} onConfirm={onConfirm} />
        )}
      </DialogContent>
    </Dialog>
  );
}

function CustomiseBody({
  item,
  onClose,
  onConfirm,
}: {
  item: TerminalDish;
  onClose(): void;
  onConfirm(item: TerminalDish, c: Customisation): void;
}) {
  const variants = item.variants ?? [];
  const [c, setC] = useState<Customisation>({
    variant: variants[0] ?? null,
    addons: [],
    note: '',
    quantity: 1,
  });
  const toggleAddon = (opt: SelectedAddon) =>
    setC((prev) => ({
      ...prev,
      addons: prev.addons.some((a) => a.id === opt.id)
        ? prev.addons.filter((a) => a.id !== opt.id)
        : [...prev.addons, { id: opt.id, name: opt.name, price: opt.price }],
    }));

  return (
    <div className="space-y-4">
      <div>
        <div className="flex items-center gap-2 text-xs">
          <DietaryBadge type={item.dietary_type} />
          <span className="rounded-full bg-muted px-2 py-0.5">
            {item.category_name || 'Special'}
          </span>
          {item.preparation_time_min ? (
            <span className="flex items-center gap-1 text-muted-foreground">
              <Clock className="size-3" aria-hidden />
              {item.preparation_time_min} mins
            </span>
          ) : null}
        </div>
        <DialogTitle className="mt-1 text-lg font-bold">{item.name}</DialogTitle>
        <DialogDescription className="line-clamp-2 text-sm text-muted-foreground">
          {item.description}
        </DialogDescription>
      </div>

      {variants.length > 0 && (
        <fieldset>
          <legend className="mb-1 text-sm font-semibold">Select Portion / Variant</legend>
          <div className="grid grid-cols-2 gap-2" role="radiogroup">
            {variants.map((v) => (
              <Button
                key={v.id}
                variant="option"
                size="block"
                role="radio"
                aria-checked={c.variant?.id === v.id}
                onClick={() => setC((p) => ({ ...p, variant: v }))}
              >
                <span className="flex-1 text-left">{v.name}</span>
                <span>₹{v.price}</span>
              </Button>
            ))}
          </div>
        </fieldset>
      )}

      {(item.addon_groups ?? []).map((group) => (
        <fieldset key={group.id}>
          <legend className="mb-1 flex gap-2 text-sm font-semibold">
            {group.name}
            <span className="text-xs font-normal text-muted-foreground">Optional</span>
          </legend>
          <div className="grid grid-cols-2 gap-2">
            {(group.options ?? []).map((opt) => {
              const on = c.addons.some((a) => a.id === opt.id);
              return (
                <Button
                  key={opt.id}
                  variant="option"
                  size="block"
                  aria-pressed={on}
                  onClick={() => toggleAddon(opt)}
                >
                  <span className="flex-1 text-left">{opt.name}</span>
                  <span>+₹{opt.price}</span>
                </Button>
              );
            })}
          </div>
        </fieldset>
      ))}

      <fieldset>
        <legend className="mb-1 text-sm font-semibold">Cooking Instructions / Modifiers</legend>
        <div className="mb-2 flex flex-wrap gap-1.5">
          {kCookingPresets.map((preset) => {
            const on = presetChosen(c.note, preset);
            return (
              <Button
                key={preset}
                variant="choice"
                size="chip"
                shape="pill"
                aria-pressed={on}
                onClick={() => setC((p) => ({ ...p, note: togglePreset(p.note, preset) }))}
              >
                {preset}
              </Button>
            );
          })}
        </div>
        <input
          className="w-full rounded-md border border-border bg-background px-3 py-2 text-sm"
          placeholder="e.g. Less salt, packing box on side..."
          aria-label="Cooking instructions"
          value={c.note}
          onChange={(e) => setC((p) => ({ ...p, note: e.target.value }))}
        />
      </fieldset>

      <div className="flex items-center gap-2 border-t border-border pt-3">
        <div
          className="flex items-center gap-2 rounded-md border border-border px-2 py-1"
          aria-label="Quantity"
        >
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Decrease quantity"
            onClick={() => setC((p) => ({ ...p, quantity: Math.max(1, p.quantity - 1) }))}
          >
            <Minus />
          </Button>
          <span className="w-6 text-center font-semibold" data-testid="customise-quantity">
            {c.quantity}
          </span>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Increase quantity"
            onClick={() => setC((p) => ({ ...p, quantity: p.quantity + 1 }))}
          >
            <Plus />
          </Button>
        </div>
        <span className="flex-1" />
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button className="font-semibold" onClick={() => onConfirm(item, c)}>
          Add to Order • ₹{customisedTotal(item, c).toFixed(0)}
        </Button>
      </div>
    </div>
  );
}
