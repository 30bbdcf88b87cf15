import { Trash2 } from 'lucide-react';
import { formatRupees } from '@/core/money';
import { outletDateTime } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type { StockMovement } from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { StatCard } from '../stat-card';
import {
  kindLabel,
  lossSummary,
  quantityText,
  type LossByDay,
  type LossByIngredient,
} from './inventory-model';

const dayColumns: Column<LossByDay>[] = [
  { header: 'Business Day', cell: (d) => d.day.split('-').reverse().join('/') },
  { header: 'Wastage', cell: (d) => formatRupees(d.wastage) },
  { header: 'Expiry', cell: (d) => formatRupees(d.expiry) },
  {
    header: 'Value Lost',
    cell: (d) => <span className="font-semibold">{formatRupees(d.value)}</span>,
  },
];

const ingredientColumns: Column<LossByIngredient>[] = [
  { header: 'Ingredient', cell: (i) => i.name },
  { header: 'Quantity Lost', cell: (i) => `${quantityText(i.quantity)} ${i.unit}`.trim() },
  { header: 'Entries', cell: (i) => i.entries },
  {
    header: 'Value Lost',
    cell: (i) => <span className="font-semibold">{formatRupees(i.value)}</span>,
  },
];

/** Wastage and expiry from the ledger, with the value lost per day and per ingredient. */
export function WastageView({
  movements,
  onRecord,
}: {
  movements: StockMovement[];
  onRecord(): void;
}) {
  const clock = useOutletProfile();
  const summary = lossSummary(movements, clock);
  const entryColumns: Column<StockMovement>[] = [
    { header: 'Timestamp', cell: (m) => outletDateTime(m.created_at, clock) },
    { header: 'Ingredient', cell: (m) => m.inventory_item_name },
    { header: 'Kind', cell: (m) => <Badge variant="warning">{kindLabel(m.kind)}</Badge> },
    { header: 'Quantity', cell: (m) => `${quantityText(m.quantity)} ${m.unit}`.trim() },
    { header: 'Value Lost', cell: (m) => formatRupees(m.value) },
    { header: 'Reason', cell: (m) => m.reason },
    { header: 'Logged By', cell: (m) => m.created_by_name || 'System' },
  ];
  const none = <EmptyState title="No wastage or expiry recorded" />;
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-3">
        <StatCard
          label="Total Value Lost"
          value={formatRupees(summary.total)}
          caption="Wastage and expiry in the ledger"
        />
        <StatCard
          label="Loss Entries"
          value={summary.movements.length}
          caption="Recorded write-offs"
        />
        <StatCard
          label="Ingredients Affected"
          value={summary.byIngredient.length}
          caption="Distinct raw materials"
        />
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <SectionCard title="Value Lost per Day" description="Wastage and expiry by business day">
          <PagedTable
            label="Value Lost per Day"
            columns={dayColumns}
            rows={summary.byDay}
            rowKey={(d) => d.day}
            empty={none}
          />
        </SectionCard>
        <SectionCard title="Value Lost per Ingredient" description="Largest losses first">
          <PagedTable
            label="Value Lost per Ingredient"
            columns={ingredientColumns}
            rows={summary.byIngredient}
            rowKey={(i) => i.id}
            empty={none}
          />
        </SectionCard>
      </div>
      <SectionCard
        title="Wastage & Expiry Register"
        description="Every stock write-off for spoilage, damage or expiry"
        action={
          <Button variant="module" onClick={onRecord}>
            <Trash2 /> Record Wastage
          </Button>
        }
      >
        <PagedTable
          label="Wastage & Expiry Register"
          columns={entryColumns}
          rows={summary.movements}
          rowKey={(m) => m.id}
          empty={none}
        />
      </SectionCard>
    </div>
  );
}
