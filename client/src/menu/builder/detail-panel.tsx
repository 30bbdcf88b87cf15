import { Layers, SquarePen } from 'lucide-react';
import type { MenuItem } from '@/data/menu/menu-service';
import { Badge, Button, Card } from '@/ui';
import { rupees, tagBadgeStyle } from '../menu-display';
import { dietaryMarker } from '../menu-rules';

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="grid gap-1">
      <h4 className="text-xs font-semibold text-muted-foreground uppercase">{label}</h4>
      <div className="text-sm">{children}</div>
    </div>
  );
}

/** The right panel: the selected dish's properties, or the menu-level overview. */
export function DetailPanel({
  item,
  defaultHsn,
  onOpenEditor,
}: {
  item: MenuItem | undefined;
  defaultHsn: string;
  onOpenEditor: (itemId: number) => void;
}) {
  if (!item) {
    return (
      <Card className="flex flex-col items-center justify-center gap-2 p-10 text-center">
        <Layers className="size-8 text-module" aria-hidden />
        <h3 className="font-semibold">Menu Level Overview</h3>
        <p className="max-w-sm text-sm text-muted-foreground">
          Select any category or individual dish from the tree on the left to edit properties or
          preview data.
        </p>
      </Card>
    );
  }
  const variants = item.variants ?? [];
  return (
    <Card className="grid gap-4 p-5" aria-label="Dish details">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h3 className="flex items-center gap-2 text-lg font-semibold">
            <span aria-hidden>{dietaryMarker(item.dietary_type)}</span>
            {item.name}
          </h3>
          <p className="text-sm text-muted-foreground">
            Category: {item.category_name} | Slug: /{item.slug}
          </p>
        </div>
        <Button variant="module" onClick={() => onOpenEditor(item.id)}>
          <SquarePen aria-hidden /> Open 9-Tab Full Editor
        </Button>
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Base Price">{rupees(item.price)}</Field>
        <Field label="HSN / Tax Code">{item.hsn_sac_code || defaultHsn}</Field>
      </div>
      <Field label="Description">{item.description || 'No description provided.'}</Field>
      <Field label={`Configured Variants (${variants.length})`}>
        <ul className="grid gap-1">
          {variants.map((v) => (
            <li key={v.id} className="flex justify-between rounded-md bg-muted px-3 py-1.5">
              <span>{v.name}</span>
              <span className="tabular-nums">{rupees(v.price)}</span>
            </li>
          ))}
        </ul>
      </Field>
      <Field label="Tags">
        <div className="flex flex-wrap gap-1.5">
          {(item.tags ?? []).map((t) => (
            <Badge key={t.id} style={tagBadgeStyle(t.badge_color)}>
              {t.name}
            </Badge>
          ))}
        </div>
      </Field>
    </Card>
  );
}
