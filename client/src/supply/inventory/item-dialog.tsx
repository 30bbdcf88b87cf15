import { useState } from 'react';
import {
  INVENTORY_CATEGORIES,
  INVENTORY_UNITS,
  unitOption,
  type InventoryItem,
  type InventoryService,
  type NewItemFields,
} from '@/data/inventory/inventory-service';
import { FormDialog, LabeledInput, LabeledSelect } from '@/ui';
import { numberField } from './inventory-model';
import { useWrite } from './use-write';

/**
 * "Add Raw Material Ingredient": a new ingredient with its opening stock. Keeps its values.
 * Given an `item`, the same fields edit it instead; its stock moves only through the ledger.
 */
export function ItemDialog({
  open,
  onOpenChange,
  service,
  onSaved,
  item,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  service: InventoryService;
  onSaved(): void;
  item?: InventoryItem;
}) {
  const [name, setName] = useState(item?.name ?? '');
  const [sku, setSku] = useState(item?.sku ?? '');
  const [category, setCategory] = useState(String(item?.category_id ?? 1));
  const [unit, setUnit] = useState(item?.unit ?? 'kg');
  const [cost, setCost] = useState(String(item?.cost_per_unit ?? 450));
  const [minimum, setMinimum] = useState(String(item?.min_stock_level ?? 5));
  const [opening, setOpening] = useState('10');
  const write = useWrite(() => {
    onOpenChange(false);
    onSaved();
  });
  const save = () => {
    const fields: NewItemFields = {
      name: name.trim() || 'New Ingredient',
      sku: sku.trim() || `INV-${String(Date.now()).slice(-4)}`,
      category_id: Number(category),
      unit,
      cost_per_unit: numberField(cost),
      min_stock_level: numberField(minimum) || 5,
    };
    return write.run(() =>
      item
        ? service.updateInventoryItem(item.id, fields)
        : service.createInventoryItem({ ...fields, opening_stock: numberField(opening) }),
    );
  };
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={item ? 'Edit Raw Material Ingredient' : 'Add Raw Material Ingredient'}
      description={
        item
          ? 'Change the name, code, unit, cost or minimum level; stock moves through adjustments'
          : 'Create a new raw ingredient SKU for inventory tracking'
      }
      submitLabel={item ? 'Save Changes' : 'Save Ingredient'}
      onSubmit={() => void save()}
      busy={write.busy}
      error={write.error}
    >
      <LabeledInput
        id="item-name"
        label="Ingredient Name"
        placeholder="e.g. Gourmet Mozzarella Block"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <LabeledInput
        id="item-sku"
        label="SKU Code"
        placeholder="INV-CHZ-01"
        value={sku}
        onChange={(e) => setSku(e.target.value)}
      />
      <LabeledSelect
        id="item-category"
        label="Category"
        value={category}
        onChange={(e) => setCategory(e.target.value)}
      >
        {INVENTORY_CATEGORIES.map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </LabeledSelect>
      <LabeledSelect
        id="item-unit"
        label="Unit of Measure"
        value={unit}
        onChange={(e) => setUnit(e.target.value)}
      >
        {INVENTORY_UNITS.map((u) => (
          <option key={u.id} value={u.abbreviation}>
            {unitOption(u)}
          </option>
        ))}
      </LabeledSelect>
      <div className={item ? 'grid grid-cols-2 gap-3' : 'grid grid-cols-3 gap-3'}>
        <LabeledInput
          id="item-cost"
          label="Cost / Unit (₹)"
          type="number"
          value={cost}
          onChange={(e) => setCost(e.target.value)}
        />
        <LabeledInput
          id="item-min"
          label="Min Stock Alert"
          type="number"
          value={minimum}
          onChange={(e) => setMinimum(e.target.value)}
        />
        {!item && (
          <LabeledInput
            id="item-opening"
            label="Opening Stock"
            type="number"
            value={opening}
            onChange={(e) => setOpening(e.target.value)}
          />
        )}
      </div>
    </FormDialog>
  );
}
