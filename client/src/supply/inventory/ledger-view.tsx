import { useOutletProfile } from '@/core/use-outlet-profile';
import { formatRupees } from '@/core/money';
import { outletDateTime } from '@/core/outlet-clock';
import { useState } from 'react';
import {
  LEDGER_PAGE,
  type InventoryService,
  type StockMovement,
} from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { kindLabel, quantityText } from './inventory-model';

/**
 * The movement ledger, newest first: every change of stock with its value and who made it. The
 * server answers a page of movements at a time; older pages load on demand.
 */
export function LedgerView({
  movements,
  service,
}: {
  movements: StockMovement[];
  service?: Pick<InventoryService, 'getOlderMovements'>;
}) {
  const clock = useOutletProfile();
  const [older, setOlder] = useState<StockMovement[]>([]);
  const [loading, setLoading] = useState(false);
  const [end, setEnd] = useState(false);
  const rows = [...movements, ...older];
  const more = service && !end && rows.length > 0 && rows.length % LEDGER_PAGE === 0;
  async function loadOlder() {
    if (!service) return;
    setLoading(true);
    const page = await service.getOlderMovements(rows[rows.length - 1].id);
    setOlder((o) => [...o, ...page]);
    setEnd(page.length < LEDGER_PAGE);
    setLoading(false);
  }
  const columns: Column<StockMovement>[] = [
    { header: 'Timestamp', cell: (m) => outletDateTime(m.created_at, clock) },
    { header: 'Store', cell: (m) => m.store_name },
    { header: 'Ingredient', cell: (m) => m.inventory_item_name },
    { header: 'Kind', cell: (m) => <Badge variant="outline">{kindLabel(m.kind)}</Badge> },
    {
      header: 'Movement',
      cell: (m) =>
        m.movement_type === 'in' ? (
          <span className="font-semibold text-emerald-600">+ IN</span>
        ) : (
          <span className="font-semibold text-destructive">- OUT</span>
        ),
    },
    { header: 'Quantity', cell: (m) => `${quantityText(m.quantity)} ${m.unit}`.trim() },
    { header: 'Unit Cost', cell: (m) => formatRupees(m.unit_cost) },
    { header: 'Value', cell: (m) => formatRupees(m.value) },
    { header: 'Reason / Reference', cell: (m) => m.reason },
    { header: 'Logged By', cell: (m) => m.created_by_name || 'System' },
  ];
  return (
    <SectionCard
      title="Stock Movement Audit Trail"
      description="Chronological log of stock IN / OUT movements, POS recipe deductions, purchase receipts, and wastage"
    >
      <PagedTable
        label="Stock Movement Audit Trail"
        columns={columns}
        rows={rows}
        rowKey={(m) => m.id}
        empty={<EmptyState title="No stock movements yet" />}
      />
      {more && (
        <div className="flex justify-center p-3">
          <Button variant="outline" size="sm" disabled={loading} onClick={() => void loadOlder()}>
            Load Older Movements
          </Button>
        </div>
      )}
    </SectionCard>
  );
}
