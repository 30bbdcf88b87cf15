import { Check, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { AddonGroup, Menu, MenuCategory, MenuTag, TaxGroup } from '@/data/menu/menu-service';
import {
  Badge,
  Button,
  Card,
  Checkbox,
  DataCell,
  DataList,
  DataRow,
  Label,
  LabeledInput,
  LabeledSelect,
  Switch,
} from '@/ui';
import { DietarySelect } from '../dietary-select';
import { rupees, tagBadgeStyle } from '../menu-display';
import { toggled, withVariant, type EditorForm } from './editor-form';

/** What every tab gets: the form and a way to change part of it. */
export interface TabProps {
  form: EditorForm;
  change: (patch: Partial<EditorForm>) => void;
}

function Heading({ children }: { children: React.ReactNode }) {
  return <h3 className="font-semibold">{children}</h3>;
}

export function BasicTab({ form, change }: TabProps) {
  return (
    <div className="grid gap-3 md:grid-cols-2">
      <LabeledInput
        id="editor-name"
        label="Dish Name *"
        value={form.name}
        onChange={(e) => change({ name: e.target.value })}
      />
      <LabeledInput
        id="editor-slug"
        label="URL Slug *"
        value={form.slug}
        onChange={(e) => change({ slug: e.target.value })}
      />
      <div className="grid gap-1.5 md:col-span-2">
        <Label htmlFor="editor-description">Description</Label>
        <textarea
          id="editor-description"
          rows={3}
          className="rounded-md border border-input bg-background px-3 py-2 text-sm"
          value={form.description}
          onChange={(e) => change({ description: e.target.value })}
        />
      </div>
      <DietarySelect
        id="editor-dietary"
        label="Dietary Preference *"
        value={form.dietary_type}
        onChange={(e) => change({ dietary_type: e.target.value })}
      />
      <LabeledInput
        id="editor-hsn"
        label="HSN / SAC Tax Code *"
        value={form.hsn_sac_code}
        onChange={(e) => change({ hsn_sac_code: e.target.value })}
      />
      <LabeledInput
        id="editor-prep"
        label="Preparation Time (Minutes)"
        type="number"
        value={String(form.preparation_time_min)}
        onChange={(e) => change({ preparation_time_min: Number(e.target.value) || 0 })}
      />
      <div className="grid gap-1.5">
        <Label htmlFor="editor-available">Availability Status</Label>
        <div className="flex h-9 items-center gap-2">
          <Switch
            id="editor-available"
            checked={form.is_available}
            onCheckedChange={(on) => change({ is_available: on })}
          />
          <span className="text-sm">
            {form.is_available ? 'Available to Order' : 'Currently Out of Stock'}
          </span>
        </div>
      </div>
    </div>
  );
}

export function VariantsTab({ form, change }: TabProps) {
  const [name, setName] = useState('');
  const [price, setPrice] = useState('');
  const add = () => {
    const variants = withVariant(form.variants, form.name, name, price, Date.now());
    if (!variants) return;
    change({ variants });
    setName('');
    setPrice('');
  };
  return (
    <div className="grid gap-3">
      <Heading>Configured Item Variants</Heading>
      <div className="flex flex-wrap items-end gap-2">
        <LabeledInput
          id="variant-name"
          label="Variant Name (e.g. Medium)"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <LabeledInput
          id="variant-price"
          label="Price (₹)"
          type="number"
          step="0.01"
          value={price}
          onChange={(e) => setPrice(e.target.value)}
        />
        <Button onClick={add}>
          <Plus aria-hidden /> Add Variant
        </Button>
      </div>
      <DataList
        columns="2fr 1.5fr 1fr 1fr 4rem"
        header={['Variant Name', 'SKU Code', 'Price (₹)', 'Default', 'Action']}
      >
        {form.variants.map((v) => (
          <DataRow key={v.id}>
            <DataCell>{v.name}</DataCell>
            <DataCell>{v.sku || 'N/A'}</DataCell>
            <DataCell>{rupees(v.price)}</DataCell>
            <DataCell>{v.is_default === 1 ? '★ Default' : '-'}</DataCell>
            <DataCell>
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label={`Delete ${v.name}`}
                onClick={() => change({ variants: form.variants.filter((x) => x !== v) })}
              >
                <Trash2 aria-hidden />
              </Button>
            </DataCell>
          </DataRow>
        ))}
      </DataList>
    </div>
  );
}

export function AddonsTab({ form, change, groups }: TabProps & { groups: AddonGroup[] }) {
  return (
    <div className="grid gap-3">
      <Heading>Attached Add-on Customization Groups</Heading>
      <div className="grid gap-3 md:grid-cols-2">
        {groups.map((g) => {
          const attached = form.addon_group_ids.includes(g.id);
          return (
            <Card key={g.id} className="grid gap-2 p-4" aria-label={g.name}>
              <div className="flex items-center justify-between gap-2">
                <span className="font-semibold">{g.name}</span>
                <Badge variant="outline">
                  Min: {g.min_selection} | Max: {g.max_selection}
                </Badge>
              </div>
              <p className="text-sm text-muted-foreground">
                {g.options.map((o) => `${o.name} (+₹${o.price})`).join(', ')}
              </p>
              <Button
                variant="option"
                size="sm"
                aria-pressed={attached}
                onClick={() => change({ addon_group_ids: toggled(form.addon_group_ids, g.id) })}
              >
                {attached ? (
                  <>
                    <Check aria-hidden /> Attached to Dish
                  </>
                ) : (
                  'Attach to Dish'
                )}
              </Button>
            </Card>
          );
        })}
      </div>
    </div>
  );
}

export function TaxesTab({ form, change, taxGroups }: TabProps & { taxGroups: TaxGroup[] }) {
  return (
    <div className="grid max-w-xl gap-3">
      <LabeledSelect
        id="editor-tax-group"
        label="GST Tax Group Assignment"
        value={String(form.tax_group_id)}
        onChange={(e) => change({ tax_group_id: Number(e.target.value) })}
      >
        {taxGroups.map((t) => (
          <option key={t.id} value={t.id}>
            {t.name}
          </option>
        ))}
      </LabeledSelect>
    </div>
  );
}

export function TagsTab({ form, change, tags }: TabProps & { tags: MenuTag[] }) {
  return (
    <div className="grid gap-3">
      <Heading>Menu Tags & Badges</Heading>
      <div className="flex flex-wrap gap-2">
        {tags.map((t) => {
          const on = form.tag_ids.includes(t.id);
          return (
            <Button
              key={t.id}
              variant="choice"
              size="chip"
              shape="pill"
              aria-pressed={on}
              style={on ? undefined : tagBadgeStyle(t.badge_color)}
              onClick={() => change({ tag_ids: toggled(form.tag_ids, t.id) })}
            >
              {t.name}
            </Button>
          );
        })}
      </div>
    </div>
  );
}

export function AssociationsTab({
  form,
  change,
  categories,
  menus,
}: TabProps & { categories: MenuCategory[]; menus: Menu[] }) {
  const menuIds = form.menu_ids;
  return (
    <div className="grid max-w-xl gap-4">
      <Heading>Menu & Category Placement</Heading>
      <LabeledSelect
        id="editor-primary-category"
        label="Primary Category"
        value={String(form.category_id)}
        onChange={(e) => change({ category_id: Number(e.target.value) })}
      >
        {categories.map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </LabeledSelect>
      <fieldset className="grid gap-2">
        <legend className="mb-1 text-sm font-medium">Also Listed In</legend>
        {categories
          .filter((c) => c.id !== form.category_id)
          .map((c) => (
            <label key={c.id} className="flex items-center gap-2 text-sm">
              <Checkbox
                checked={form.extra_category_ids.includes(c.id)}
                onCheckedChange={() =>
                  change({ extra_category_ids: toggled(form.extra_category_ids, c.id) })
                }
              />
              {c.name}
            </label>
          ))}
      </fieldset>
      {menuIds && menus.length > 0 && (
        <fieldset className="grid gap-2">
          <legend className="mb-1 text-sm font-medium">On Menus</legend>
          {menus.map((m) => (
            <label key={m.id} className="flex items-center gap-2 text-sm">
              <Checkbox
                checked={menuIds.includes(m.id)}
                onCheckedChange={() => change({ menu_ids: toggled(menuIds, m.id) })}
              />
              {m.name}
            </label>
          ))}
        </fieldset>
      )}
    </div>
  );
}
