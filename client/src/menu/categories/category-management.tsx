import { AlertTriangle, FolderPlus, Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { menuService, type MenuCategory, type MenuService } from '@/data/menu/menu-service';
import { Badge, Button, Card, FormDialog } from '@/ui';
import type { MenuPageProps } from '../menu-page-props';
import { usePageData } from '../use-page-data';
import { CategoryDialog, type CategoryFields } from './category-dialog';

export type CategoryService = Pick<
  MenuService,
  | 'getCategories'
  | 'getMenus'
  | 'getMenuItems'
  | 'createCategory'
  | 'updateCategory'
  | 'deleteCategory'
  | 'bulkUpdateItems'
>;

/** Where the dishes of a deleted category go. */
export const UNCATEGORISED = 'Uncategorised';

/**
 * Deletes a category; its dishes first move to "Uncategorised" (made when the business has
 * none), because a category that still holds dishes cannot go.
 */
export async function deleteCategoryMovingDishes(
  service: CategoryService,
  category: MenuCategory,
): Promise<void> {
  const dishes = (await service.getMenuItems(0, '', 'all', 0, true)).filter(
    (i) => i.category_id === category.id,
  );
  if (dishes.length > 0) {
    const isHome = (c: MenuCategory) => c.name.toLowerCase() === UNCATEGORISED.toLowerCase();
    if (isHome(category)) {
      throw new Error(`Move the dishes of "${UNCATEGORISED}" to another category first.`);
    }
    let home = (await service.getCategories()).find(isHome);
    if (!home) {
      await service.createCategory({ name: UNCATEGORISED, menu_ids: [] });
      home = (await service.getCategories(0, true)).find(isHome);
    }
    if (!home) throw new Error(`The category "${UNCATEGORISED}" could not be made.`);
    await service.bulkUpdateItems(
      dishes.map((d) => d.id),
      'assign_category',
      { category_id: home.id },
    );
  }
  await service.deleteCategory(category.id);
}

/** Categories with their slugs, order, dishes and menus; create, edit and delete. */
export function CategoryManagement({ service = menuService }: { service?: CategoryService }) {
  const { data, reload } = usePageData(
    async () => {
      const [categories, menus, items] = await Promise.all([
        service.getCategories(0, true),
        service.getMenus(),
        service.getMenuItems(),
      ]);
      return { categories, menus, items };
    },
    { categories: [], menus: [], items: [] },
  );
  const [editing, setEditing] = useState<MenuCategory | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [deleting, setDeleting] = useState<MenuCategory | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const moving = deleting ? data.items.filter((i) => i.category_id === deleting.id).length : 0;

  const open = (category: MenuCategory | null) => {
    setEditing(category);
    setDialogOpen(true);
  };
  const save = async (fields: CategoryFields) => {
    if (editing) await service.updateCategory(editing.id, fields);
    else await service.createCategory(fields);
    await reload();
  };
  const remove = async (category: MenuCategory) => {
    setBusy(true);
    setError('');
    try {
      await deleteCategoryMovingDishes(service, category);
      setDeleting(null);
      await reload();
    } catch (e) {
      const message = e instanceof Error ? e.message : String(e);
      if (deleting) setError(message);
      else setNotice(message);
    } finally {
      setBusy(false);
    }
  };
  const askToDelete = (category: MenuCategory) => {
    const held = data.items.filter((i) => i.category_id === category.id).length;
    setNotice('');
    if (held === 0) void remove(category);
    else {
      setError('');
      setDeleting(category);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-2xl font-bold">Category Management</h1>
            <Badge variant="module">{data.categories.length} Categories</Badge>
          </div>
          <p className="text-sm text-muted-foreground">
            Organize menu categories, slug URLs, display ordering &amp; menu target assignments.
          </p>
        </div>
        <Button variant="module" className="ml-auto" onClick={() => open(null)}>
          <FolderPlus /> Create Category
        </Button>
      </div>
      {notice && (
        <p role="alert" className="text-sm text-destructive">
          {notice}
        </p>
      )}

      <Card className="overflow-x-auto">
        <table className="w-full text-sm" aria-label="Categories">
          <thead>
            <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
              <th className="p-3">Order</th>
              <th className="p-3">Category Name</th>
              <th className="p-3">Slug</th>
              <th className="p-3">Assigned Items</th>
              <th className="p-3">Menu Assignments</th>
              <th className="p-3">Status / Orphan Alert</th>
              <th className="p-3">Actions</th>
            </tr>
          </thead>
          <tbody>
            {data.categories.map((c) => (
              <tr key={c.id} className="border-b border-border">
                <td className="p-3 font-mono">#{c.sort_order || c.display_order || 0}</td>
                <td className="p-3">
                  <div className="font-medium">{c.name}</div>
                  <div className="text-xs text-muted-foreground">
                    {c.description || 'No description'}
                  </div>
                </td>
                <td className="p-3 font-mono text-xs">/{c.slug}</td>
                <td className="p-3">{c.item_count ?? 0}</td>
                <td className="p-3">{c.menu_ids?.length ?? 0} Menus</td>
                <td className="p-3">
                  {c.is_orphaned ? (
                    <Badge variant="warning">
                      <AlertTriangle className="size-3" /> Orphaned Category
                    </Badge>
                  ) : (
                    <Badge variant="success">Active Assigned</Badge>
                  )}
                </td>
                <td className="flex gap-1 p-3">
                  <Button
                    size="icon-sm"
                    variant="ghost"
                    title="Edit"
                    aria-label={`Edit ${c.name}`}
                    onClick={() => open(c)}
                  >
                    <Pencil />
                  </Button>
                  <Button
                    size="icon-sm"
                    variant="ghost"
                    title="Delete"
                    aria-label={`Delete ${c.name}`}
                    disabled={busy}
                    onClick={() => askToDelete(c)}
                  >
                    <Trash2 />
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Card>

      {dialogOpen && (
        <CategoryDialog
          open
          onOpenChange={setDialogOpen}
          category={editing}
          menus={data.menus}
          nextOrder={data.categories.length + 1}
          onSave={save}
        />
      )}
      <FormDialog
        open={deleting !== null}
        onOpenChange={(next) => !next && setDeleting(null)}
        title="Delete Category"
        description={
          deleting
            ? `"${deleting.name}" still holds ${moving} ${moving === 1 ? 'dish' : 'dishes'}. ` +
              `Deleting it moves ${moving === 1 ? 'that dish' : `those ${moving} dishes`} to "${UNCATEGORISED}".`
            : ''
        }
        submitLabel={busy ? 'Deleting...' : 'Delete Category'}
        onSubmit={() => deleting && void remove(deleting)}
        busy={busy}
        error={error}
      >
        {null}
      </FormDialog>
    </div>
  );
}

export default function Page(_props: MenuPageProps) {
  return <CategoryManagement />;
}
