import { useState } from 'react';
import { Pager } from '@/ui';

/** Rows a catalogue table shows at once: a business with thousands of dishes stays smooth. */
export const ROWS_PER_PAGE = 50;

/**
 * One page of `rows` and the pager under the table (none while everything fits). A page past
 * the end (the rows were filtered down) shows the last one.
 */
export function usePagedRows<T>(rows: readonly T[], size = ROWS_PER_PAGE) {
  const [page, setPage] = useState(1);
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(page, pages);
  const first = (current - 1) * size;
  const shown = rows.slice(first, first + size);
  const pager =
    pages > 1 ? (
      <Pager
        footer={`Showing ${first + 1}–${first + shown.length} of ${rows.length}`}
        page={current}
        pages={pages}
        onPage={setPage}
      />
    ) : null;
  return { rows: shown, pager };
}
