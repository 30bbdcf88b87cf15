import { useState } from 'react';
import {
  unitsLike,
  type InventoryItem,
  type InventoryService,
  type Store,
} from '@/data/inventory/inventory-service';
import { FormDialog, LabeledInput, LabeledSelect } from '@/ui';
import { numberField, quantityText } from './inventory-model';
import { useWrite } from './use-write';

export type MovementMode = 'adjustment' | 'wastage';

const TEXTS = {
  adjustment: {
    title: 'Manual Stock Adjustment',
    description: 'Log stock addition or deduction with transaction reason',
    submit: 'Log Adjustment',
    reason: 'Direct Purchase Receive',
  },
  wastage: {
    title: 'Record Wastage / Expiry',
    description: 'Write off spoiled, damaged or expired stock at its current cost',
    submit: 'Record Wastage',
    reason: 'Spoiled / Damaged',
  },
};

/**
 * A manual movement: an adjustment in or out, or (in wastage mode) a write-off as wastage or
 * expiry. The quantity may be given in any unit the ingredient converts to; the store is the
 * outlet's main store unless another is chosen. Keeps its values for the next opening.
 */
export function MovementDialog({
  mode,
  open,
  onOpenChange,
  items,
  stores,
  service,
  onSaved,
}: {
  mode: MovementMode;
  open: boolean;
  onOpenChange(open: boolean): void;
  items: InventoryItem[];
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const texts = TEXTS[mode];
  const [chosenId, setItemId] = useState(0);
  const [storeId, setStoreId] = useState(0);
  const [type, setType] = useState(mode === 'wastage' ? 'wastage' : 'in');
  const [quantity, setQuantity] = useState(mode === 'wastage' ? '1' : '5');
  const [chosenUnit, setUnit] = useState('');
  const [reason, setReason] = useState(texts.reason);
  // The first ingredient until one is chosen, and again when the chosen one is gone; the
  // ingredient's own unit until another of its dimension is chosen.
  const item = items.find((i) => i.id === chosenId) ?? items[0];
  const itemId = item?.id ?? 0;
  const units = item ? unitsLike(item.unit) : [];
  const unit = units.some((u) => u.abbreviation === chosenUnit) ? chosenUnit : (item?.unit ?? '');
  const write = useWrite(() => {
    onOpenChange(false);
    onSaved();
  });

  const save = () =>
    write.run(() =>
      service.logStockMovement({
        inventory_item_id: itemId,
        store_id: storeId || undefined,
        movement_type: type === 'in' ? 'in' : 'out',
        kind: mode === 'wastage' ? (type as 'wastage' | 'expiry') : 'adjustment',
        quantity: numberField(quantity),
        unit: unit || undefined,
        reason,
        reference_type:
          mode === 'wastage' ? type.toUpperCase() : type === 'in' ? 'PURCHASE' : 'CORRECTION',
      }),
    );

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (next) write.setError('');
        onOpenChange(next);
      }}
      title={texts.title}
      description={texts.description}
      submitLabel={texts.submit}
      onSubmit={() => void save()}
      busy={write.busy || !item}
      error={write.error}
    >
      <LabeledSelect
        id={`${mode}-item`}
        label="Select Ingredient"
        value={itemId || ''}
        onChange={(e) => {
          const chosen = items.find((i) => i.id === Number(e.target.value));
          setItemId(chosen?.id ?? 0);
          if (chosen) setUnit(chosen.unit);
        }}
      >
        {items.map((i) => (
          <option key={i.id} value={i.id}>
            {i.name} (Current: {quantityText(i.current_stock)} {i.unit})
          </option>
        ))}
      </LabeledSelect>
      <LabeledSelect
        id={`${mode}-type`}
        label={mode === 'wastage' ? 'Write-off Type' : 'Adjustment Type'}
        value={type}
        onChange={(e) => setType(e.target.value)}
      >
        {mode === 'wastage' ? (
          <>
            <option value="wastage">Wastage (spoiled / damaged)</option>
            <option value="expiry">Expiry (past use-by date)</option>
          </>
        ) : (
          <>
            <option value="in">+ Stock IN (Purchase / Add)</option>
            <option value="out">- Stock OUT (Wastage / Deduct)</option>
          </>
        )}
      </LabeledSelect>
      <div className="grid grid-cols-2 gap-3">
        <LabeledInput
          id={`${mode}-quantity`}
          label="Quantity"
          type="number"
          step="0.01"
          value={quantity}
          onChange={(e) => setQuantity(e.target.value)}
        />
        <LabeledSelect
          id={`${mode}-unit`}
          label="Unit"
          value={unit}
          onChange={(e) => setUnit(e.target.value)}
        >
          {units.map((u) => (
            <option key={u.id} value={u.abbreviation}>
              {u.abbreviation}
            </option>
          ))}
        </LabeledSelect>
      </div>
      {stores.length > 1 && (
        <LabeledSelect
          id={`${mode}-store`}
          label="Store"
          value={storeId || ''}
          onChange={(e) => setStoreId(Number(e.target.value))}
        >
          <option value="">Outlet main store</option>
          {stores.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </LabeledSelect>
      )}
      <LabeledInput
        id={`${mode}-reason`}
        label="Reason / Note"
        placeholder="e.g. Received fresh delivery / Waste due to expiry"
        value={reason}
        onChange={(e) => setReason(e.target.value)}
      />
    </FormDialog>
  );
}
