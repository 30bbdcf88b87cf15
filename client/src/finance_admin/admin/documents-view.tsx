import { Plus } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { Badge, Button, DataCell, DataRow, FormDialog, LabeledInput } from '@/ui';
import { AdminCard, SelectField, useLoaded, type AdminApi } from './admin-parts';
import { DOC_TYPES, type ComplianceDocument, type DocumentInput } from './admin-types';

const VARIANT = { valid: 'success', expiring_soon: 'warning', expired: 'destructive' } as const;

const blank: DocumentInput = {
  doc_type: DOC_TYPES[0],
  doc_number: '',
  issue_date: '',
  expiry_date: '',
};

export function DocumentsView({ service }: { service: AdminApi }) {
  const manage = useAccess().can('outlet.manage');
  const load = useCallback((force: boolean) => service.getDocuments(force), [service]);
  const { value: documents, loading, reload } = useLoaded<ComplianceDocument[]>(load, []);
  const [editing, setEditing] = useState<ComplianceDocument | 'new' | null>(null);
  const [draft, setDraft] = useState<DocumentInput>(blank);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const start = (doc: ComplianceDocument | 'new') => {
    setDraft(doc === 'new' ? blank : { ...doc });
    setError('');
    setEditing(doc);
  };

  const submit = async () => {
    const number = draft.doc_number.trim();
    if (!number) return;
    if (!draft.expiry_date) return setError('expiry_date: is required');
    setBusy(true);
    const id = editing !== null && editing !== 'new' ? editing.id : undefined;
    const { doc_type, issue_date, expiry_date } = draft;
    const saved = await service.saveDocument(id, {
      doc_type,
      doc_number: number,
      issue_date,
      expiry_date,
    });
    setBusy(false);
    if (!saved.ok) return setError(saved.message);
    setEditing(null);
    reload();
  };

  const remove = async (doc: ComplianceDocument) => {
    if (!window.confirm(`Remove ${doc.doc_type}?`)) return;
    await service.deleteDocument(doc.id);
    reload();
  };

  return (
    <>
      <AdminCard
        title="FSSAI & Regulatory Compliance Certificates"
        description="License numbers, regulatory permits, and expiry date alerts"
        tools={
          manage && (
            <Button size="sm" onClick={() => start('new')}>
              <Plus /> Add Document
            </Button>
          )
        }
        columns="2fr 2fr 1.2fr 1.4fr 1.3fr"
        header={[
          'Document Type',
          'Registration / License Number',
          'Expiry Date',
          'Compliance Status',
          '',
        ]}
        loading={loading}
        empty={documents.length === 0 ? 'No licence documents recorded yet.' : undefined}
      >
        {documents.map((d) => (
          <DataRow key={d.id} aria-label={d.doc_type}>
            <DataCell className="font-semibold">{d.doc_type}</DataCell>
            <DataCell className="font-mono">{d.doc_number}</DataCell>
            <DataCell>{d.expiry_date}</DataCell>
            <DataCell>
              <Badge variant={VARIANT[d.status]}>{d.status_text}</Badge>
            </DataCell>
            <DataCell className="flex justify-end gap-1">
              <Button size="xs" variant="outline" disabled={!manage} onClick={() => start(d)}>
                Edit
              </Button>
              <Button size="xs" variant="ghost" disabled={!manage} onClick={() => void remove(d)}>
                Remove
              </Button>
            </DataCell>
          </DataRow>
        ))}
      </AdminCard>

      <FormDialog
        open={editing !== null}
        onOpenChange={(next) => (next ? undefined : setEditing(null))}
        title={editing === 'new' ? 'Add Licence Document' : 'Edit Licence Document'}
        description="The status follows from the expiry date"
        submitLabel="Save Document"
        onSubmit={() => void submit()}
        busy={busy}
        error={error}
      >
        <SelectField
          id="doc-type"
          label="Document Type"
          value={draft.doc_type}
          onChange={(doc_type) => setDraft((d) => ({ ...d, doc_type }))}
          options={DOC_TYPES.map((t) => [t, t] as const)}
        />
        <LabeledInput
          id="doc-number"
          label="Registration / License Number"
          value={draft.doc_number}
          onChange={(e) => setDraft((d) => ({ ...d, doc_number: e.target.value }))}
        />
        <div className="grid grid-cols-2 gap-3">
          <LabeledInput
            id="doc-issue"
            label="Issue Date"
            type="date"
            value={draft.issue_date}
            onChange={(e) => setDraft((d) => ({ ...d, issue_date: e.target.value }))}
          />
          <LabeledInput
            id="doc-expiry"
            label="Expiry Date"
            type="date"
            value={draft.expiry_date}
            onChange={(e) => setDraft((d) => ({ ...d, expiry_date: e.target.value }))}
          />
        </div>
      </FormDialog>
    </>
  );
}
