import { Download } from 'lucide-react';
import { useCallback, useState } from 'react';
import { Button, DataCell, DataRow, LabeledInput } from '@/ui';
import { auditCsv } from './admin-checks';
import { AdminCard, SelectField, useLoaded, type AdminApi } from './admin-parts';
import { AUDIT_ACTIONS, type AuditEntry, type AuditFilter } from './admin-types';

/** Hands the text to the browser as a file download. */
function download(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export function AuditView({
  service,
  save = download,
}: {
  service: AdminApi;
  /** Where the CSV goes; tests catch it. */
  save?: (name: string, text: string) => void;
}) {
  const [filter, setFilter] = useState<AuditFilter>({ type: '', from: '', to: '' });
  const load = useCallback(() => service.getAudit(filter), [service, filter]);
  const { value: entries, loading } = useLoaded<AuditEntry[]>(load, []);

  return (
    <AdminCard
      title="Manager Audit Trail & Order Voids Log"
      description="Chronological log of voided orders, price overrides, and cash drops for manager accountability"
      tools={
        <div className="flex flex-wrap items-end gap-2">
          <SelectField
            id="audit-type"
            label="Action Type"
            value={filter.type}
            onChange={(type) => setFilter((f) => ({ ...f, type }))}
            options={[['', 'All actions'], ...AUDIT_ACTIONS.map((a) => [a, a] as const)]}
          />
          <LabeledInput
            id="audit-from"
            label="From"
            type="date"
            value={filter.from}
            onChange={(e) => setFilter((f) => ({ ...f, from: e.target.value }))}
          />
          <LabeledInput
            id="audit-to"
            label="To"
            type="date"
            value={filter.to}
            onChange={(e) => setFilter((f) => ({ ...f, to: e.target.value }))}
          />
          <Button
            variant="outline"
            disabled={entries.length === 0}
            onClick={() => save(`manager-audit-${filter.from || 'all'}.csv`, auditCsv(entries))}
          >
            <Download /> Export CSV
          </Button>
        </div>
      }
      columns="1.3fr 1.2fr 1.5fr 3fr"
      header={['Timestamp', 'Action Type', 'User / Role', 'Details']}
      loading={loading}
      empty={entries.length === 0 ? 'No manager actions recorded for this filter.' : undefined}
    >
      {entries.map((e) => (
        <DataRow key={e.id} aria-label={`${e.action} ${e.timestamp}`}>
          <DataCell className="font-mono text-xs">{e.timestamp}</DataCell>
          <DataCell className="font-semibold">{e.action}</DataCell>
          <DataCell>{e.user}</DataCell>
          <DataCell className="whitespace-normal">{e.details}</DataCell>
        </DataRow>
      ))}
    </AdminCard>
  );
}
