import type { Menu } from '@/data/menu/menu-service';
import { Checkbox, FormField } from '@/ui';

/** A form row of tick boxes, one per menu ("Name (type)"), for the menus a record belongs to. */
export function MenuChecklist({
  label,
  idPrefix,
  menus,
  checked,
  onToggle,
  typeClassName,
}: {
  label: string;
  /** Each box's id is this and the menu id. */
  idPrefix: string;
  menus: readonly Menu[];
  checked: readonly number[];
  onToggle: (menuId: number, on: boolean) => void;
  /** Style of the "(type)" after each name. */
  typeClassName?: string;
}) {
  return (
    <FormField label={label}>
      {menus.map((m) => (
        <div key={m.id} className="flex items-center gap-2 text-sm">
          <Checkbox
            id={`${idPrefix}${m.id}`}
            checked={checked.includes(m.id)}
            onCheckedChange={(on) => onToggle(m.id, on === true)}
          />
          <label htmlFor={`${idPrefix}${m.id}`}>
            {m.name} <span className={typeClassName}>({m.type})</span>
          </label>
        </div>
      ))}
    </FormField>
  );
}
