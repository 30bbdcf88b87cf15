import { Check, Download, IndianRupee, Search, Upload, X } from 'lucide-react';
import { useState } from 'react';
import { formatRupees } from '@/core/money';
import { useOptionalSession } from '@/core/session';
import type { MenuPrices } from '@/data/menu/menu-prices';
import {
  menuPrices,
  menuService,
  type MenuService,
  type PricingMatrixRow,
} from '@/data/menu/menu-service';
import { Badge, Button, Card, EmptyState, Input, NativeSelect } from '@/ui';
import { CatalogTransferDialog, type TransferMode } from '../bulk/catalog-transfer-dialog';
import { BulkPriceDialog, type BulkPriceService } from '../items/bulk-price-dialog';
import type { MenuPageProps } from '../menu-page-props';
import { usePagedRows } from '../paged-rows';
import { usePageData } from '../use-page-data';
import { CHANNEL_LABELS, cellKey, priceBook, priceColumns, rowChanges } from './price-cells';

type MatrixService = Pick<MenuService, 'getPricingMatrix'> & BulkPriceService;
type PriceStore = Pick<MenuPrices, 'list' | 'save'>;

const rowKey = (r: PricingMatrixRow) => `${r.item_id}-${r.variant_id}`;

/**
 * "Multi-Location Pricing Matrix": every dish variant with its price per outlet and channel.
 * A cell with no price of its own shows the base price it falls back to, dimmed; a quick edit
 * stores the row's changed cells together.
 */
export function PricingMatrix({
  service = menuService,
  prices = menuPrices,
}: {
  service?: MatrixService;
  prices?: PriceStore;
}) {
  const sessionOutlets = useOptionalSession()?.locations;
  const { data, loaded, reload } = usePageData(
    async () => {
      // The matrix is built from the catalogue the service holds: read it fresh first.
      await service.getMenuItems(0, '', 'all', 0, true);
      const [matrix, stored] = await Promise.all([service.getPricingMatrix(), prices.list()]);
      return { matrix, stored };
    },
    { matrix: { items: [], locations: [], channels: [] }, stored: null },
  );
  const [search, setSearch] = useState('');
  const [outlet, setOutlet] = useState('all');
  const [channel, setChannel] = useState('all');
  const [editing, setEditing] = useState<string | null>(null);
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const [bulkOpen, setBulkOpen] = useState(false);
  const [transfer, setTransfer] = useState<TransferMode | null>(null);

  const outlets = data.matrix.locations.length > 0 ? data.matrix.locations : (sessionOutlets ?? []);
  const columns = priceColumns(outlets, outlet, channel);
  const book = priceBook(
    data.matrix.items.flatMap((r) => r.prices.map((p) => ({ ...p, item_id: r.item_id }))),
    data.stored ?? [],
  );
  const needle = search.trim().toLowerCase();
  const rows = data.matrix.items.filter(
    (r) =>
      needle === '' ||
      r.item_name.toLowerCase().includes(needle) ||
      r.category_name.toLowerCase().includes(needle),
  );
  const paged = usePagedRows(rows);
  const shownItemIds = [...new Set(rows.map((r) => r.item_id))];

  const startEdit = (row: PricingMatrixRow) => {
    const next: Record<string, string> = {};
    for (const col of columns) {
      const key = cellKey(row, col);
      next[key] = (book.get(key) ?? row.base_price).toFixed(2);
    }
    setTyped(next);
    setError('');
    setEditing(rowKey(row));
  };
  const confirm = async (row: PricingMatrixRow) => {
    const changes = rowChanges(row, columns, typed, book);
    if (changes === null) {
      setError('Every price must be a number of rupees, 0 or more.');
      return;
    }
    setSaving(true);
    const result = await prices.save(changes);
    setSaving(false);
    if (!result.ok) {
      setError(result.error);
      return;
    }
    setEditing(null);
    await reload();
  };

  if (!loaded) {
    return <div className="p-6 text-muted-foreground">Loading Pricing Matrix...</div>;
  }

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-2xl font-bold">Multi-Location Pricing Matrix</h1>
            <Badge variant="module">Variant x Location x Channel</Badge>
          </div>
          <p className="text-sm text-muted-foreground">
            Manage granular prices across outlets &amp; delivery channels with 2-decimal precision.
          </p>
        </div>
        <div className="ml-auto flex flex-wrap items-center gap-2">
          <Button variant="outline" onClick={() => setTransfer('import')}>
            <Upload /> CSV Import
          </Button>
          <Button variant="outline" onClick={() => setTransfer('export')}>
            <Download /> Export Matrix
          </Button>
          <Button
            variant="module"
            disabled={shownItemIds.length === 0}
            onClick={() => setBulkOpen(true)}
          >
            <IndianRupee /> Bulk Price Update
          </Button>
        </div>
      </div>

      {data.stored === null && (
        <p role="status" className="text-sm text-muted-foreground">
          Outlet prices could not be read from the server; cells show the base price.
        </p>
      )}

      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="w-72"
          icon={<Search />}
          aria-label="Search dish or category"
          placeholder="Search dish or category..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <NativeSelect
          className="w-56"
          aria-label="Outlet"
          value={outlet}
          onChange={(e) => setOutlet(e.target.value)}
        >
          <option value="all">All Outlets</option>
          {outlets.map((o) => (
            <option key={o.id} value={String(o.id)}>
              {o.name}
            </option>
          ))}
        </NativeSelect>
        <NativeSelect
          className="w-48"
          aria-label="Channel"
          value={channel}
          onChange={(e) => setChannel(e.target.value)}
        >
          <option value="all">All Channels</option>
          {Object.entries(CHANNEL_LABELS).map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </NativeSelect>
      </div>

      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}

      <Card className="overflow-x-auto">
        <table className="w-full text-sm" aria-label="Pricing Matrix">
          <thead>
            <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
              <th className="p-3">Dish Name</th>
              <th className="p-3">Variant</th>
              <th className="p-3">Category</th>
              <th className="p-3">Base Price</th>
              {columns.map((c) => (
                <th key={`${c.location_id}-${c.channel}`} className="p-3">
                  {c.header}
                </th>
              ))}
              <th className="p-3">Quick Edit</th>
            </tr>
          </thead>
          <tbody>
            {paged.rows.map((row) => {
              const open = editing === rowKey(row);
              return (
                <tr key={rowKey(row)} className="border-b border-border">
                  <td className="p-3 font-medium">{row.item_name}</td>
                  <td className="p-3">
                    <Badge variant="secondary">{row.variant_name}</Badge>
                  </td>
                  <td className="p-3">{row.category_name}</td>
                  <td className="p-3">{formatRupees(row.base_price)}</td>
                  {columns.map((col) => {
                    const key = cellKey(row, col);
                    const stored = book.get(key);
                    return (
                      <td key={key} className="p-3">
                        {open ? (
                          <Input
                            className="w-24"
                            type="number"
                            step={0.01}
                            min={0}
                            aria-label={`${col.header} price of ${row.item_name} ${row.variant_name}`}
                            value={typed[key] ?? ''}
                            onChange={(e) => setTyped((t) => ({ ...t, [key]: e.target.value }))}
                          />
                        ) : stored !== undefined ? (
                          <span className="font-semibold">{formatRupees(stored)}</span>
                        ) : (
                          <span className="text-muted-foreground" title="Base price">
                            {formatRupees(row.base_price)}
                          </span>
                        )}
                      </td>
                    );
                  })}
                  <td className="p-3">
                    {open ? (
                      <div className="flex gap-1">
                        <Button
                          size="icon-sm"
                          aria-label="Save prices"
                          disabled={saving}
                          onClick={() => void confirm(row)}
                        >
                          <Check />
                        </Button>
                        <Button
                          size="icon-sm"
                          variant="ghost"
                          aria-label="Cancel quick edit"
                          onClick={() => setEditing(null)}
                        >
                          <X />
                        </Button>
                      </div>
                    ) : (
                      <Button size="xs" variant="outline" onClick={() => startEdit(row)}>
                        Quick Edit
                      </Button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        {rows.length === 0 && <EmptyState title="No dish variants to price" />}
        {paged.pager}
      </Card>

      <BulkPriceDialog
        open={bulkOpen}
        itemIds={shownItemIds}
        onClose={() => setBulkOpen(false)}
        onSuccess={() => void reload()}
        service={service}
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
  return <PricingMatrix />;
}
