import { BookPlus, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PageProps } from '@/core/page-registry';
import {
  inventoryService,
  type InventoryItem,
  type InventoryService,
  type Recipe,
  type UnmappedSale,
} from '@/data/inventory/inventory-service';
import { menuService, type AddonGroup, type MenuItem } from '@/data/menu/menu-service';
import { Button, cn } from '@/ui';
import { CompletenessGuard } from './completeness-guard';
import { RecipeDialog } from './recipe-dialog';
import { dishesWithoutRecipe, recipeViewFromPage } from './recipe-model';
import { FoodCostMatrix, RecipeDashboard, YieldScaler } from './recipe-views';

/** Where the dialog finds the dishes, variants and add-on options a recipe can make. */
export interface DishCatalogue {
  getMenuItems(): Promise<MenuItem[]>;
  getAddonGroups?(): Promise<AddonGroup[]>;
}

/**
 * "Recipe Management": recipes of the menu's dishes with their cost per portion and food
 * cost %, a batch scaler and a profitability matrix. Costs come from the server, which costs
 * every line at the ingredient's current cost.
 */
export function RecipePage({
  pageId,
  service = inventoryService,
  menu = menuService,
}: Pick<PageProps, 'pageId'> & { service?: InventoryService; menu?: DishCatalogue }) {
  const [recipes, setRecipes] = useState<Recipe[]>([]);
  const [items, setItems] = useState<InventoryItem[]>([]);
  const [dishes, setDishes] = useState<MenuItem[]>([]);
  const [addonGroups, setAddonGroups] = useState<AddonGroup[]>([]);
  const [unsold, setUnsold] = useState<UnmappedSale[]>([]);
  const [loading, setLoading] = useState(true);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [scaling, setScaling] = useState(false);
  const [portions, setPortions] = useState(50);
  const [dialog, setDialog] = useState<{ editing: Recipe | null } | null>(null);
  const [error, setError] = useState('');
  const run = useRef(0);

  const load = useCallback(
    async (force = false) => {
      const mine = ++run.current;
      setLoading(true);
      const [r, i, d, u, g] = await Promise.all([
        service.getRecipes(force),
        service.getInventoryItems(force),
        menu.getMenuItems(),
        service.getUnmappedSales(7, force),
        menu.getAddonGroups?.() ?? [],
      ]);
      if (mine !== run.current) return;
      setRecipes([...r]);
      setUnsold(u);
      setItems([...i]);
      setDishes(d);
      setAddonGroups(g);
      setSelectedId((id) => (r.some((x) => x.id === id) ? id : (r[0]?.id ?? null)));
      setLoading(false);
    },
    [service, menu],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load();
  }, [load]);

  // A sidebar choice leaves the scaler that "Scale Batch" opened.
  const [shownPage, setShownPage] = useState(pageId);
  if (shownPage !== pageId) {
    setShownPage(pageId);
    setScaling(false);
  }

  const view = scaling ? 'yield' : recipeViewFromPage(pageId);
  const selected = recipes.find((r) => r.id === selectedId);

  async function remove(recipe: Recipe) {
    setError('');
    const result = await service.deleteRecipe(recipe.id);
    if (!result.ok) setError(result.error);
    await load();
  }

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold"> Recipe Management &amp; BOM Formulation</h1>
          <p className="text-sm text-muted-foreground">
            Bill of Materials (BOM), recipe yields, food cost % calculation, and portion scaling
          </p>
        </div>
        <div className="ml-auto flex items-center gap-2">
          <Button variant="outline" disabled={loading} onClick={() => void load(true)}>
            <RefreshCw className={cn(loading && 'animate-spin')} /> Refresh
          </Button>
          <Button variant="module" onClick={() => setDialog({ editing: null })}>
            <BookPlus /> Create Recipe Formulator
          </Button>
        </div>
      </div>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}

      {view === 'dashboard' && <CompletenessGuard sales={unsold} />}
      {view === 'dashboard' && (
        <RecipeDashboard
          recipes={recipes}
          unmapped={dishesWithoutRecipe(dishes, recipes)}
          onScale={(r) => {
            setSelectedId(r.id);
            setScaling(true);
          }}
          onEdit={(r) => setDialog({ editing: r })}
          onDelete={(r) => void remove(r)}
        />
      )}
      {view === 'yield' && (
        <YieldScaler recipe={selected} portions={portions} onPortions={setPortions} />
      )}
      {view === 'costing' && <FoodCostMatrix recipes={recipes} />}

      <RecipeDialog
        open={dialog !== null}
        onOpenChange={(open) => !open && setDialog(null)}
        editing={dialog?.editing ?? null}
        dishes={dishes}
        addonGroups={addonGroups}
        items={items}
        service={service}
        onSaved={() => void load()}
      />
    </div>
  );
}

export default function RecipeManagementPage(props: PageProps) {
  return <RecipePage pageId={props.pageId} />;
}
