import { Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { unitsLike, type InventoryItem } from '@/data/inventory/inventory-service';
import { Button, Input, Label, NativeSelect } from '@/ui';

/** One line of a form that lists ingredients: the item, a quantity and, where asked, a unit. */
export interface LineDraft {
  key: number;
  itemId: number;
  quantity: string;
  unit: string;
  /** Rupees per unit, where the form asks for a price. */
  price: string;
}

let nextKey = 1;

export function newLine(item: InventoryItem | undefined, quantity = '1'): LineDraft {
  return {
    key: nextKey++,
    itemId: item?.id ?? 0,
    quantity,
    unit: item?.unit ?? 'kg',
    price: item ? String(item.cost_per_unit) : '0',
  };
}

/**
 * The line rows of a form, with "+ Add Ingredient". Choosing another ingredient takes its unit
 * and cost and keeps the quantity; the unit list holds only units the ingredient converts to.
 */
export function ItemLines({
  idPrefix,
  lines,
  items,
  onChange,
  withUnit = true,
  withPrice = false,
  extra,
}: {
  idPrefix: string;
  lines: LineDraft[];
  items: InventoryItem[];
  onChange(lines: LineDraft[]): void;
  withUnit?: boolean;
  withPrice?: boolean;
  /** More to show at the end of a row (a line's cost, say). */
  extra?: (line: LineDraft, item: InventoryItem | undefined) => ReactNode;
}) {
  const set = (key: number, change: Partial<LineDraft>) =>
    onChange(lines.map((l) => (l.key === key ? { ...l, ...change } : l)));
  return (
    <div className="grid gap-2">
      {lines.map((line, index) => {
        const item = items.find((i) => i.id === line.itemId);
        const n = index + 1;
        return (
          <div key={line.key} className="flex flex-wrap items-end gap-2" data-testid="item-line">
            <div className="grid min-w-48 flex-1 gap-1">
              <Label htmlFor={`${idPrefix}-item-${n}`}>Ingredient {n}</Label>
              <NativeSelect
                id={`${idPrefix}-item-${n}`}
                value={line.itemId || ''}
                onChange={(e) => {
                  const chosen = items.find((i) => i.id === Number(e.target.value));
                  set(line.key, {
                    itemId: chosen?.id ?? 0,
                    unit: chosen?.unit ?? line.unit,
                    price: chosen ? String(chosen.cost_per_unit) : line.price,
                  });
                }}
              >
                <option value="" disabled>
                  Choose an ingredient
                </option>
                {items.map((i) => (
                  <option key={i.id} value={i.id}>
                    {i.name} (₹{i.cost_per_unit}/{i.unit})
                  </option>
                ))}
              </NativeSelect>
            </div>
            <div className="grid w-24 gap-1">
              <Label htmlFor={`${idPrefix}-qty-${n}`}>Quantity</Label>
              <Input
                id={`${idPrefix}-qty-${n}`}
                type="number"
                step="0.001"
                value={line.quantity}
                onChange={(e) => set(line.key, { quantity: e.target.value })}
              />
            </div>
            {withUnit && (
              <div className="grid w-24 gap-1">
                <Label htmlFor={`${idPrefix}-unit-${n}`}>Unit</Label>
                <NativeSelect
                  id={`${idPrefix}-unit-${n}`}
                  value={line.unit}
                  onChange={(e) => set(line.key, { unit: e.target.value })}
                >
                  {(item ? unitsLike(item.unit) : []).map((u) => (
                    <option key={u.id} value={u.abbreviation}>
                      {u.abbreviation}
                    </option>
                  ))}
                </NativeSelect>
              </div>
            )}
            {withPrice && (
              <div className="grid w-28 gap-1">
                <Label htmlFor={`${idPrefix}-price-${n}`}>Unit Price (₹)</Label>
                <Input
                  id={`${idPrefix}-price-${n}`}
                  type="number"
                  step="0.01"
                  value={line.price}
                  onChange={(e) => set(line.key, { price: e.target.value })}
                />
              </div>
            )}
            {extra?.(line, item)}
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Remove line ${n}`}
              onClick={() => onChange(lines.filter((l) => l.key !== line.key))}
            >
              <Trash2 />
            </Button>
          </div>
        );
      })}
      <div>
        <Button
          variant="outline"
          size="sm"
          onClick={() => {
            if (items.length > 0) onChange([...lines, newLine(items[0], '0.1')]);
          }}
        >
          + Add Ingredient
        </Button>
      </div>
    </div>
  );
}
