import { ArrowLeftRight } from 'lucide-react';
import { useState } from 'react';
import { outletDateTime } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type {
  InventoryItem,
  InventoryService,
  StockTransfer,
  Store,
} from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState, FormDialog, LabeledSelect } from '@/ui';
import { ItemLines, newLine, type LineDraft } from '../item-lines';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { numberField } from './inventory-model';
import { useWrite } from './use-write';

/** Transfers between the outlet's stores, and the dialog that makes one. */
export function TransfersView({
  transfers,
  items,
  stores,
  service,
  onSaved,
}: {
  transfers: StockTransfer[];
  items: InventoryItem[];
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const clock = useOutletProfile();
  const [open, setOpen] = useState(false);
  const columns: Column<StockTransfer>[] = [
    { header: 'Transfer ID', cell: (t) => `#TRF-${t.id}` },
    { header: 'From Store', cell: (t) => t.from_store_name },
    { header: 'To Store', cell: (t) => t.to_store_name },
    { header: 'Items Count', cell: (t) => `${t.items.length} Items` },
    {
      header: 'Status',
      cell: (t) => (
        <Badge variant={t.status === 'completed' ? 'success' : 'outline'}>{t.status}</Badge>
      ),
    },
    { header: 'Timestamp', cell: (t) => outletDateTime(t.created_at, clock) },
  ];
  return (
    <SectionCard
      title="Inter-Store Stock Transfers"
      description="Transfer raw materials between Central Store, Kitchen Prep Store, and Bar"
      action={
        <Button variant="module" onClick={() => setOpen(true)}>
          <ArrowLeftRight /> New Transfer
        </Button>
      }
    >
      <PagedTable
        label="Inter-Store Stock Transfers"
        columns={columns}
        rows={transfers}
        rowKey={(t) => t.id}
        empty={<EmptyState title="No transfers yet" />}
      />
      <TransferDialog
        open={open}
        onOpenChange={setOpen}
        items={items}
        stores={stores}
        service={service}
        onSaved={onSaved}
      />
    </SectionCard>
  );
}

function TransferDialog({
  open,
  onOpenChange,
  items,
  stores,
  service,
  onSaved,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  items: InventoryItem[];
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const [from, setFrom] = useState(0);
  const [to, setTo] = useState(0);
  const [lines, setLines] = useState<LineDraft[]>([]);
  const write = useWrite(() => {
    onOpenChange(false);
    setLines([]);
    onSaved();
  });
  const fromId = from || stores[0]?.id || 0;
  const toId = to || stores.find((s) => s.id !== fromId)?.id || 0;
  const shown = lines.length > 0 ? lines : items[0] ? [newLine(items[0])] : [];
  const save = () =>
    write.run(() =>
      service.createStockTransfer({
        from_store_id: fromId,
        to_store_id: toId,
        items: shown.map((l) => ({
          inventory_item_id: l.itemId,
          quantity: numberField(l.quantity),
          unit: l.unit,
        })),
      }),
    );
  const storeOptions = stores.map((s) => (
    <option key={s.id} value={s.id}>
      {s.name}
    </option>
  ));
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="New Stock Transfer"
      description="Move stock from one store of the outlet to another; all lines move or none"
      submitLabel="Transfer Stock"
      onSubmit={() => void save()}
      busy={write.busy}
      error={write.error}
      className="max-w-2xl"
    >
      <div className="grid grid-cols-2 gap-3">
        <LabeledSelect
          id="transfer-from"
          label="From Store"
          value={fromId || ''}
          onChange={(e) => setFrom(Number(e.target.value))}
        >
          {storeOptions}
        </LabeledSelect>
        <LabeledSelect
          id="transfer-to"
          label="To Store"
          value={toId || ''}
          onChange={(e) => setTo(Number(e.target.value))}
        >
          {storeOptions}
        </LabeledSelect>
      </div>
      <ItemLines idPrefix="transfer" lines={shown} items={items} onChange={setLines} />
    </FormDialog>
  );
}
