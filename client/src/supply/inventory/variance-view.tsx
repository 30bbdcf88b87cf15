import { useEffect, useState } from 'react';
import { formatRupees } from '@/core/money';
import { businessDate, outletDateTime } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type {
  InventoryService,
  UsageVariance,
  VarianceReport,
} from '@/data/inventory/inventory-service';
import { EmptyState, LabeledInput, cn } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { StatCard } from '../stat-card';
import { quantityText, shiftDate } from './inventory-model';

const counted = (v: UsageVariance, text: (n: number) => string) =>
  v.variance_quantity === null ? (
    <span className="text-muted-foreground">Not counted</span>
  ) : (
    text(v.variance_quantity)
  );

/**
 * "Theoretical vs Actual Usage": per ingredient, what the period's sales × recipes should have
 * used against what the stock takes of the period found, with the difference in quantity and
 * rupees. A stock take is a manual adjustment whose reason starts with "Stock take".
 */
export function VarianceView({ service }: { service: InventoryService }) {
  const clock = useOutletProfile();
  const [to, setTo] = useState(() => businessDate(new Date(), clock));
  const [from, setFrom] = useState(() => shiftDate(businessDate(new Date(), clock), 6));
  const [report, setReport] = useState<VarianceReport>();
  useEffect(() => {
    if (!from || !to || from > to) return;
    let live = true;
    void service.getVariance(from, to).then((r) => live && setReport(r));
    return () => {
      live = false;
    };
  }, [service, from, to]);

  const columns: Column<UsageVariance>[] = [
    {
      header: 'Ingredient',
      cell: (v) => <span className="font-medium">{v.inventory_item_name}</span>,
    },
    {
      header: 'Theoretical Usage',
      cell: (v) => `${quantityText(v.theoretical_usage)} ${v.unit}`,
    },
    {
      header: 'Actual Usage',
      cell: (v) => (v.actual_usage === null ? '—' : `${quantityText(v.actual_usage)} ${v.unit}`),
    },
    {
      header: 'Variance (Qty)',
      cell: (v) => counted(v, (n) => `${n > 0 ? '+' : ''}${quantityText(n)} ${v.unit}`),
    },
    {
      header: 'Variance (₹)',
      cell: (v) =>
        v.variance_value === null ? (
          '—'
        ) : (
          <span className={cn(v.variance_value > 0 && 'font-semibold text-destructive')}>
            {formatRupees(v.variance_value)}
          </span>
        ),
    },
    { header: 'Stock Takes', cell: (v) => v.stock_takes },
    {
      header: 'Last Counted',
      cell: (v) => (v.last_counted_at ? outletDateTime(v.last_counted_at, clock) : '—'),
    },
  ];
  const items = report?.items ?? [];
  const counts = items.filter((v) => v.stock_takes > 0).length;
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Ingredients Used" value={items.length} caption="By sales × recipes" />
        <StatCard label="Counted" value={counts} caption="With a stock take in the period" />
        <StatCard
          label="Unexplained Usage"
          value={formatRupees(report?.total_variance_value ?? 0)}
          caption="Beyond what recipes imply"
        />
        <StatCard label="Period" value={`${from} – ${to}`} caption="Business days" />
      </div>
      <SectionCard
        title="Theoretical vs Actual Usage"
        description="Usage implied by sales × recipes against stock counted in stock takes (adjustments with the reason “Stock take”)"
        action={
          <div className="flex items-end gap-2">
            <LabeledInput
              id="variance-from"
              label="From"
              type="date"
              value={from}
              max={to}
              onChange={(e) => setFrom(e.target.value)}
            />
            <LabeledInput
              id="variance-to"
              label="To"
              type="date"
              value={to}
              min={from}
              onChange={(e) => setTo(e.target.value)}
            />
          </div>
        }
      >
        <PagedTable
          label="Theoretical vs Actual Usage"
          columns={columns}
          rows={items}
          rowKey={(v) => v.inventory_item_id}
          empty={
            <EmptyState
              title="No usage in this period"
              description="Sell dishes with recipes, or log a stock take, to compare usage."
            />
          }
        />
      </SectionCard>
    </div>
  );
}
