import { useState } from 'react';
import { formatRupees } from '@/core/money';
import type { InventoryItem, InventoryService, Recipe } from '@/data/inventory/inventory-service';
import type { AddonGroup, MenuItem } from '@/data/menu/menu-service';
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

interface RecipeDialogProps {
  onOpenChange(open: boolean): void;
  editing: Recipe | null;
  dishes: MenuItem[];
  /** The add-on groups whose options a recipe can be for. */
  addonGroups?: AddonGroup[];
  items: InventoryItem[];
  service: InventoryService;
  onSaved(): void;
}

/**
 * "Create Recipe BOM Formulation": a dish and variant of the menu, or an option of an add-on
 * group, the portions one batch makes, and its raw materials in any unit of each ingredient's
 * dimension; editing a recipe opens the same form filled in. The costs shown are a preview: the
 * server costs the recipe.
 */
export function RecipeDialog({ open, ...props }: RecipeDialogProps & { open: boolean }) {
  return open ? <RecipeForm key={props.editing?.id ?? 'new'} {...props} /> : null;
}

function RecipeForm({
  onOpenChange,
  editing,
  dishes,
  addonGroups = [],
  items,
  service,
  onSaved,
}: RecipeDialogProps) {
  const [forAddon, setForAddon] = useState(Boolean(editing?.addon));
  const initialGroup =
    addonGroups.find((g) => g.id === editing?.addon?.group_id) ??
    addonGroups.find((g) => g.options.length > 0);
  const [groupId, setGroupId] = useState(initialGroup?.id ?? 0);
  const group = addonGroups.find((g) => g.id === groupId);
  const [optionId, setOptionId] = useState(
    editing?.addon?.option_id ?? initialGroup?.options[0]?.id ?? 0,
  );
  const option = group?.options.find((o) => o.id === optionId) ?? group?.options[0];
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
  const price = (forAddon ? option?.price : variant?.price) || 0;
  const addon =
    forAddon && group && option
      ? {
          group_id: group.id,
          option_id: option.id,
          group_name: group.name,
          option_name: option.name,
        }
      : null;

  const save = () =>
    write.run(() => {
      const fields = {
        menu_item_id: dish?.id ?? 0,
        menu_item_name: dish?.name,
        variant_id: variant?.id || null,
        variant_name: variant?.name,
        addon,
        name: addon
          ? `${addon.option_name} (${addon.group_name}) Formulation`
          : `${dish?.name ?? 'Dish'} (${variant?.name ?? 'Regular'}) Formulation`,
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
        <div className="col-span-2">
          <LabeledSelect
            id="recipe-target"
            label="Recipe For"
            value={forAddon ? 'addon' : 'dish'}
            disabled={editing !== null}
            onChange={(e) => setForAddon(e.target.value === 'addon')}
          >
            <option value="dish">A dish of the menu</option>
            <option value="addon">An add-on option (sold with any dish)</option>
          </LabeledSelect>
        </div>
        <SelectPair
          disabled={editing !== null}
          selects={
            forAddon
              ? [
                  {
                    id: 'recipe-addon-group',
                    label: 'Add-on Group',
                    value: group?.id,
                    none: 'No add-on groups',
                    options: addonGroups,
                    onChange: (id) => {
                      setGroupId(id);
                      setOptionId(addonGroups.find((g) => g.id === id)?.options[0]?.id ?? 0);
                    },
                  },
                  {
                    id: 'recipe-addon-option',
                    label: 'Add-on Option',
                    value: option?.id,
                    options: group?.options ?? [],
                    onChange: setOptionId,
                  },
                ]
              : [
                  {
                    id: 'recipe-dish',
                    label: 'Dish Name',
                    value: dishId || undefined,
                    none: 'No dishes on the menu',
                    options: dishes,
                    onChange: (id) => {
                      setDishId(id);
                      setVariantId(0);
                    },
                  },
                  {
                    id: 'recipe-variant',
                    label: 'Variant Name',
                    value: variant?.id,
                    options: variants,
                    onChange: setVariantId,
                  },
                ]
          }
        />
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

interface SelectSpec {
  id: string;
  label: string;
  value: number | undefined;
  /** Shown as the only choice when there are no options. */
  none?: string;
  options: readonly { id: number; name: string }[];
  onChange(id: number): void;
}

/** The recipe's target: a dish and its variant, or an add-on group and its option. */
function SelectPair({ selects, disabled }: { selects: SelectSpec[]; disabled: boolean }) {
  return selects.map((s) => (
    <LabeledSelect
      key={s.id}
      id={s.id}
      label={s.label}
      value={s.value ?? ''}
      disabled={disabled}
      onChange={(e) => s.onChange(Number(e.target.value))}
    >
      {s.options.length === 0 && s.none && <option value="">{s.none}</option>}
      {s.options.map((o) => (
        <option key={o.id} value={o.id}>
          {o.name}
        </option>
      ))}
    </LabeledSelect>
  ));
}
