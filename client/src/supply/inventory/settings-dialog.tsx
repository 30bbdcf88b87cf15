import { useEffect, useState } from 'react';
import type { InventoryService, InventorySettings } from '@/data/inventory/inventory-service';
import { Checkbox, FormDialog, LabeledSelect } from '@/ui';
import { useWrite } from './use-write';

/**
 * "Stock Settings": when a sale takes its recipes' ingredients from stock (at the KOT, the
 * default, or when the bill is settled) and whether the operations dashboard shows stock below
 * zero in red. The server holds both for the business.
 */
export function SettingsDialog({
  open,
  onOpenChange,
  service,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  service: InventoryService;
}) {
  const [settings, setSettings] = useState<InventorySettings>({
    deduct_stock_at: 'kot',
    negative_stock_red: true,
  });
  const write = useWrite(() => onOpenChange(false));
  useEffect(() => {
    if (!open) return;
    let live = true;
    void service.getSettings(true).then((s) => live && setSettings(s));
    return () => {
      live = false;
    };
  }, [open, service]);
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Stock Settings"
      description="When sales take their recipes from stock, and how the dashboard shows it"
      submitLabel="Save Settings"
      onSubmit={() => void write.run(() => service.updateSettings(settings))}
      busy={write.busy}
      error={write.error}
    >
      <LabeledSelect
        id="deduct-stock-at"
        label="Deduct Stock"
        value={settings.deduct_stock_at}
        onChange={(e) =>
          setSettings({
            ...settings,
            deduct_stock_at: e.target.value === 'settlement' ? 'settlement' : 'kot',
          })
        }
      >
        <option value="kot">At KOT (when the order is placed)</option>
        <option value="settlement">At settlement (when the bill is paid)</option>
      </LabeledSelect>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox
          checked={settings.negative_stock_red}
          onCheckedChange={(v) => setSettings({ ...settings, negative_stock_red: v === true })}
        />
        Show stock below zero in red on the operations dashboard
      </label>
    </FormDialog>
  );
}
