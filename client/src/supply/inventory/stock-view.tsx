import { Pencil, Search, Trash2, TriangleAlert } from 'lucide-react';
import { useState } from 'react';
import { formatRupees } from '@/core/money';
import type { InventoryItem, InventoryService, Store } from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState, FormDialog, Input, cn } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { StatCard } from '../stat-card';
import { isLow, quantityText, searchItems, stockFigures } from './inventory-model';
import { ItemDialog } from './item-dialog';
import { useWrite } from './use-write';

const columns: Column<InventoryItem>[] = [
  { header: 'SKU', cell: (i) => <span className="font-mono text-xs">{i.sku}</span> },
  { header: 'Ingredient Name', cell: (i) => <span className="font-medium">{i.name}</span> },
  { header: 'Category', cell: (i) => i.category_name },
  {
    header: 'Current Stock',
    cell: (i) => (
      <span className={cn(i.current_stock < 0 && 'font-semibold text-destructive')}>
        {quantityText(i.current_stock)} {i.unit}
      </span>
    ),
  },
  { header: 'Min Stock Alert', cell: (i) => `${quantityText(i.min_stock_level)} ${i.unit}` },
  { header: 'Cost / Unit', cell: (i) => formatRupees(i.cost_per_unit) },
  { header: 'Stock Value', cell: (i) => formatRupees(i.stock_value) },
  {
    header: 'Status',
    cell: (i) =>
      isLow(i) ? (
        <Badge variant="destructive"> Low Stock</Badge>
      ) : (
        <Badge variant="success"> In Stock</Badge>
      ),
  },
];

/**
 * "Delete Ingredient": archives the ingredient (its movements stay in the ledger); the server
 * refuses while a recipe uses it, and the dialog shows why.
 */
function DeleteItemDialog({
  item,
  onClose,
  service,
  onSaved,
}: {
  item: InventoryItem;
  onClose(): void;
  service: InventoryService;
  onSaved(): void;
}) {
  const write = useWrite(() => {
    onClose();
    onSaved();
  });
  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Delete Ingredient"
      description="The ingredient leaves the directory; its past movements stay in the ledger"
      submitLabel="Delete Ingredient"
      onSubmit={() => void write.run(() => service.deleteInventoryItem(item.id))}
      busy={write.busy}
      error={write.error}
    >
      <p className="text-sm">
        Delete <span className="font-semibold">{item.name}</span> ({item.sku}), holding{' '}
        {quantityText(item.current_stock)} {item.unit}?
      </p>
    </FormDialog>
  );
}

/** The four stock cards and the searchable ingredient directory, each row editable. */
export function StockView({
  items,
  stores,
  service,
  onSaved,
}: {
  items: InventoryItem[];
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<InventoryItem>();
  const [deleting, setDeleting] = useState<InventoryItem>();
  const withActions: Column<InventoryItem>[] = [
    ...columns,
    {
      header: 'Actions',
      cell: (i) => (
        <div className="flex gap-1">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={`Edit ${i.name}`}
            onClick={() => setEditing(i)}
          >
            <Pencil />
          </Button>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={`Delete ${i.name}`}
            onClick={() => setDeleting(i)}
          >
            <Trash2 />
          </Button>
        </div>
      ),
    },
  ];
  const figures = stockFigures(items, stores);
  const low = items.filter(isLow);
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Total Ingredients" value={figures.total} caption="Active Stock SKUs" />
        <StatCard label="Low Stock Alerts" value={figures.low} caption="Requires Reorder" />
        <StatCard
          label="Total Inventory Valuation"
          value={formatRupees(figures.valuation)}
          caption="Asset Stock Value"
        />
        <StatCard
          label="Active Stores"
          value={figures.stores}
          caption="Central Warehouse, Kitchen, Bar"
        />
      </div>
      {low.length > 0 && (
        <div
          role="status"
          className="flex items-start gap-2 rounded-md border border-amber-500/40 bg-amber-500/10 p-3 text-sm"
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-amber-600" aria-hidden />
          <span>
            At or below minimum:{' '}
            {low.map((i) => `${i.name} (${quantityText(i.current_stock)} ${i.unit})`).join(', ')}
          </span>
        </div>
      )}
      <SectionCard
        title="Stock Inventory Directory"
        description="Real-time ingredient stock balances, minimum thresholds, and unit costs"
        action={
          <div className="w-64">
            <Input
              icon={<Search />}
              placeholder="Search SKU or ingredient..."
              aria-label="Search SKU or ingredient..."
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
        }
      >
        <PagedTable
          key={search}
          label="Stock Inventory Directory"
          columns={withActions}
          rows={searchItems(items, search)}
          rowKey={(i) => i.id}
          empty={
            <EmptyState
              title={items.length === 0 ? 'No ingredients yet' : 'No ingredient matches'}
              description={
                items.length === 0 ? 'Add an ingredient to start tracking its stock.' : undefined
              }
            />
          }
        />
      </SectionCard>
      {editing && (
        <ItemDialog
          key={editing.id}
          open
          onOpenChange={(open) => !open && setEditing(undefined)}
          service={service}
          onSaved={onSaved}
          item={editing}
        />
      )}
      {deleting && (
        <DeleteItemDialog
          item={deleting}
          onClose={() => setDeleting(undefined)}
          service={service}
          onSaved={onSaved}
        />
      )}
    </div>
  );
}
