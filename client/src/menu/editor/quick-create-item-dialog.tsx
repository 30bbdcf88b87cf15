import { ArrowRight, Zap } from 'lucide-react';
import { useEffect, useState } from 'react';
import {
  menuService as defaultService,
  type MenuCategory,
  type MenuItem,
  type MenuService,
} from '@/data/menu/menu-service';
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  LabeledInput,
  LabeledSelect,
  useFormSubmit,
} from '@/ui';
import { DietarySelect } from '../dietary-select';
import { parsePrice } from '../menu-display';

export interface QuickCreateItemDialogProps {
  open: boolean;
  onClose: () => void;
  /** The created dish, and whether the full editor is to open next. */
  onCreated: (item: MenuItem, openFullEditor: boolean) => void;
  /** The catalogue service; tests pass their own. */
  service?: MenuService;
}

/** The four-field dish creation dialog. */
export function QuickCreateItemDialog({
  open,
  onClose,
  onCreated,
  service = defaultService,
}: QuickCreateItemDialogProps) {
  const [categories, setCategories] = useState<MenuCategory[]>([]);
  const [name, setName] = useState('');
  const [categoryId, setCategoryId] = useState(1);
  const [price, setPrice] = useState('');
  const [dietary, setDietary] = useState('veg');
  const { busy: saving, error, run } = useFormSubmit();

  useEffect(() => {
    if (!open) return;
    let live = true;
    void service.getCategories().then((list) => {
      if (!live) return;
      setCategories(list);
      if (list[0]) setCategoryId(list[0].id);
    });
    return () => {
      live = false;
    };
  }, [open, service]);

  const save = async (openEditor: boolean) => {
    if (!name.trim() || saving) return;
    await run(async () => {
      const item = await service.createMenuItem({
        name: name.trim(),
        category_id: categoryId,
        price: parsePrice(price),
        dietary_type: dietary,
      });
      onCreated(item, openEditor);
      onClose();
      setName('');
      setPrice('');
    });
  };

  const blocked = saving || !name.trim();
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Zap className="size-5 text-module" aria-hidden /> Quick Create Item
          </DialogTitle>
          <DialogDescription>
            Fast 4-field item creation. You can jump directly into full editor afterwards.
          </DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-3"
          onSubmit={(e) => {
            e.preventDefault();
            void save(false);
          }}
        >
          <LabeledInput
            id="quick-create-name"
            label="Dish Name *"
            placeholder="e.g. Avocado Toast, Paneer Tikka"
            required
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <LabeledSelect
            id="quick-create-category"
            label="Category *"
            value={String(categoryId)}
            onChange={(e) => setCategoryId(Number(e.target.value))}
            options={categories.map((c) => ({ value: c.id, label: c.name }))}
          >
            <option value="" disabled>
              Select Category
            </option>
          </LabeledSelect>
          <LabeledInput
            id="quick-create-price"
            label="Base Price (₹) *"
            type="number"
            step="0.01"
            placeholder="299.00"
            value={price}
            onChange={(e) => setPrice(e.target.value)}
          />
          <DietarySelect
            id="quick-create-dietary"
            label="Dietary Preference"
            value={dietary}
            onChange={(e) => setDietary(e.target.value)}
          />
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
        </form>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="secondary" disabled={blocked} onClick={() => void save(true)}>
            Save & Open 9-Tab Editor <ArrowRight aria-hidden />
          </Button>
          <Button disabled={blocked} onClick={() => void save(false)}>
            {saving ? 'Saving...' : 'Quick Save'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
