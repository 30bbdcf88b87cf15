import { AlertTriangle, ChevronDown, ChevronRight, GripVertical, Search } from 'lucide-react';
import { useState } from 'react';
import type { MenuCategory, MenuItem } from '@/data/menu/menu-service';
import { Badge, Button, cn, Input } from '@/ui';
import { rupees } from '../menu-display';
import { dietaryMarker, inCategory, itemNeedsAttention } from '../menu-rules';

/** What the builder has selected: the menu (root), a category or a dish. */
export type TreeSelection =
  { kind: 'menu' } | { kind: 'category'; id: number } | { kind: 'item'; id: number };

/** One category row as the tree shows it: the dishes listed under it once expanded. */
export interface TreeCategory {
  category: MenuCategory;
  /** Every dish of the category (the count). */
  count: number;
  /** The dishes shown under it: all, or those matching the search. */
  items: MenuItem[];
  /** Open because the search found dishes in it. */
  forcedOpen: boolean;
}

/** Dishes by their stored place; equal places keep the given order. */
const byPlace = (items: MenuItem[]) =>
  [...items].sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0));

/**
 * The tree's rows for a search text: without one, every category with all its dishes; with
 * one, the categories whose name matches (with all their dishes) and those holding matching
 * dishes (with those dishes only, shown open). Matching ignores case and surrounding spaces.
 */
export function treeRows(
  categories: readonly MenuCategory[],
  items: readonly MenuItem[],
  search: string,
): TreeCategory[] {
  const needle = search.trim().toLowerCase();
  const rows: TreeCategory[] = [];
  for (const category of categories) {
    const all = byPlace(items.filter((i) => inCategory(i, category.id)));
    if (!needle || category.name.toLowerCase().includes(needle)) {
      rows.push({ category, count: all.length, items: all, forcedOpen: false });
      continue;
    }
    const found = all.filter((i) => i.name.toLowerCase().includes(needle));
    if (found.length > 0)
      rows.push({ category, count: all.length, items: found, forcedOpen: true });
  }
  return rows;
}

/** The ids (of categories, or of one category's dishes) in their new order after `moved` is
 * dropped on `target`'s place. */
export function movedOrder(ids: readonly number[], moved: number, target: number): number[] {
  const from = ids.indexOf(moved);
  const to = ids.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const next = ids.filter((id) => id !== moved);
  next.splice(to, 0, moved);
  return next;
}

const rowClass = (selected: boolean) =>
  cn(
    'flex w-full min-w-0 items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent',
    selected && 'bg-module-subtle font-semibold text-module',
  );

export function HierarchyTree({
  rootName,
  categories,
  items,
  selection,
  onSelect,
  expanded,
  onToggle,
  onReorder,
  onReorderItems,
  needsAttention = itemNeedsAttention,
}: {
  rootName: string;
  categories: MenuCategory[];
  items: MenuItem[];
  selection: TreeSelection;
  onSelect: (selection: TreeSelection) => void;
  expanded: ReadonlySet<number>;
  onToggle: (categoryId: number) => void;
  /** Category ids in their new order after a drag and drop. */
  onReorder: (ids: number[]) => void;
  /** The dish ids of a category in their new order after a drag and drop. */
  onReorderItems?: (categoryId: number, ids: number[]) => void;
  /** The attention rule with the module's settings applied. */
  needsAttention?: (item: MenuItem) => boolean;
}) {
  const [search, setSearch] = useState('');
  const [dragged, setDragged] = useState<number | null>(null);
  const [draggedItem, setDraggedItem] = useState<{ id: number; category: number } | null>(null);
  const rows = treeRows(categories, items, search);
  // Reordering a filtered tree would hide where the category or dish lands.
  const canDrag = search.trim() === '';
  const canDragItems = canDrag && onReorderItems !== undefined;
  const isSelected = (kind: TreeSelection['kind'], id?: number) =>
    selection.kind === kind && (kind === 'menu' || ('id' in selection && selection.id === id));

  return (
    <section aria-label="Menu Hierarchy Tree" className="flex min-h-0 flex-col gap-3">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-semibold">Menu Hierarchy Tree</h2>
        <Badge variant="secondary">{items.length} Dishes Total</Badge>
      </div>
      <Input
        aria-label="Search categories or dishes..."
        placeholder="Search categories or dishes..."
        icon={<Search />}
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      <div role="tree" aria-label="Menu hierarchy" className="min-h-0 flex-1 overflow-y-auto">
        <button
          type="button"
          role="treeitem"
          aria-selected={isSelected('menu')}
          className={rowClass(isSelected('menu'))}
          onClick={() => onSelect({ kind: 'menu' })}
        >
          <span className="truncate">{rootName}</span>
          <Badge variant="outline">Root</Badge>
        </button>
        {rows.map(({ category, count, items: shown, forcedOpen }) => {
          const open = forcedOpen || expanded.has(category.id);
          return (
            <div
              key={category.id}
              role="group"
              aria-label={category.name}
              className="ml-3"
              draggable={canDrag}
              onDragStart={() => setDragged(category.id)}
              onDragEnd={() => setDragged(null)}
              onDragOver={(e) => {
                if (dragged !== null) e.preventDefault();
              }}
              onDrop={(e) => {
                e.preventDefault();
                if (dragged === null || dragged === category.id) return;
                const ids = categories.map((c) => c.id);
                onReorder(movedOrder(ids, dragged, category.id));
                setDragged(null);
              }}
            >
              <div className="flex items-center gap-1">
                {canDrag && (
                  <GripVertical className="size-3.5 shrink-0 cursor-grab opacity-40" aria-hidden />
                )}
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`${open ? 'Collapse' : 'Expand'} ${category.name}`}
                  aria-expanded={open}
                  onClick={() => onToggle(category.id)}
                >
                  {open ? <ChevronDown /> : <ChevronRight />}
                </Button>
                <button
                  type="button"
                  role="treeitem"
                  aria-selected={isSelected('category', category.id)}
                  className={rowClass(isSelected('category', category.id))}
                  onClick={() => onSelect({ kind: 'category', id: category.id })}
                >
                  <span className="flex-1 truncate">{category.name}</span>
                  <span className="text-xs text-muted-foreground">{count}</span>
                </button>
              </div>
              {open && (
                <div className="ml-7">
                  {shown.length === 0 && (
                    <p className="px-2 py-1 text-xs text-muted-foreground">No items in category</p>
                  )}
                  {shown.map((item) => (
                    <button
                      key={item.id}
                      type="button"
                      role="treeitem"
                      aria-selected={isSelected('item', item.id)}
                      className={rowClass(isSelected('item', item.id))}
                      onClick={() => onSelect({ kind: 'item', id: item.id })}
                      draggable={canDragItems}
                      onDragStart={(e) => {
                        // A dish moves within its category; the category stays where it is.
                        e.stopPropagation();
                        setDraggedItem({ id: item.id, category: category.id });
                      }}
                      onDragEnd={(e) => {
                        e.stopPropagation();
                        setDraggedItem(null);
                      }}
                      onDragOver={(e) => {
                        if (draggedItem?.category === category.id) e.preventDefault();
                      }}
                      onDrop={(e) => {
                        if (draggedItem === null) return;
                        e.preventDefault();
                        e.stopPropagation();
                        setDraggedItem(null);
                        if (draggedItem.category !== category.id || draggedItem.id === item.id)
                          return;
                        const ids = shown.map((i) => i.id);
                        onReorderItems?.(category.id, movedOrder(ids, draggedItem.id, item.id));
                      }}
                    >
                      {canDragItems && (
                        <GripVertical
                          className="size-3 shrink-0 cursor-grab opacity-30"
                          aria-hidden
                        />
                      )}
                      <span aria-hidden>{dietaryMarker(item.dietary_type)}</span>
                      <span className="flex-1 truncate">{item.name}</span>
                      {needsAttention(item) ? (
                        <AlertTriangle
                          className="size-4 text-amber-500"
                          aria-label="Incomplete dish"
                        />
                      ) : (
                        <span className="text-xs tabular-nums">{rupees(item.price)}</span>
                      )}
                    </button>
                  ))}
                </div>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
