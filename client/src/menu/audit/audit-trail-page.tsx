import { Download, Eye, Search } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { menuService, type MenuAuditEntry } from '@/data/menu/menu-service';
import {
  Badge,
  Button,
  DataCell,
  DataList,
  DataRow,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  EmptyState,
  Input,
} from '@/ui';
import type { MenuPageProps } from '../menu-page-props';
import { auditCsv, saveCsv } from './audit-csv';

const COLUMNS = '10rem 9rem 6rem minmax(8rem,1fr) 6rem minmax(10rem,2fr) 3rem';

function localTime(timestamp: string): string {
  const d = new Date(timestamp);
  return Number.isNaN(d.getTime()) ? timestamp : d.toLocaleString();
}

const actionVariant = (action: string) =>
  action === 'delete' ? 'destructive' : action === 'create' ? 'success' : 'secondary';

/** The menu audit trail: searchable, with each entry's before and after, exported as CSV. */
export default function AuditTrailPage({
  save = saveCsv,
}: MenuPageProps & { save?: (name: string, text: string) => void }) {
  const [entries, setEntries] = useState<MenuAuditEntry[]>([]);
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<MenuAuditEntry | null>(null);
  useEffect(() => {
    void menuService.getAuditLogs().then(setEntries);
  }, []);

  const shown = useMemo(() => {
    if (!search.trim()) return entries;
    const needle = search.toLowerCase();
    return entries.filter((e) =>
      [e.entity_name, e.change_summary, e.user_name].some((t) =>
        (t ?? '').toLowerCase().includes(needle),
      ),
    );
  }, [entries, search]);

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="flex items-center gap-2 text-xl font-bold">
            Menu Audit &amp; Compliance Trail
            <Badge variant="secondary">{`${shown.length} Audit Events`}</Badge>
          </h2>
          <p className="text-sm text-muted-foreground">
            Traceable log of price modifications, availability toggles, publishes &amp; structural
            edits.
          </p>
        </div>
        <Button
          variant="outline"
          onClick={() => save(`zelmora_menu_audit_logs_${Date.now()}.csv`, auditCsv(shown))}
        >
          <Download /> Export Audit Log (CSV)
        </Button>
      </div>
      <Input
        icon={<Search />}
        placeholder="Search audit trail by user, entity name, or change summary..."
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      {shown.length === 0 ? (
        <EmptyState title="No audit events" />
      ) : (
        <DataList
          columns={COLUMNS}
          header={[
            'Timestamp',
            'User',
            'Entity Type',
            'Entity Name',
            'Action',
            'Change Summary',
            'Details',
          ]}
        >
          {shown.map((e) => (
            <DataRow key={`${e.id}-${e.timestamp}`}>
              <DataCell>{localTime(e.timestamp)}</DataCell>
              <DataCell>{e.user_name}</DataCell>
              <DataCell className="capitalize">{e.entity_type}</DataCell>
              <DataCell className="font-medium">{e.entity_name}</DataCell>
              <DataCell>
                <Badge variant={actionVariant(e.action)}>{e.action}</Badge>
              </DataCell>
              <DataCell className="whitespace-normal">{e.change_summary}</DataCell>
              <DataCell>
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`Details of ${e.entity_name}`}
                  onClick={() => setChosen(e)}
                >
                  <Eye />
                </Button>
              </DataCell>
            </DataRow>
          ))}
        </DataList>
      )}
      <Dialog open={chosen !== null} onOpenChange={(open) => !open && setChosen(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Audit Event Diff Detail</DialogTitle>
            <DialogDescription>Comparing old state vs new state values.</DialogDescription>
          </DialogHeader>
          {chosen && (
            <div className="grid gap-2 text-sm">
              <div className="font-semibold">{chosen.entity_name}</div>
              <div className="text-muted-foreground">{chosen.change_summary}</div>
              <div className="grid gap-2 md:grid-cols-2">
                <div>
                  <div className="font-medium">Old State Values:</div>
                  <pre className="max-h-64 overflow-auto rounded-md bg-muted p-2 text-xs">
                    {JSON.stringify(chosen.old_values, null, 2)}
                  </pre>
                </div>
                <div>
                  <div className="font-medium">New State Values:</div>
                  <pre className="max-h-64 overflow-auto rounded-md bg-muted p-2 text-xs">
                    {JSON.stringify(chosen.new_values, null, 2)}
                  </pre>
                </div>
              </div>
            </div>
          )}
          <DialogFooter>
            <Button variant="outline" onClick={() => setChosen(null)}>
              Close Diff
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
