import { useState, type ReactNode } from 'react';
import { Card, Checkbox } from '@/ui';
import { usePagedRows } from './paged-rows';

/** Ids ticked in a selection table; `toggle` ticks or unticks one. */
export function useSelection() {
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const toggle = (id: number, on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  return { selected, setSelected, toggle };
}

/**
 * A paged table of dishes with a tick box per row and one in the heading that ticks every row
 * of `rows` (all pages) or none. `headings` and `cells` give the other columns.
 */
export function SelectionTable<T extends { id: number; name: string }>({
  label,
  rows,
  selection,
  headings,
  cells,
  empty,
}: {
  label: string;
  rows: readonly T[];
  selection: ReturnType<typeof useSelection>;
  headings: readonly string[];
  cells: (row: T) => ReactNode;
  /** Shown under the table while `rows` is empty. */
  empty?: ReactNode;
}) {
  const { selected, setSelected, toggle } = selection;
  const paged = usePagedRows(rows);
  const allChecked = rows.length > 0 && selected.size === rows.length;
  return (
    <Card className="overflow-x-auto">
      <table className="w-full text-sm" aria-label={label}>
        <thead>
          <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
            <th className="w-10 p-3">
              <Checkbox
                aria-label="Select all dishes"
                checked={allChecked}
                onCheckedChange={(on) =>
                  setSelected(on === true ? new Set(rows.map((r) => r.id)) : new Set())
                }
              />
            </th>
            {headings.map((h) => (
              <th key={h} className="p-3">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {paged.rows.map((row) => (
            <tr key={row.id} className="border-b border-border">
              <td className="p-3">
                <Checkbox
                  aria-label={`Select ${row.name}`}
                  checked={selected.has(row.id)}
                  onCheckedChange={(on) => toggle(row.id, on === true)}
                />
              </td>
              {cells(row)}
            </tr>
          ))}
        </tbody>
      </table>
      {rows.length === 0 && empty}
      {paged.pager}
    </Card>
  );
}
