import { Tag } from 'lucide-react';
import { useState } from 'react';
import { menuService, type MenuTag } from '@/data/menu/menu-service';
import { Card, CardContent, FormDialog, FormField, Input, LabeledInput } from '@/ui';
import { CardListPage, useCreateAction, type CreateDialogProps } from '../card-list-page';
import type { MenuPageProps } from '../menu-page-props';

/** A tag drawn in its colour on a tint of it (the colour with "20" as its alpha). */
function TagBadge({ name, color }: { name: string; color: string }) {
  return (
    <span
      className="inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-semibold"
      style={{ backgroundColor: `${color}20`, color }}
    >
      <Tag className="size-3" aria-hidden />
      {name}
    </span>
  );
}

/** Tags and badges: one card per tag and a dialog that creates one. */
export default function TagsPage(_props: MenuPageProps) {
  return (
    <CardListPage<MenuTag>
      title="Tags & Badges Manager"
      description="Configure customer-facing badges (Bestseller, Spicy, Chef Special) & custom hex colors."
      createLabel="Create Tag"
      load={loadTags}
      gridClassName="grid gap-4 sm:grid-cols-2 xl:grid-cols-4"
      renderCard={(t) => (
        <Card key={t.id} data-testid="menu-tag">
          <CardContent className="flex flex-col gap-2 pt-4">
            <div className="flex items-center justify-between">
              <TagBadge name={t.name} color={t.badge_color} />
              <span
                className="size-5 rounded-full border border-border"
                style={{ backgroundColor: t.badge_color }}
                title={t.badge_color}
              />
            </div>
            <p className="text-xs text-muted-foreground">
              {`Used on ${t.item_count ?? 0} catalog dishes`}
            </p>
          </CardContent>
        </Card>
      )}
      renderDialog={(props) => <CreateTagDialog {...props} />}
    />
  );
}

const loadTags = () => menuService.getTags();

function CreateTagDialog(props: CreateDialogProps) {
  const [name, setName] = useState('');
  const [color, setColor] = useState('#8b5cf6');
  const { busy, error, run } = useCreateAction(props);

  const create = async () => {
    if (!name.trim()) return;
    const saved = await run(() => menuService.createTag({ name: name.trim(), badge_color: color }));
    if (saved) setName('');
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title=" Create Tag & Badge"
      description="Set badge name & pick badge theme color."
      submitLabel="Create Tag"
      onSubmit={() => void create()}
      busy={busy}
      error={error}
    >
      <LabeledInput
        id="tag-name"
        label="Tag Name *"
        placeholder="e.g. Chef Special"
        required
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <FormField label="Badge Color *" htmlFor="tag-color">
        <div className="flex gap-2">
          <input
            type="color"
            aria-label="Badge color picker"
            className="h-9 w-12 cursor-pointer rounded-md border border-input bg-background"
            value={color}
            onChange={(e) => setColor(e.target.value)}
          />
          <Input id="tag-color" value={color} onChange={(e) => setColor(e.target.value)} />
        </div>
      </FormField>
      <div className="flex items-center gap-2 text-sm">
        <span className="text-muted-foreground">Live Badge Preview:</span>
        <span data-testid="tag-preview">
          <TagBadge name={name || 'Preview Badge'} color={color} />
        </span>
      </div>
    </FormDialog>
  );
}
