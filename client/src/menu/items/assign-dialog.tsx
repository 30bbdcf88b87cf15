import { useEffect, useState } from 'react';
import {
  menuService,
  type Menu,
  type MenuCategory,
  type MenuService,
} from '@/data/menu/menu-service';
import { Button, FormDialog, FormField, useFormSubmit } from '@/ui';
import { MenuChecklist } from '../menu-checklist';

export type AssignService = Pick<MenuService, 'getMenus' | 'getCategories' | 'bulkUpdateItems'>;

/**
 * "Assign Items to Menu & Category": one primary category and the target menus for every
 * selected dish. The menus ticked stay ticked for the next opening.
 */
export function AssignDialog({
  open,
  itemIds,
  onClose,
  onSuccess,
  service = menuService,
}: {
  open: boolean;
  itemIds: number[];
  onClose: () => void;
  onSuccess: () => void;
  service?: AssignService;
}) {
  const [menus, setMenus] = useState<Menu[]>([]);
  const [categories, setCategories] = useState<MenuCategory[]>([]);
  const [categoryId, setCategoryId] = useState(0);
  const [menuIds, setMenuIds] = useState<number[] | null>(null);
  const { busy: saving, error, run } = useFormSubmit();
  const count = itemIds.length;

  useEffect(() => {
    if (!open) return;
    let live = true;
    void Promise.all([service.getMenus(), service.getCategories()]).then(([m, c]) => {
      if (!live) return;
      setMenus(m);
      setCategories(c);
      setCategoryId(c[0]?.id ?? 0);
      // The first menu (menu 1 of a fresh workspace) until a choice has been made.
      setMenuIds(
        (kept) => kept ?? (m.some((x) => x.id === 1) ? [1] : m.slice(0, 1).map((x) => x.id)),
      );
    });
    return () => {
      live = false;
    };
  }, [open, service]);

  const toggle = (id: number, on: boolean) =>
    setMenuIds((ids) => (on ? [...(ids ?? []), id] : (ids ?? []).filter((x) => x !== id)));

  const submit = async () => {
    if (saving || categoryId === 0) return;
    await run(async () => {
      await service.bulkUpdateItems(itemIds, 'assign_category', {
        category_id: categoryId,
        menu_ids: menuIds ?? [],
      });
      onSuccess();
      onClose();
    });
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => !next && onClose()}
      title="Assign Items to Menu & Category"
      description={`Assign ${count} selected item(s) to target menus and primary category.`}
      submitLabel={saving ? 'Assigning...' : `Assign to ${count} Items`}
      onSubmit={() => void submit()}
      busy={saving || categoryId === 0}
      error={error}
    >
      <FormField label="Primary Category">
        <div className="flex flex-wrap gap-2">
          {categories.map((c) => (
            <Button
              key={c.id}
              size="chip"
              variant="choice"
              aria-pressed={c.id === categoryId}
              onClick={() => setCategoryId(c.id)}
            >
              {c.name}
            </Button>
          ))}
        </div>
      </FormField>
      <MenuChecklist
        label="Target Menus"
        idPrefix="menu-check-"
        menus={menus}
        checked={menuIds ?? []}
        onToggle={toggle}
        typeClassName="text-muted-foreground"
      />
    </FormDialog>
  );
}
