import { useState } from 'react';
import {
  INVENTORY_CATEGORIES,
  INVENTORY_UNITS,
  unitOption,
  type InventoryService,
} from '@/data/inventory/inventory-service';
import { FormDialog, LabeledInput, LabeledSelect } from '@/ui';
import { numberField } from './inventory-model';
import { useWrite } from './use-write';

/** "Add Raw Material Ingredient": a new ingredient with its opening stock. Keeps its values. */
export function ItemDialog({
  open,
  onOpenChange,
  service,
  onSaved,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  service: InventoryService;
  onSaved(): void;
}) {
  const [name, setName] = useState('');
  const [sku, setSku] = useState('');
  const [category, setCategory] = useState('1');
  const [unit, setUnit] = useState('kg');
  const [cost, setCost] = useState('450');
  const [minimum, setMinimum] = useState('5');
  const [opening, setOpening] = useState('10');
  const write = useWrite(() => {
    onOpenChange(false);
    onSaved();
  });
  const save = () =>
    write.run(() =>
      service.createInventoryItem({
        name: name.trim() || 'New Ingredient',
        sku: sku.trim() || `INV-${String(Date.now()).slice(-4)}`,
        category_id: Number(category),
        unit,
        cost_per_unit: numberField(cost),
        min_stock_level: numberField(minimum) || 5,
        opening_stock: numberField(opening),
      }),
    );
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Raw Material Ingredient"
      description="Create a new raw ingredient SKU for inventory tracking"
      submitLabel="Save Ingredient"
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
      <div className="grid grid-cols-3 gap-3">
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
        <LabeledInput
          id="item-opening"
          label="Opening Stock"
          type="number"
          value={opening}
          onChange={(e) => setOpening(e.target.value)}
        />
      </div>
    </FormDialog>
  );
}
