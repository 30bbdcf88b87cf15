import { Download, Play, Upload } from 'lucide-react';
import { useEffect, useState } from 'react';
import { formatRupees } from '@/core/money';
import { menuService, type MenuService } from '@/data/menu/menu-service';
import { Badge, Button, Card, LabeledInput, LabeledSelect } from '@/ui';
import type { MenuPageProps } from '../menu-page-props';
import { SelectionTable, useSelection } from '../selection-table';
import { usePageData } from '../use-page-data';
import { CatalogTransferDialog, type TransferMode } from './catalog-transfer-dialog';

type BulkService = Pick<MenuService, 'getMenuItems' | 'bulkUpdateItems'>;

const ACTIONS = [
  { value: 'available', text: 'Set Status: In Stock (Available)' },
  { value: 'unavailable', text: 'Set Status: Out of Stock (Unavailable)' },
  { value: 'price_pct', text: 'Percentage Price Offset (%)' },
];

/** The percentage a typed value applies: 10 when it is empty or unreadable. */
export function offsetPercent(text: string): number {
  const n = Number.parseFloat(text);
  return text.trim() === '' || !Number.isFinite(n) ? 10 : n;
}

/** "Bulk Operations Builder": one availability or price action on the selected dishes. */
export function BulkOperations({ service = menuService }: { service?: BulkService }) {
  const { data: items, reload } = usePageData(
    () => service.getMenuItems(0, '', 'all', 0, true),
    [],
  );
  const [action, setAction] = useState('available');
  const [percent, setPercent] = useState('10');
  const selection = useSelection();
  const { selected, setSelected } = selection;
  const [running, setRunning] = useState(false);
  const [banner, setBanner] = useState('');
  const [error, setError] = useState('');
  const [transfer, setTransfer] = useState<TransferMode | null>(null);

  useEffect(() => {
    if (!banner) return;
    const timer = setTimeout(() => setBanner(''), 4000);
    return () => clearTimeout(timer);
  }, [banner]);

  const apply = async () => {
    if (running || selected.size === 0) return;
    const ids = [...selected];
    setRunning(true);
    setError('');
    try {
      if (action === 'price_pct') {
        await service.bulkUpdateItems(ids, 'update_price', {
          type: 'percentage',
          value: offsetPercent(percent),
        });
      } else {
        await service.bulkUpdateItems(
          ids,
          action === 'available' ? 'set_available' : 'set_unavailable',
        );
      }
      setBanner(`Successfully executed bulk ${action} on ${ids.length} items!`);
      setSelected(new Set());
      await reload();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Bulk Operations Builder</h1>
          <p className="text-sm text-muted-foreground">
            Select catalog items and execute batch availability, price offsets &amp; category
            assignments.
          </p>
        </div>
        <div className="ml-auto flex gap-2">
          <Button variant="outline" onClick={() => setTransfer('import')}>
            <Upload /> Import Catalog
          </Button>
          <Button variant="outline" onClick={() => setTransfer('export')}>
            <Download /> Export Catalog
          </Button>
        </div>
      </div>

      {banner && (
        <p role="status" className="rounded-md bg-emerald-500/15 p-3 text-sm text-emerald-600">
          {banner}
        </p>
      )}
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}

      <Card className="flex flex-wrap items-end gap-3 p-4">
        <div className="w-80">
          <LabeledSelect
            id="bulk-action"
            label="Batch Action"
            value={action}
            onChange={(e) => setAction(e.target.value)}
          >
            {ACTIONS.map((a) => (
              <option key={a.value} value={a.value}>
                {a.text}
              </option>
            ))}
          </LabeledSelect>
        </div>
        {action === 'price_pct' && (
          <div className="w-48">
            <LabeledInput
              id="bulk-percent"
              label="Percentage Value (%)"
              type="number"
              value={percent}
              onChange={(e) => setPercent(e.target.value)}
            />
          </div>
        )}
        <Button
          variant="module"
          disabled={selected.size === 0 || running}
          onClick={() => void apply()}
        >
          <Play /> {running ? 'Executing...' : `Apply to ${selected.size} Selected Items`}
        </Button>
      </Card>

      <SelectionTable
        label="Bulk Items"
        rows={items}
        selection={selection}
        headings={['Dish Name', 'Category', 'Base Price', 'Availability']}
        cells={(item) => (
          <>
            <td className="p-3 font-medium">{item.name}</td>
            <td className="p-3">{item.category_name}</td>
            <td className="p-3">{formatRupees(item.price)}</td>
            <td className="p-3">
              {item.is_available ? (
                <Badge variant="success">In Stock</Badge>
              ) : (
                <Badge variant="destructive">Out of Stock</Badge>
              )}
            </td>
          </>
        )}
      />

      <CatalogTransferDialog
        open={transfer !== null}
        mode={transfer ?? 'export'}
        onClose={() => setTransfer(null)}
        onSuccess={() => void reload()}
      />
    </div>
  );
}

export default function Page(_props: MenuPageProps) {
  return <BulkOperations />;
}
