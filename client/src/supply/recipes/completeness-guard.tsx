import { formatRupees } from '@/core/money';
import type { UnmappedSale } from '@/data/inventory/inventory-service';
import { Badge, EmptyState } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';

const KIND_LABEL: Record<UnmappedSale['kind'], string> = {
  dish: 'Dish',
  variant: 'Variant',
  addon: 'Add-on',
};

/** How the guard names what sold: "Dish (Variant)", the dish, or the add-on. */
export function unmappedLabel(u: UnmappedSale): string {
  if (u.kind === 'addon') return u.addon_name;
  return u.variant_name ? `${u.item_name} (${u.variant_name})` : u.item_name;
}

const columns: Column<UnmappedSale>[] = [
  { header: 'Sold Item', cell: (u) => <span className="font-medium">{unmappedLabel(u)}</span> },
  { header: 'Kind', cell: (u) => <Badge variant="outline">{KIND_LABEL[u.kind]}</Badge> },
  { header: 'Quantity Sold', cell: (u) => u.quantity_sold },
  { header: 'Orders', cell: (u) => u.order_count },
  { header: 'Sales (7 Days)', cell: (u) => formatRupees(u.sales_amount) },
];

/**
 * "Recipe Completeness Guard": what sold in the last seven days without a recipe. Those sales
 * took nothing from stock, so theoretical usage misses them and the stock takes show them as
 * unexplained loss.
 */
export function CompletenessGuard({ sales }: { sales: UnmappedSale[] }) {
  return (
    <SectionCard
      title="Recipe Completeness Guard"
      description="Dishes, variants and add-ons sold in the last 7 days without a recipe: their sales moved no stock"
    >
      <PagedTable
        label="Recipe Completeness Guard"
        columns={columns}
        rows={sales}
        rowKey={(u) => `${u.kind}-${u.menu_item_id ?? 0}-${u.variant_id ?? 0}-${u.addon_name}`}
        empty={
          <EmptyState
            title="Every item sold has a recipe"
            description="Nothing sold in the last 7 days without taking its ingredients from stock."
          />
        }
      />
    </SectionCard>
  );
}
