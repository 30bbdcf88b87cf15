import { Eye, Plus, Rocket } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  menuService,
  type Menu,
  type MenuCategory,
  type MenuItem,
  type MenuService,
  type MenuSettings,
  type TaxGroup,
} from '@/data/menu/menu-service';
import { Badge, Button } from '@/ui';
import { QuickCreateItemDialog } from '../editor/quick-create-item-dialog';
import type { MenuPageProps } from '../menu-page-props';
import { needsAttention } from '../menu-display';
import { DetailPanel } from './detail-panel';
import { HierarchyTree, type TreeSelection } from './hierarchy-tree';
import { aggregatorFlags, validationIssues } from './menu-validation';
import { ValidationBar } from './validation-bar';

interface BuilderData {
  menus: Menu[];
  categories: MenuCategory[];
  items: MenuItem[];
  settings: MenuSettings | null;
  taxGroups: TaxGroup[];
}

const empty: BuilderData = { menus: [], categories: [], items: [], settings: null, taxGroups: [] };

/** The menu the builder shows: the requested one (1 when none was), else the first. */
export function selectedMenu(menus: readonly Menu[], requested?: number): Menu | undefined {
  return menus.find((m) => m.id === (requested ?? 1)) ?? menus[0];
}

/** Categories by their stored order; equal orders keep the service's order. */
const byOrder = (categories: MenuCategory[]) =>
  categories
    .map((c, i) => ({ c, i }))
    .sort((a, b) => a.c.sort_order - b.c.sort_order || a.i - b.i)
    .map(({ c }) => c);

/** The builder: the catalogue tree, the selected dish's details and the validation bar. */
export default function MenuBuilderWorkspace({
  params,
  navigate,
  openFullEditor,
  service = menuService,
}: MenuPageProps & { service?: MenuService }) {
  const [data, setData] = useState<BuilderData>(empty);
  const [selection, setSelection] = useState<TreeSelection>({ kind: 'menu' });
  const [expanded, setExpanded] = useState<Set<number>>(() => new Set([1, 2]));
  const [quickCreate, setQuickCreate] = useState(false);
  const latest = useRef(0);
  const requested = params.menuId;

  const load = useCallback(async () => {
    const run = ++latest.current;
    const [menus, categories, items, settings, taxGroups] = await Promise.all([
      service.getMenus(),
      service.getCategories(),
      service.getMenuItems(),
      service.getSettings(),
      service.getTaxGroups(),
    ]);
    // A slower earlier load never overwrites a later one.
    if (run !== latest.current) return;
    setData({
      menus: [...menus],
      categories: byOrder([...categories]),
      items: [...items],
      settings,
      taxGroups: [...taxGroups],
    });
  }, [service]);

  useEffect(() => {
    void load();
  }, [load, requested]);

  const menu = selectedMenu(data.menus, requested);
  const settings = data.settings ?? undefined;
  const issues = useMemo(() => validationIssues(data.items, settings), [data.items, settings]);
  const flags = useMemo(
    () => aggregatorFlags(data.items, data.categories, data.taxGroups),
    [data.items, data.categories, data.taxGroups],
  );
  const selectedItem =
    selection.kind === 'item' ? data.items.find((i) => i.id === selection.id) : undefined;

  const togglePublish = async () => {
    if (!menu) return;
    await service.updateMenu(menu.id, { status: menu.status === 'active' ? 'inactive' : 'active' });
    await load();
  };

  const reorder = async (ids: number[]) => {
    const byId = new Map(data.categories.map((c) => [c.id, c]));
    const ordered = ids.map((id) => byId.get(id)).filter((c): c is MenuCategory => !!c);
    setData((d) => ({ ...d, categories: ordered }));
    for (const [index, category] of ordered.entries()) {
      if (category.sort_order !== index + 1) {
        await service.updateCategory(category.id, { sort_order: index + 1 });
      }
    }
    await load();
  };

  const reorderItems = async (categoryId: number, ids: number[]) => {
    const place = new Map(ids.map((id, index) => [id, index + 1]));
    setData((d) => ({
      ...d,
      items: d.items.map((i) => (place.has(i.id) ? { ...i, sort_order: place.get(i.id) } : i)),
    }));
    try {
      await service.reorderItems(categoryId, ids);
    } finally {
      await load();
    }
  };

  const toggle = (id: number) =>
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex flex-wrap items-start justify-between gap-3 border-b border-border p-4">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-bold">
            {menu?.name ?? 'Menu Builder Workspace'}
            {menu && <Badge variant="module">{menu.type}</Badge>}
          </h1>
          <p className="text-sm text-muted-foreground">
            Drag-and-drop hierarchy panel on left, context-aware editor on right.
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" onClick={() => navigate('menu_preview', { menuId: menu?.id })}>
            <Eye aria-hidden /> Preview Live
          </Button>
          <Button variant="secondary" onClick={() => setQuickCreate(true)}>
            <Plus aria-hidden /> Quick Add Item
          </Button>
          {menu?.status === 'active' ? (
            <Button variant="outline" onClick={() => void togglePublish()}>
              Unpublish
            </Button>
          ) : (
            <Button variant="module" onClick={() => void togglePublish()}>
              <Rocket aria-hidden /> Publish Menu
            </Button>
          )}
        </div>
      </header>
      <div className="grid min-h-0 flex-1 gap-4 p-4 md:grid-cols-[minmax(16rem,2fr)_3fr]">
        <HierarchyTree
          rootName={menu?.name ?? 'All-Day Main Menu'}
          categories={data.categories}
          items={data.items}
          selection={selection}
          onSelect={setSelection}
          expanded={expanded}
          onToggle={toggle}
          onReorder={(ids) => void reorder(ids)}
          onReorderItems={(categoryId, ids) => void reorderItems(categoryId, ids)}
          needsAttention={(item) => needsAttention(item, settings)}
        />
        <div className="min-h-0 overflow-y-auto">
          <DetailPanel
            item={selectedItem}
            defaultHsn={data.settings?.default_hsn_sac_code || '996331'}
            onOpenEditor={openFullEditor}
          />
        </div>
      </div>
      <ValidationBar
        issues={issues}
        flags={flags}
        onFix={() => navigate('menu_items', { filter: 'attention' })}
      />
      <QuickCreateItemDialog
        open={quickCreate}
        service={service}
        onClose={() => setQuickCreate(false)}
        onCreated={(item, openEditor) => {
          void load();
          if (openEditor) openFullEditor(item.id);
        }}
      />
    </div>
  );
}
