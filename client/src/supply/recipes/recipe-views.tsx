import { Pencil, Scale, Trash2 } from 'lucide-react';
import { formatRupees } from '@/core/money';
import type { Recipe } from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState, cn } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { StatCard } from '../stat-card';
import {
  countedPercent,
  isHighlyProfitable,
  recipeFigures,
  scaledLine,
  type UnmappedDish,
} from './recipe-model';

const noRecipes = (
  <EmptyState
    title="No recipes yet"
    description="Create a recipe formulation to cost a dish from its raw materials."
  />
);

/** The four cards, the BOM master table and the dishes no recipe covers. */
export function RecipeDashboard({
  recipes,
  unmapped,
  onScale,
  onEdit,
  onDelete,
}: {
  recipes: Recipe[];
  unmapped: UnmappedDish[];
  onScale(recipe: Recipe): void;
  onEdit(recipe: Recipe): void;
  onDelete(recipe: Recipe): void;
}) {
  const f = recipeFigures(recipes);
  const columns: Column<Recipe>[] = [
    {
      header: 'Dish & Variant',
      cell: (r) => (
        <div>
          <div className="font-medium">{r.menu_item_name}</div>
          <div className="text-xs text-muted-foreground">{r.variant_name}</div>
        </div>
      ),
    },
    { header: 'Ingredient Count', cell: (r) => `${r.ingredients.length} Ingredients` },
    { header: 'Total BOM Cost', cell: (r) => formatRupees(r.total_bom_cost) },
    { header: 'Selling Price', cell: (r) => formatRupees(r.selling_price || 0) },
    {
      header: 'Food Cost %',
      cell: (r) => {
        const p = r.food_cost_percentage || 0;
        return <Badge variant={p > 30 ? 'destructive' : 'success'}>{p.toFixed(1)}%</Badge>;
      },
    },
    {
      header: 'Actions',
      cell: (r) => (
        <div className="flex gap-1">
          <Button size="sm" variant="outline" onClick={() => onScale(r)}>
            <Scale /> Scale Batch
          </Button>
          <Button
            size="icon"
            variant="ghost"
            aria-label={`Edit ${r.name}`}
            onClick={() => onEdit(r)}
          >
            <Pencil />
          </Button>
          <Button
            size="icon"
            variant="ghost"
            aria-label={`Delete ${r.name}`}
            onClick={() => onDelete(r)}
          >
            <Trash2 />
          </Button>
        </div>
      ),
    },
  ];
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Configured Recipes" value={f.count} caption="Active BOM Formulations" />
        <StatCard
          label="Avg. Food Cost %"
          value={`${f.avgFoodCost.toFixed(1)}%`}
          caption="Target Threshold: < 28%"
        />
        <StatCard
          label="Avg. BOM Dish Cost"
          value={`₹${f.avgBomCost.toFixed(2)}`}
          caption="Raw material cost per portion"
        />
        <StatCard
          label="Profit Margin %"
          value={`${f.margin.toFixed(1)}%`}
          caption="Gross Margin"
        />
      </div>
      <SectionCard
        title="Dish Recipe BOM Master Table"
        description="Complete ingredients breakdown and raw cost calculation per portion"
      >
        <PagedTable
          label="Dish Recipe BOM Master Table"
          columns={columns}
          rows={recipes}
          rowKey={(r) => r.id}
          empty={noRecipes}
        />
      </SectionCard>
      {unmapped.length > 0 && (
        <SectionCard
          title="Dishes Without a Recipe"
          description="Selling these moves no stock: give each a recipe so usage and costs add up"
        >
          <ul className="flex flex-wrap gap-2 p-4 pt-0" aria-label="Dishes Without a Recipe">
            {unmapped.map((d) => (
              <li key={`${d.menu_item_id}-${d.variant_id ?? 0}`}>
                <Badge variant="warning">{d.label}</Badge>
              </li>
            ))}
          </ul>
        </SectionCard>
      )}
    </div>
  );
}

export const PORTION_CHOICES = [10, 25, 50, 100];

/** The batch scaler: each line's quantity and cost for the chosen number of portions. */
export function YieldScaler({
  recipe,
  portions,
  onPortions,
}: {
  recipe: Recipe | undefined;
  portions: number;
  onPortions(portions: number): void;
}) {
  return (
    <SectionCard
      title="Kitchen Batch Prep Yield Scaler"
      description="Automatically scale ingredient raw quantities based on batch order target portions"
      action={
        <div className="flex items-center gap-2 text-sm">
          <span>Target Portions:</span>
          {PORTION_CHOICES.map((p) => (
            <Button
              key={p}
              size="sm"
              variant="choice"
              aria-pressed={p === portions}
              onClick={() => onPortions(p)}
            >
              {p}
            </Button>
          ))}
        </div>
      }
    >
      {!recipe ? (
        <p className="p-4 text-sm text-muted-foreground">No recipe selected for scaling.</p>
      ) : (
        <div className="flex flex-col gap-3 p-4 pt-0">
          <div className="flex flex-wrap items-center justify-between gap-3 rounded-md bg-module-subtle p-3">
            <div>
              <div className="text-xs text-muted-foreground">Scaling Active Recipe</div>
              <div className="font-semibold">
                {recipe.menu_item_name} ({recipe.variant_name})
              </div>
            </div>
            <div className="text-right">
              <div className="text-xs text-muted-foreground">Total Batch Material Cost</div>
              <div className="text-lg font-bold" data-testid="batch-cost">
                {formatRupees(recipe.total_bom_cost * portions)}
              </div>
            </div>
          </div>
          <table className="w-full text-sm" aria-label="Scaled ingredients">
            <thead>
              <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
                <th className="p-2">Raw Ingredient</th>
                <th>Unit Portion (1 Portion)</th>
                <th>Scaled Quantity ({portions} Portions)</th>
                <th>Batch Ingredient Cost</th>
              </tr>
            </thead>
            <tbody>
              {recipe.ingredients.map((line) => {
                const s = scaledLine(line, recipe.yield_quantity, portions);
                return (
                  <tr
                    key={`${line.id}-${line.inventory_item_id}`}
                    className="border-b border-border"
                  >
                    <td className="p-2">{line.ingredient_name}</td>
                    <td>
                      {Math.round(s.perPortion * 1000) / 1000} {line.unit}
                    </td>
                    <td>
                      {s.quantity.toFixed(3)} {line.unit}
                    </td>
                    <td>{formatRupees(s.cost)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </SectionCard>
  );
}

/** Gross margin and food cost % of every dish, flagging those that cost too much. */
export function FoodCostMatrix({ recipes }: { recipes: Recipe[] }) {
  const columns: Column<Recipe>[] = [
    { header: 'Dish Name', cell: (r) => r.menu_item_name },
    { header: 'BOM Cost', cell: (r) => formatRupees(r.total_bom_cost) },
    { header: 'Selling Price', cell: (r) => formatRupees(r.selling_price || 0) },
    {
      header: 'Gross Margin (₹)',
      cell: (r) => formatRupees((r.selling_price || 0) - r.total_bom_cost),
    },
    { header: 'Food Cost %', cell: (r) => `${countedPercent(r).toFixed(1)}%` },
    {
      header: 'Profitability Status',
      cell: (r) => (
        <Badge
          variant={isHighlyProfitable(r) ? 'success' : 'destructive'}
          className={cn('whitespace-nowrap')}
        >
          {isHighlyProfitable(r) ? ' Highly Profitable' : ' High Food Cost'}
        </Badge>
      ),
    },
  ];
  return (
    <SectionCard
      title="Profitability & Food Cost % Matrix"
      description="Monitor gross profit margins and flag high cost % dishes needing portion/price adjustments"
    >
      <PagedTable
        label="Profitability & Food Cost % Matrix"
        columns={columns}
        rows={recipes}
        rowKey={(r) => r.id}
        empty={noRecipes}
      />
    </SectionCard>
  );
}
