import { ArrowLeft, Save } from 'lucide-react';
import { useEffect, useState } from 'react';
import { isDemoMode } from '@/core/data-scope';
import { menuItemLinks, type MenuItemLinks } from '@/data/menu/menu-item-links';
import {
  menuService,
  type AddonGroup,
  type Menu,
  type MenuAuditEntry,
  type MenuCategory,
  type MenuService,
  type MenuTag,
  type TaxGroup,
} from '@/data/menu/menu-service';
import { Badge, Button, Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui';
import { ItemImageField } from '../media/item-image-field';
import {
  defaultForm,
  editorChanges,
  formFromItem,
  scheduleProblem,
  type EditorForm,
} from './editor-form';
import {
  AddonsTab,
  AssociationsTab,
  BasicTab,
  TagsTab,
  TaxesTab,
  VariantsTab,
} from './editor-tabs';
import { HistoryTab } from './history-tab';
import { ScheduleTab } from './schedule-tab';

export interface ItemEditorProps {
  itemId: number;
  onBack: () => void;
  onSaved: () => void;
  /** The catalogue service and the dish links; tests pass their own. */
  service?: MenuService;
  links?: MenuItemLinks;
}

interface Lists {
  categories: MenuCategory[];
  tags: MenuTag[];
  taxGroups: TaxGroup[];
  addonGroups: AddonGroup[];
  menus: Menu[];
  history: MenuAuditEntry[] | null;
}

const TABS = [
  ['basic', '1. Basic'],
  ['media', '2. Media'],
  ['pricing', '3. Variants & Pricing'],
  ['addons', '4. Add-ons'],
  ['taxes', '5. Taxes'],
  ['tags', '6. Tags'],
  ['schedule', '7. Schedule'],
  ['associations', '8. Associations'],
  ['history', '9. History'],
] as const;

/** The 9-tab editor of one dish; back and cancel discard the edits. */
export function ItemEditor({
  itemId,
  onBack,
  onSaved,
  service = menuService,
  links = menuItemLinks,
}: ItemEditorProps) {
  const [form, setForm] = useState<EditorForm>(() => defaultForm());
  const [lists, setLists] = useState<Lists>({
    categories: [],
    tags: [],
    taxGroups: [],
    addonGroups: [],
    menus: [],
    history: null,
  });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    let live = true;
    void Promise.all([
      service.getMenuItemById(itemId),
      service.getCategories(),
      service.getTags(),
      service.getTaxGroups(),
      service.getAddonGroups(),
      service.getSettings(),
      service.getMenus(),
      links.schedule(itemId),
      // The demo has no trail of its own dishes: its tab shows a sample entry.
      isDemoMode() ? null : service.getAuditLogs({ entity_type: 'item', entity_id: itemId }),
    ]).then(
      ([item, categories, tags, taxGroups, addonGroups, settings, menus, schedule, history]) => {
        if (!live) return;
        setLists({ categories, tags, taxGroups, addonGroups, menus, history });
        setForm(item ? formFromItem(item, schedule, settings) : defaultForm(settings));
      },
    );
    return () => {
      live = false;
    };
  }, [itemId, service, links]);

  const change = (patch: Partial<EditorForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async () => {
    if (!form.name.trim() || saving) return;
    const problem = scheduleProblem(form.schedule);
    setError(problem);
    if (problem) return;
    setSaving(true);
    try {
      await service.updateMenuItem(itemId, editorChanges(form, lists));
    } catch (e) {
      // "Item not found" leaves the editor open with its edits and no message; the server's
      // refusal of a field is shown.
      const message = e instanceof Error ? e.message : String(e);
      if (message !== 'Item not found') setError(message);
      setSaving(false);
      return;
    }
    setSaving(false);
    onSaved();
    void service.getMenuItemById(itemId, true);
  };

  return (
    <div className="grid gap-4 p-4">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex items-start gap-3">
          <Button variant="ghost" size="icon" aria-label="Back" onClick={onBack}>
            <ArrowLeft aria-hidden />
          </Button>
          <div>
            <h1 className="flex items-center gap-2 text-xl font-bold">
              {form.name || 'Dish Editor'}
              <Badge variant="secondary">Item ID #{itemId}</Badge>
            </h1>
            <p className="text-sm text-muted-foreground">
              9-Tab 360 Degree Editor for Pricing, Taxes, Add-ons & Availability.
            </p>
          </div>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" onClick={onBack}>
            Cancel
          </Button>
          <Button variant="module" disabled={saving} onClick={() => void save()}>
            <Save aria-hidden /> {saving ? 'Saving...' : 'Save All Changes'}
          </Button>
        </div>
      </header>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
      <Tabs defaultValue="basic">
        <TabsList className="h-auto flex-wrap">
          {TABS.map(([value, label]) => (
            <TabsTrigger key={value} value={value}>
              {label}
            </TabsTrigger>
          ))}
        </TabsList>
        <TabsContent value="basic">
          <BasicTab form={form} change={change} />
        </TabsContent>
        <TabsContent value="media">
          <div className="grid gap-3">
            <h3 className="font-semibold">Primary Image & Gallery</h3>
            <ItemImageField itemId={itemId} />
          </div>
        </TabsContent>
        <TabsContent value="pricing">
          <VariantsTab form={form} change={change} />
        </TabsContent>
        <TabsContent value="addons">
          <AddonsTab form={form} change={change} groups={lists.addonGroups} />
        </TabsContent>
        <TabsContent value="taxes">
          <TaxesTab form={form} change={change} taxGroups={lists.taxGroups} />
        </TabsContent>
        <TabsContent value="tags">
          <TagsTab form={form} change={change} tags={lists.tags} />
        </TabsContent>
        <TabsContent value="schedule">
          <ScheduleTab form={form} change={change} />
        </TabsContent>
        <TabsContent value="associations">
          <AssociationsTab
            form={form}
            change={change}
            categories={lists.categories}
            menus={lists.menus}
          />
        </TabsContent>
        <TabsContent value="history">
          <HistoryTab entries={lists.history} />
        </TabsContent>
      </Tabs>
    </div>
  );
}

export default ItemEditor;
