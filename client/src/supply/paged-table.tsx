import { useState, type ReactNode } from 'react';
import { Pager, cn } from '@/ui';

export const PAGE_SIZE = 25;

/** One page of rows (1-based), with the page count; a page past the end shows the last. */
export function pageOf<T>(rows: readonly T[], page: number, size = PAGE_SIZE) {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(Math.max(1, page), pages);
  return { rows: rows.slice((current - 1) * size, current * size), page: current, pages };
}

export interface Column<T> {
  header: string;
  cell: (row: T) => ReactNode;
  className?: string;
}

/**
 * A table that shows one page of its rows at a time (a ledger holds hundreds), with the pager
 * under it once there is more than one page; `empty` stands in for the rows when there are none.
 */
export function PagedTable<T>({
  label,
  columns,
  rows,
  rowKey,
  empty,
  rowClassName,
}: {
  label: string;
  columns: Column<T>[];
  rows: readonly T[];
  rowKey: (row: T) => string | number;
  empty: ReactNode;
  rowClassName?: (row: T) => string | undefined;
}) {
  const [page, setPage] = useState(1);
  const shown = pageOf(rows, page);
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm" aria-label={label}>
        <thead>
          <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
            {columns.map((c) => (
              <th key={c.header} className={cn('p-3', c.className)}>
                {c.header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 && (
            <tr>
              <td colSpan={columns.length}>{empty}</td>
            </tr>
          )}
          {shown.rows.map((row) => (
            <tr key={rowKey(row)} className={cn('border-b border-border', rowClassName?.(row))}>
              {columns.map((c) => (
                <td key={c.header} className={cn('p-3', c.className)}>
                  {c.cell(row)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {shown.pages > 1 && (
        <Pager
          footer={`Showing ${(shown.page - 1) * PAGE_SIZE + 1}–${(shown.page - 1) * PAGE_SIZE + shown.rows.length} of ${rows.length}`}
          page={shown.page}
          pages={shown.pages}
          onPage={setPage}
        />
      )}
    </div>
  );
}

/** A card's title and caption above its content. */
export function SectionCard({
  title,
  description,
  action,
  children,
}: {
  title: string;
  description: string;
  action?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="rounded-lg border border-border bg-card text-card-foreground shadow-sm">
      <div className="flex flex-wrap items-start justify-between gap-3 p-4">
        <div>
          <h3 className="text-base font-semibold">{title}</h3>
          <p className="text-sm text-muted-foreground">{description}</p>
        </div>
        {action}
      </div>
      {children}
    </section>
  );
}
