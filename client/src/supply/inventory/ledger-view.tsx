import { useOutletProfile } from '@/core/use-outlet-profile';
import { formatRupees } from '@/core/money';
import { outletDateTime } from '@/core/outlet-clock';
import type { StockMovement } from '@/data/inventory/inventory-service';
import { Badge, EmptyState } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { kindLabel, quantityText } from './inventory-model';

/** The movement ledger, newest first: every change of stock with its value and who made it. */
export function LedgerView({ movements }: { movements: StockMovement[] }) {
  const clock = useOutletProfile();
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
        rows={movements}
        rowKey={(m) => m.id}
        empty={<EmptyState title="No stock movements yet" />}
      />
    </SectionCard>
  );
}
