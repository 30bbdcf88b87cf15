import { History } from 'lucide-react';
import type { MenuAuditEntry } from '@/data/menu/menu-service';

/** The demo's one entry: the demo has no audit trail of its own dishes. */
const DEMO_ENTRY = {
  by: 'Meera Kapoor (Outlet Manager)',
  line: 'Today at 14:20 PM - Saved 9-tab property updates',
};

function when(timestamp: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime())
    ? timestamp
    : date.toLocaleString('en-IN', { dateStyle: 'medium', timeStyle: 'short' });
}

/** The dish's own audit entries, newest first; null shows the demo's sample entry. */
export function HistoryTab({ entries }: { entries: MenuAuditEntry[] | null }) {
  const rows = entries
    ? entries.map((e) => ({
        key: String(e.id),
        by: e.user_name,
        line: `${when(e.timestamp)} - ${e.change_summary}`,
      }))
    : [{ key: 'demo', ...DEMO_ENTRY }];
  return (
    <div className="grid gap-3">
      <h3 className="font-semibold">Dish Audit Log</h3>
      {rows.length === 0 && (
        <p className="text-sm text-muted-foreground">No changes recorded for this dish yet.</p>
      )}
      <ol className="grid gap-2" aria-label="Dish audit entries">
        {rows.map((r) => (
          <li key={r.key} className="flex gap-3 rounded-md border border-border p-3">
            <History className="mt-0.5 size-4 text-module" aria-hidden />
            <div className="text-sm">
              <p className="font-medium">Updated by {r.by}</p>
              <p className="text-muted-foreground">{r.line}</p>
            </div>
          </li>
        ))}
      </ol>
    </div>
  );
}
