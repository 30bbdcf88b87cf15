import { FileUp } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { useOptionalSession } from '@/core/session';
import { menuImport, type MenuImport } from '@/data/menu/menu-import';
import type { MenuPrices } from '@/data/menu/menu-prices';
import { menuPrices, menuService, type MenuService } from '@/data/menu/menu-service';
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  LabeledSelect,
} from '@/ui';
import {
  categoriesTable,
  checkItemRows,
  checkPriceRows,
  itemsTable,
  parseCsv,
  pricingTable,
  toCsv,
  type Table,
} from './catalogue-file';

export type TransferMode = 'import' | 'export';
type Entity = 'items' | 'pricing' | 'categories';
type Format = 'csv' | 'excel';

const ENTITIES: { value: Entity; label: string }[] = [
  { value: 'items', label: 'Full Item Master Catalog' },
  { value: 'pricing', label: 'Multi-Location Pricing Matrix' },
  { value: 'categories', label: 'Category List' },
];
const FORMATS: { value: Format; label: string }[] = [
  { value: 'csv', label: 'Standard CSV (.csv)' },
  { value: 'excel', label: 'Microsoft Excel (.xlsx)' },
];
const MAX_FILE_BYTES = 10 * 1024 * 1024;
const SHOWN_ERRORS = 50;

export interface TransferDeps {
  service: Pick<MenuService, 'getMenuItems' | 'getPricingMatrix' | 'getCategories' | 'getSettings'>;
  transfer: Pick<MenuImport, 'catalogue' | 'apply'>;
  prices: Pick<MenuPrices, 'list' | 'save'>;
  /** Hands a made file to the user (a download in the browser). */
  save: (file: Blob, name: string) => void;
}

function download(file: Blob, name: string): void {
  const url = URL.createObjectURL(file);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

const defaults: TransferDeps = {
  service: menuService,
  transfer: menuImport,
  prices: menuPrices,
  save: download,
};

const yieldToPaint = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Where a long import stands: a share from 0 to 100 and what is happening. */
interface Progress {
  percent: number;
  text: string;
}

/**
 * The catalogue's import and export. Export writes the real catalogue, outlet prices or
 * categories as CSV or as an .xlsx workbook. Import reads such a file, checks every row before
 * anything is sent (listing each fault by its row), then applies all rows in one transaction or
 * none; the same file twice changes nothing. The workbook library loads only when a workbook is
 * written or read.
 */
export function CatalogTransferDialog({
  open,
  mode,
  onClose,
  onSuccess,
  deps = defaults,
}: {
  open: boolean;
  mode: TransferMode;
  onClose: () => void;
  onSuccess: () => void;
  deps?: TransferDeps;
}) {
  const sessionOutlets = useOptionalSession()?.locations;
  const [entity, setEntity] = useState<Entity>('items');
  const [format, setFormat] = useState<Format>('csv');
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [errors, setErrors] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const picker = useRef<HTMLInputElement>(null);
  const importing = mode === 'import';

  const step = async (percent: number, text: string) => {
    setProgress({ percent, text });
    await yieldToPaint();
  };

  const tableOfExport = async (): Promise<Table | string> => {
    if (entity === 'items') {
      const dishes = await deps.transfer.catalogue();
      return dishes ? itemsTable(dishes) : 'The catalogue could not be read from the server.';
    }
    if (entity === 'categories') return categoriesTable(await deps.service.getCategories(0, true));
    await deps.service.getMenuItems(0, '', 'all', 0, true);
    const [matrix, stored] = await Promise.all([
      deps.service.getPricingMatrix(),
      deps.prices.list(),
    ]);
    if (stored === null) return 'The outlet prices could not be read from the server.';
    const outlets = matrix.locations.length > 0 ? matrix.locations : (sessionOutlets ?? []);
    const own = matrix.items.flatMap((r) => r.prices.map((p) => ({ ...p, item_id: r.item_id })));
    return pricingTable(matrix.items, [...own, ...stored], outlets);
  };

  const runExport = async () => {
    const table = await tableOfExport();
    if (typeof table === 'string') {
      setErrors([table]);
      return;
    }
    const name = `zelmora_${entity}_export_${Date.now()}.${format === 'excel' ? 'xlsx' : 'csv'}`;
    const blob =
      format === 'excel'
        ? await (await import('./catalogue-xlsx')).writeWorkbook(table, entity)
        : new Blob([toCsv(table)], { type: 'text/csv;charset=utf-8;' });
    deps.save(blob, name);
    onSuccess();
    onClose();
  };

  const readTable = async (f: File): Promise<Table> => {
    if (/\.xlsx$/i.test(f.name)) {
      return (await import('./catalogue-xlsx')).readWorkbook(await f.arrayBuffer());
    }
    return parseCsv(await f.text());
  };

  const runImport = async () => {
    if (!file) {
      setErrors(['Choose a CSV or Excel file first.']);
      return;
    }
    if (file.size > MAX_FILE_BYTES) {
      setErrors(['The file is larger than 10MB.']);
      return;
    }
    if (entity === 'categories') {
      setErrors([
        'Categories come in with the item catalogue: import the Full Item Master Catalog, and the categories its rows name are made.',
      ]);
      return;
    }
    await step(10, `Reading ${file.name}...`);
    let table: Table;
    try {
      table = await readTable(file);
    } catch {
      setErrors(['The file could not be read as CSV or as an Excel workbook.']);
      return;
    }
    const lines = Math.max(0, table.length - 1);
    await step(30, `Checking ${lines.toLocaleString('en-IN')} rows...`);
    let outcome: { ok: true; count: number; summary: string } | { ok: false; error: string };
    if (entity === 'items') {
      const settings = await deps.service.getSettings();
      const checked = checkItemRows(table, settings.allow_zero_prices);
      if (checked.errors.length > 0) {
        setErrors(checked.errors);
        return;
      }
      await step(55, `Applying ${checked.rows.length.toLocaleString('en-IN')} rows in one go...`);
      const result = await deps.transfer.apply(checked.rows);
      outcome = result.ok
        ? {
            ok: true,
            count: checked.rows.length,
            summary:
              `${result.value.created} created, ${result.value.updated} updated, ` +
              `${result.value.unchanged} unchanged`,
          }
        : result;
    } else {
      const checked = checkPriceRows(table);
      if (checked.errors.length > 0) {
        setErrors(checked.errors);
        return;
      }
      await step(55, `Applying ${checked.rows.length.toLocaleString('en-IN')} prices in one go...`);
      const result = await deps.prices.save(checked.rows);
      outcome = result.ok
        ? { ok: true, count: checked.rows.length, summary: 'outlet prices stored' }
        : result;
    }
    if (!outcome.ok) {
      // The server checks again; its refusal names the rows, separated by "; ".
      setErrors(outcome.error.split('; '));
      return;
    }
    await step(100, 'Done');
    setMessage(`Successfully imported ${outcome.count} catalog records! (${outcome.summary})`);
    setTimeout(() => {
      onSuccess();
      onClose();
    }, 1200);
  };

  const run = async () => {
    setBusy(true);
    setErrors([]);
    setProgress(null);
    try {
      await (importing ? runImport() : runExport());
    } catch (e) {
      setErrors([e instanceof Error ? e.message : String(e)]);
    } finally {
      setBusy(false);
    }
  };

  const onDrop = (e: DragEvent<HTMLButtonElement>) => {
    e.preventDefault();
    const dropped = e.dataTransfer.files[0];
    if (dropped) setFile(dropped);
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !busy && onClose()}>
      <DialogContent className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>
            {importing ? 'Import Menu Catalog' : 'Export Data to CSV / Excel'}
          </DialogTitle>
          <DialogDescription>
            {importing
              ? 'Upload CSV or Excel file containing items, categories, or prices.'
              : 'Download catalog data or multi-location price matrix in tabular format.'}
          </DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <div className="grid grid-cols-2 gap-3">
            <LabeledSelect
              id="transfer-entity"
              label="Data Entity"
              value={entity}
              disabled={busy}
              onChange={(e) => setEntity(e.target.value as Entity)}
              options={ENTITIES}
            />
            <LabeledSelect
              id="transfer-format"
              label="File Format"
              value={format}
              disabled={busy}
              onChange={(e) => setFormat(e.target.value as Format)}
              options={FORMATS}
            />
          </div>

          {importing ? (
            <>
              <input
                ref={picker}
                type="file"
                hidden
                aria-label="Catalogue file"
                accept=".csv,.xlsx,text/csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                onChange={(e) => setFile(e.target.files?.[0] ?? null)}
              />
              <Button
                variant="outline"
                className="h-auto flex-col gap-1 border-dashed py-6"
                onClick={() => picker.current?.click()}
                onDragOver={(e) => e.preventDefault()}
                onDrop={onDrop}
              >
                <FileUp className="size-6" />
                <span>{file ? file.name : 'Click to upload or drag & drop file'}</span>
                <span className="text-xs text-muted-foreground">Supports CSV, XLSX up to 10MB</span>
              </Button>
            </>
          ) : (
            <div className="rounded-md border border-border p-3 text-sm">
              <div>
                <span className="text-muted-foreground">Selected Entity:</span> {entity}
              </div>
              <div>
                <span className="text-muted-foreground">Columns Included:</span> Name, SKU,
                Category, Price, HSN, Tax, Tags
              </div>
            </div>
          )}

          {progress && busy && (
            <div className="grid gap-1 text-sm">
              <div
                role="progressbar"
                aria-label="Import progress"
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={progress.percent}
                className="h-2 overflow-hidden rounded-full bg-muted"
              >
                <div
                  className="h-full bg-module transition-all"
                  style={{ width: `${progress.percent}%` }}
                />
              </div>
              <span className="text-muted-foreground">{progress.text}</span>
            </div>
          )}
          {message && importing && (
            <p role="status" className="text-sm text-emerald-600">
              {message}
            </p>
          )}
          {errors.length > 0 && (
            <div role="alert" className="max-h-48 overflow-y-auto text-sm text-destructive">
              {importing && <p className="font-semibold">Nothing was imported.</p>}
              <ul>
                {errors.slice(0, SHOWN_ERRORS).map((e, i) => (
                  <li key={i}>{e}</li>
                ))}
              </ul>
              {errors.length > SHOWN_ERRORS && (
                <p>and {errors.length - SHOWN_ERRORS} more rows with faults</p>
              )}
            </div>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="module" disabled={busy} onClick={() => void run()}>
            {importing
              ? busy
                ? 'Processing...'
                : 'Import File'
              : busy
                ? 'Exporting...'
                : 'Download Export'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
