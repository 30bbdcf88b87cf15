import { useState } from 'react';
import { menuService, type MenuService } from '@/data/menu/menu-service';
import { FormDialog, LabeledInput, LabeledSelect, useFormSubmit } from '@/ui';
import { negativePriceRefusal, type PriceMode } from '../menu-rules';

const MODES: {
  value: PriceMode;
  text: string;
  label: string;
  placeholder: string;
  help: string;
}[] = [
  {
    value: 'percentage',
    text: 'Percentage (%) Increase / Decrease',
    label: 'Percentage Value (%)',
    placeholder: '10 (for +10% or -5 for -5%)',
    help: 'Example: Enter 10 to increase prices by +10%, or -5 to reduce by 5%.',
  },
  {
    value: 'fixed',
    text: 'Fixed Amount (₹) Delta Addition',
    label: 'Price Amount (₹)',
    placeholder: '50.00',
    help: 'Example: Enter 20 to add ₹20 to each selected dish base price.',
  },
  {
    value: 'set',
    text: 'Set Fixed Base Price (₹)',
    label: 'Price Amount (₹)',
    placeholder: '50.00',
    help: 'Sets exact base price for all selected items.',
  },
];

export type BulkPriceService = Pick<MenuService, 'getMenuItems' | 'bulkUpdateItems'>;

export interface BulkPriceDialogProps {
  open: boolean;
  itemIds: number[];
  onClose: () => void;
  onSuccess: () => void;
  service?: BulkPriceService;
}

/**
 * " Bulk Price Update Calculator": one price change for every listed dish, all or none. A change
 * that would take any dish below ₹0.00 is refused before anything is sent, naming the dishes.
 */
export function BulkPriceDialog({
  open,
  itemIds,
  onClose,
  onSuccess,
  service = menuService,
}: BulkPriceDialogProps) {
  const [mode, setMode] = useState<PriceMode>('percentage');
  const [value, setValue] = useState('10');
  const { busy: saving, error, setError, run } = useFormSubmit();
  const shown = MODES.find((m) => m.value === mode) ?? MODES[0];
  const count = itemIds.length;

  const submit = async () => {
    const n = Number.parseFloat(value);
    if (saving || value.trim() === '' || !Number.isFinite(n)) return;
    await run(async () => {
      const ids = new Set(itemIds);
      const items = (await service.getMenuItems()).filter((i) => ids.has(i.id));
      const refusal = negativePriceRefusal(items, mode, n);
      // Refused before anything is sent; the refusal is the error line.
      if (refusal) throw new Error(refusal);
      await service.bulkUpdateItems(itemIds, 'update_price', { type: mode, value: n });
      onSuccess();
      onClose();
    });
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) {
          setError('');
          onClose();
        }
      }}
      title="Bulk Price Update Calculator"
      description={`Apply batch price adjustment across ${count} selected item(s).`}
      submitLabel={saving ? 'Applying...' : `Update ${count} Prices`}
      onSubmit={() => void submit()}
      busy={saving || value === ''}
      error={error}
    >
      <LabeledSelect
        id="price-mode"
        label="Adjustment Mode"
        value={mode}
        onChange={(e) => setMode(e.target.value as PriceMode)}
        options={MODES.map((m) => ({ value: m.value, label: m.text }))}
      />
      <LabeledInput
        id="price-val"
        label={shown.label}
        type="number"
        step={0.01}
        placeholder={shown.placeholder}
        value={value}
        onChange={(e) => setValue(e.target.value)}
      />
      <p className="text-xs text-muted-foreground">{shown.help}</p>
    </FormDialog>
  );
}
