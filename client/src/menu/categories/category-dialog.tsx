import { useState } from 'react';
import { slugify, type Menu, type MenuCategory } from '@/data/menu/menu-service';
import { FormDialog, LabeledInput, useFormSubmit } from '@/ui';
import { MenuChecklist } from '../menu-checklist';

export interface CategoryFields {
  name: string;
  slug: string;
  description: string;
  sort_order: number;
  menu_ids: number[];
}

/**
 * Creates a category (`category` null) or edits one; the slug follows the name while creating.
 * Mounted anew for each opening, so it starts from the category given.
 */
export function CategoryDialog({
  open,
  onOpenChange,
  category,
  menus,
  nextOrder,
  onSave,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  category: MenuCategory | null;
  menus: Menu[];
  nextOrder: number;
  onSave: (fields: CategoryFields) => Promise<void>;
}) {
  const defaultMenus = menus.some((m) => m.id === 1) ? [1] : menus.slice(0, 1).map((m) => m.id);
  const [name, setName] = useState(category?.name ?? '');
  const [slug, setSlug] = useState(category ? category.slug || slugify(category.name) : '');
  const [order, setOrder] = useState(String(category ? category.sort_order || 1 : nextOrder));
  const [description, setDescription] = useState(category?.description ?? '');
  const [menuIds, setMenuIds] = useState<number[]>(
    category?.menu_ids?.length ? category.menu_ids : defaultMenus,
  );
  const { busy: saving, error, run } = useFormSubmit();

  const submit = async () => {
    const trimmed = name.trim();
    if (saving || trimmed === '') return;
    await run(async () => {
      await onSave({
        name: trimmed,
        slug: slug.trim() || slugify(trimmed),
        description: description.trim(),
        sort_order: Number.parseInt(order, 10) || 0,
        menu_ids: menuIds,
      });
      onOpenChange(false);
    });
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={category ? 'Edit Category' : 'Create New Category'}
      description="Set category name, auto-generated URL slug & menu target assignments."
      submitLabel={saving ? 'Saving...' : category ? 'Save Category' : 'Create Category'}
      onSubmit={() => void submit()}
      busy={saving || name.trim() === ''}
      error={error}
    >
      <LabeledInput
        id="category-name"
        label="Category Name *"
        placeholder="e.g. Starters & Appetizers"
        required
        value={name}
        onChange={(e) => {
          setName(e.target.value);
          if (!category) setSlug(slugify(e.target.value));
        }}
      />
      <LabeledInput
        id="category-slug"
        label="URL Slug"
        value={slug}
        onChange={(e) => setSlug(e.target.value)}
      />
      <LabeledInput
        id="category-order"
        label="Display Sort Order"
        type="number"
        value={order}
        onChange={(e) => setOrder(e.target.value)}
      />
      <LabeledInput
        id="category-description"
        label="Description"
        placeholder="Short description of items in this category"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <MenuChecklist
        label="Assign to Menus"
        idPrefix="cat-menu-"
        menus={menus}
        checked={menuIds}
        onToggle={(id, on) =>
          setMenuIds((ids) => (on ? [...ids, id] : ids.filter((x) => x !== id)))
        }
      />
    </FormDialog>
  );
}
