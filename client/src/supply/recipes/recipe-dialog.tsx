import { useState } from 'react';
import { formatRupees } from '@/core/money';
import type { InventoryItem, InventoryService, Recipe } from '@/data/inventory/inventory-service';
import type { MenuItem } from '@/data/menu/menu-service';
import { FormDialog, Label, LabeledInput, LabeledSelect } from '@/ui';
import { ItemLines, newLine, type LineDraft } from '../item-lines';
import { numberField } from '../inventory/inventory-model';
import { useWrite } from '../inventory/use-write';
import { lineCost } from './recipe-model';

/** The dialog's starting lines: the demo's two, else the first ingredient. */
function startingLines(items: InventoryItem[], recipe?: Recipe): LineDraft[] {
  if (recipe) {
    return recipe.ingredients.map((l) => ({
      ...newLine(items.find((i) => i.id === l.inventory_item_id)),
      itemId: l.inventory_item_id,
      quantity: String(l.quantity_required),
      unit: l.unit,
    }));
  }
  const named = (word: string) => items.find((i) => i.name.toLowerCase().includes(word));
  const cheese = named('mozzarella');
  const oil = named('truffle oil');
  if (cheese && oil) return [newLine(cheese, '0.1'), newLine(oil, '0.01')];
  return items[0] ? [newLine(items[0], '0.1')] : [];
}

const variantsOf = (dish: MenuItem | undefined) =>
  dish?.variants && dish.variants.length > 0
    ? dish.variants
    : dish
      ? [{ id: 0, name: 'Regular', price: dish.price, is_default: 1 }]
      : [];

/**
 * "Create Recipe BOM Formulation": a dish and variant of the menu, the portions one batch
 * makes, and its raw materials in any unit of each ingredient's dimension; editing a recipe
 * opens the same form filled in. The costs shown are a preview: the server costs the recipe.
 */
export function RecipeDialog({
  open,
  onOpenChange,
  editing,
  dishes,
  items,
  service,
  onSaved,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  editing: Recipe | null;
  dishes: MenuItem[];
  items: InventoryItem[];
  service: InventoryService;
  onSaved(): void;
}) {
  return open ? (
    <RecipeForm
      key={editing?.id ?? 'new'}
      onOpenChange={onOpenChange}
      editing={editing}
      dishes={dishes}
      items={items}
      service={service}
      onSaved={onSaved}
    />
  ) : null;
}

function RecipeForm({
  onOpenChange,
  editing,
  dishes,
  items,
  service,
  onSaved,
}: {
  onOpenChange(open: boolean): void;
  editing: Recipe | null;
  dishes: MenuItem[];
  items: InventoryItem[];
  service: InventoryService;
  onSaved(): void;
}) {
  const initialDish =
    dishes.find((d) => d.id === editing?.menu_item_id) ??
    dishes.find((d) => d.name === 'Truffle Mushroom Arancini') ??
    dishes[0];
  const [dishId, setDishId] = useState(initialDish?.id ?? 0);
  const dish = dishes.find((d) => d.id === dishId);
  const variants = variantsOf(dish);
  const initialVariant =
    variants.find((v) => v.id === editing?.variant_id) ??
    variants.find((v) => v.name === '4 Pieces') ??
    variants.find((v) => v.is_default) ??
    variants[0];
  const [variantId, setVariantId] = useState(initialVariant?.id ?? 0);
  const variant = variants.find((v) => v.id === variantId) ?? variants[0];
  const [yieldText, setYieldText] = useState(String(editing?.yield_quantity ?? 1));
  const [lines, setLines] = useState<LineDraft[]>(() => startingLines(items, editing ?? undefined));
  const write = useWrite(() => {
    onOpenChange(false);
    onSaved();
  });

  const itemOf = (l: LineDraft) => items.find((i) => i.id === l.itemId);
  const batch = lines.reduce((s, l) => s + lineCost(itemOf(l), numberField(l.quantity), l.unit), 0);
  const yieldQuantity = numberField(yieldText, 1) || 1;
  const portion = batch / yieldQuantity;
  const price = variant?.price || 0;

  const save = () =>
    write.run(() => {
      const fields = {
        menu_item_id: dish?.id ?? 0,
        menu_item_name: dish?.name,
        variant_id: variant?.id || null,
        variant_name: variant?.name,
        name: `${dish?.name ?? 'Dish'} (${variant?.name ?? 'Regular'}) Formulation`,
        yield_quantity: yieldQuantity,
        selling_price: price,
        ingredients: lines.map((l) => ({
          inventory_item_id: l.itemId,
          ingredient_name: itemOf(l)?.name,
          quantity_required: numberField(l.quantity),
          unit: l.unit,
          cost_per_unit: lineCost(itemOf(l), 1, l.unit),
        })),
      };
      return editing ? service.updateRecipe(editing.id, fields) : service.createRecipe(fields);
    });

  return (
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title={editing ? 'Edit Recipe BOM Formulation' : 'Create Recipe BOM Formulation'}
      description="Link dish variant to raw material stock items for automatic yield & food cost calculation"
      submitLabel="Save Formulation"
      onSubmit={() => void save()}
      busy={write.busy}
      error={write.error}
      className="max-w-3xl"
    >
      <div className="grid grid-cols-2 gap-3">
        <LabeledSelect
          id="recipe-dish"
          label="Dish Name"
          value={dishId || ''}
          disabled={editing !== null}
          onChange={(e) => {
            setDishId(Number(e.target.value));
            setVariantId(0);
          }}
        >
          {dishes.length === 0 && <option value="">No dishes on the menu</option>}
          {dishes.map((d) => (
            <option key={d.id} value={d.id}>
              {d.name}
            </option>
          ))}
        </LabeledSelect>
        <LabeledSelect
          id="recipe-variant"
          label="Variant Name"
          value={variant?.id ?? ''}
          disabled={editing !== null}
          onChange={(e) => setVariantId(Number(e.target.value))}
        >
          {variants.map((v) => (
            <option key={v.id} value={v.id}>
              {v.name}
            </option>
          ))}
        </LabeledSelect>
        <div className="grid gap-1.5">
          <Label>Selling Price (₹)</Label>
          <div className="flex h-9 items-center text-sm font-semibold" data-testid="recipe-price">
            {formatRupees(price)}
          </div>
        </div>
        <LabeledInput
          id="recipe-yield"
          label="Yield (portions per batch)"
          type="number"
          step="1"
          value={yieldText}
          onChange={(e) => setYieldText(e.target.value)}
        />
      </div>
      <div className="grid gap-2">
        <h4 className="text-sm font-semibold">Raw Material Ingredients</h4>
        <ItemLines
          idPrefix="recipe"
          lines={lines}
          items={items}
          onChange={setLines}
          extra={(line, item) => (
            <div className="w-24 pb-2 text-right text-sm" data-testid="line-cost">
              ₹{lineCost(item, numberField(line.quantity), line.unit).toFixed(2)}
            </div>
          )}
        />
      </div>
      <div className="flex flex-wrap justify-end gap-6 text-sm">
        <span>
          Total Dish BOM Cost: <strong data-testid="recipe-bom">₹{batch.toFixed(2)}</strong>
        </span>
        {yieldQuantity !== 1 && (
          <span>
            Per Portion: <strong>₹{portion.toFixed(2)}</strong>
          </span>
        )}
        <span>
          Food Cost %:{' '}
          <strong data-testid="recipe-food-cost">
            {((portion / (price || 1)) * 100).toFixed(1)}%
          </strong>
        </span>
      </div>
    </FormDialog>
  );
}
