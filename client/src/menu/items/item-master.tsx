import { AlertTriangle, Pencil, Plus, Search, Tags, IndianRupee } from 'lucide-react';
import { useState } from 'react';
import { formatRupees } from '@/core/money';
import { menuService, type MenuService } from '@/data/menu/menu-service';
import { Badge, Button, EmptyState, Input, NativeSelect } from '@/ui';
import { QuickCreateItemDialog } from '../editor/quick-create-item-dialog';
import type { MenuPageProps } from '../menu-page-props';
import { dietaryMarker, itemNeedsAttention } from '../menu-rules';
import { SelectionTable, useSelection } from '../selection-table';
import { usePageData } from '../use-page-data';
import { AssignDialog, type AssignService } from './assign-dialog';
import { BulkPriceDialog, type BulkPriceService } from './bulk-price-dialog';
import { filterItems } from './item-filters';

type ItemMasterService = Pick<
  MenuService,
  'getMenuItems' | 'getCategories' | 'toggleItemAvailability'
> &
  AssignService &
  BulkPriceService;

const DIETARY_FILTERS = [
  { value: 'all', label: 'All Dietary' },
  { value: 'veg', label: '🟢 Veg Only' },
  { value: 'non_veg', label: '🔴 Non-Veg' },
  { value: 'vegan', label: '🌱 Vegan' },
  { value: 'egg', label: '🟡 Egg' },
];

const HEADINGS = [
  'Dish Name',
  'Category',
  'Base Price',
  'Availability',
  'Flags / Issues',
  'Actions',
];

/** The business-wide dish table: filters, selection, bulk price and assignment, availability. */
export function ItemMaster({
  params,
  openFullEditor,
  service = menuService,
}: Pick<MenuPageProps, 'params' | 'openFullEditor'> & { service?: ItemMasterService }) {
  const { data, reload } = usePageData(
    async () => {
      const [items, categories] = await Promise.all([
        service.getMenuItems(0, '', 'all', 0, true),
        service.getCategories(),
      ]);
      return { items, categories };
    },
    { items: [], categories: [] },
  );
  const [categoryId, setCategoryId] = useState(0);
  const [search, setSearch] = useState('');
  const [dietary, setDietary] = useState('all');
  const [attention, setAttention] = useState(params.filter === 'attention');
  const selection = useSelection();
  const { selected, setSelected } = selection;
  const [pricing, setPricing] = useState(false);
  const [assigning, setAssigning] = useState(false);
  const [creating, setCreating] = useState(false);

  const rows = filterItems(data.items, { categoryId, search, dietary, attention });
  const ids = [...selected];
  const afterBulk = () => {
    setSelected(new Set());
    void reload();
  };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-2xl font-bold">Item Master Catalog</h1>
            <Badge variant="module">{rows.length} Dishes</Badge>
          </div>
          <p className="text-sm text-muted-foreground">
            Filterable business-wide catalog with bulk selection &amp; instant availability toggles.
          </p>
        </div>
        <Button variant="module" className="ml-auto" onClick={() => setCreating(true)}>
          <Plus /> Quick Create Dish
        </Button>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="w-72"
          icon={<Search />}
          aria-label="Search dishes"
          placeholder="Search dishes by name or description..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <NativeSelect
          className="w-56"
          aria-label="Category"
          value={categoryId}
          onChange={(e) => setCategoryId(Number(e.target.value))}
        >
          <option value={0}>All Categories</option>
          {data.categories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </NativeSelect>
        <NativeSelect
          className="w-44"
          aria-label="Dietary Filter"
          value={dietary}
          onChange={(e) => setDietary(e.target.value)}
        >
          {DIETARY_FILTERS.map((d) => (
            <option key={d.value} value={d.value}>
              {d.label}
            </option>
          ))}
        </NativeSelect>
        <Button variant="choice" aria-pressed={attention} onClick={() => setAttention((a) => !a)}>
          <AlertTriangle /> Missing Data Flags
        </Button>
      </div>

      {selected.size > 0 && (
        <div
          role="region"
          aria-label="Selection"
          className="flex flex-wrap items-center gap-2 rounded-md border border-module bg-module-subtle p-2 text-sm"
        >
          <span className="font-semibold">{selected.size} item(s) selected</span>
          <Button size="sm" variant="outline" onClick={() => setPricing(true)}>
            <IndianRupee /> Update Prices
          </Button>
          <Button size="sm" variant="outline" onClick={() => setAssigning(true)}>
            <Tags /> Assign Category/Menu
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setSelected(new Set())}>
            Deselect All
          </Button>
        </div>
      )}

      <SelectionTable
        label="Item Master"
        rows={rows}
        selection={selection}
        headings={HEADINGS}
        empty={<EmptyState title="No dishes match these filters" />}
        cells={(item) => (
          <>
            <td className="p-3">
              <div className="font-medium">
                {dietaryMarker(item.dietary_type)} {item.name}
              </div>
              <div className="text-xs text-muted-foreground">/{item.slug}</div>
            </td>
            <td className="p-3">
              <Badge variant="outline">{item.category_name}</Badge>
            </td>
            <td className="p-3 font-semibold">{formatRupees(item.price)}</td>
            <td className="p-3">
              <Button
                size="xs"
                variant={item.is_available ? 'outline' : 'destructive'}
                onClick={() =>
                  void service
                    .toggleItemAvailability(item.id, !item.is_available)
                    .then(() => reload())
                }
              >
                {item.is_available ? 'In Stock' : 'Out of Stock'}
              </Button>
            </td>
            <td className="p-3">
              {itemNeedsAttention(item) ? (
                <Badge variant="warning">
                  <AlertTriangle className="size-3" /> Needs Config
                </Badge>
              ) : (
                <Badge variant="success">Complete</Badge>
              )}
            </td>
            <td className="p-3">
              <Button
                size="icon-sm"
                variant="ghost"
                title="Edit 9-Tab Item"
                aria-label={`Edit 9-Tab Item ${item.name}`}
                onClick={() => openFullEditor(item.id)}
              >
                <Pencil />
              </Button>
            </td>
          </>
        )}
      />

      <BulkPriceDialog
        open={pricing}
        itemIds={ids}
        onClose={() => setPricing(false)}
        onSuccess={afterBulk}
        service={service}
      />
      <AssignDialog
        open={assigning}
        itemIds={ids}
        onClose={() => setAssigning(false)}
        onSuccess={afterBulk}
        service={service}
      />
      <QuickCreateItemDialog
        open={creating}
        onClose={() => setCreating(false)}
        onCreated={(item, openEditor) => {
          void reload();
          if (openEditor) openFullEditor(item.id);
        }}
      />
    </div>
  );
}

export default function Page({ params, openFullEditor }: MenuPageProps) {
  return <ItemMaster params={params} openFullEditor={openFullEditor} />;
}
