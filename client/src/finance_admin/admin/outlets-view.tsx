import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { Badge, Button, DataCell, DataRow, FormDialog, LabeledInput } from '@/ui';
import { fssaiProblem, gstinProblem } from './admin-checks';
import { AdminCard, useLoaded, type AdminApi } from './admin-parts';
import type { Outlet, OutletInput } from './admin-types';

/** "LOC-" and the last four digits of the millisecond clock: a code to start from. */
const newCode = () => `LOC-${String(Date.now()).slice(-4)}`;

const blank = (city: string): OutletInput => ({
  code: newCode(),
  name: '',
  address_line1: '',
  city,
  state: 'Maharashtra',
  state_code: '27',
  postal_code: '',
  phone: '',
  gstin: '',
  fssai_number: '',
  timezone: 'Asia/Kolkata',
  day_cutoff_hour: 4,
});

const FIELDS: [keyof OutletInput, string, string][] = [
  ['code', 'Location Code', 'LOC-DT-01'],
  ['address_line1', 'Address', 'Shop 4, High Street'],
  ['state', 'State', 'Maharashtra'],
  ['state_code', 'State Code', '27'],
  ['postal_code', 'PIN Code', '411045'],
  ['phone', 'Phone', '+91 20 4000 1234'],
  ['gstin', 'GSTIN Number', '27AABCZ1234M1Z5'],
  ['fssai_number', 'FSSAI Number', '11521999000123'],
  ['timezone', 'Time Zone', 'Asia/Kolkata'],
];

export function OutletsView({
  service,
  adding,
  setAdding,
}: {
  service: AdminApi;
  adding: boolean;
  setAdding(open: boolean): void;
}) {
  const manage = useAccess().can('outlet.manage');
  const load = useCallback((force: boolean) => service.getOutlets(force), [service]);
  const { value: outlets, loading, reload } = useLoaded<Outlet[]>(load, []);
  const [editing, setEditing] = useState<Outlet | null>(null);
  const [draft, setDraft] = useState<OutletInput>(() => blank('Pune'));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const open = adding || editing !== null;

  const close = () => {
    setAdding(false);
    setEditing(null);
    setError('');
  };

  const startEdit = (outlet: Outlet) => {
    const fields: Partial<Outlet> = { ...outlet };
    delete fields.id;
    delete fields.status;
    setDraft(fields as OutletInput);
    setError('');
    setEditing(outlet);
  };

  const submit = async () => {
    const name = draft.name.trim();
    if (!name) return;
    const gstin = draft.gstin.trim().toUpperCase();
    const problem = gstinProblem(gstin, draft.state_code) || fssaiProblem(draft.fssai_number);
    if (problem) return setError(problem);
    setBusy(true);
    const saved = await service.saveOutlet(editing?.id, { ...draft, name, gstin });
    setBusy(false);
    if (!saved.ok) return setError(saved.message);
    // The city stays for the next branch; everything else starts again.
    setDraft((d) => blank(d.city));
    close();
    reload();
  };

  return (
    <>
      <AdminCard
        title="Restaurant Outlets & GSTIN Tax Info"
        description="Store branches, addresses, GSTIN numbers, and FSSAI license numbers"
        columns="1.1fr 2fr 1.5fr 1.6fr 1.4fr 0.8fr 0.8fr"
        header={[
          'Location Code',
          'Outlet Name',
          'City & State',
          'GSTIN Number',
          'FSSAI Number',
          'Status',
          '',
        ]}
        loading={loading}
        empty={outlets.length === 0 ? 'No outlets yet.' : undefined}
      >
        {outlets.map((o) => (
          <DataRow key={o.id} aria-label={o.name}>
            <DataCell className="font-mono">{o.code}</DataCell>
            <DataCell className="font-semibold">{o.name}</DataCell>
            <DataCell>{[o.city, o.state].filter(Boolean).join(', ')}</DataCell>
            <DataCell className="font-mono">{o.gstin}</DataCell>
            <DataCell className="font-mono">{o.fssai_number}</DataCell>
            <DataCell>
              <Badge variant={o.status === 'active' ? 'success' : 'secondary'}>{o.status}</Badge>
            </DataCell>
            <DataCell className="flex justify-end">
              <Button size="xs" variant="outline" disabled={!manage} onClick={() => startEdit(o)}>
                Edit
              </Button>
            </DataCell>
          </DataRow>
        ))}
      </AdminCard>

      <FormDialog
        open={open}
        onOpenChange={(next) => (next ? undefined : close())}
        title={editing ? 'Edit Restaurant Outlet' : 'Add Restaurant Outlet'}
        description={
          editing
            ? 'Change the branch address, tax identity or business day'
            : 'Register new restaurant branch or cloud kitchen'
        }
        submitLabel="Save Outlet"
        onSubmit={() => void submit()}
        busy={busy}
        error={error}
      >
        <LabeledInput
          id="outlet-name"
          label="Outlet Branch Name"
          placeholder="e.g. Baner High Street Outlet"
          value={draft.name}
          onChange={(e) => setDraft((d) => ({ ...d, name: e.target.value }))}
        />
        <LabeledInput
          id="outlet-city"
          label="City"
          value={draft.city}
          onChange={(e) => setDraft((d) => ({ ...d, city: e.target.value }))}
        />
        <div className="grid grid-cols-2 gap-3">
          {FIELDS.map(([field, label, placeholder]) => (
            <LabeledInput
              key={field}
              id={`outlet-${field}`}
              label={label}
              placeholder={placeholder}
              value={String(draft[field])}
              onChange={(e) => setDraft((d) => ({ ...d, [field]: e.target.value }))}
            />
          ))}
          <LabeledInput
            id="outlet-cutoff"
            label="Business Day Cut-off Hour"
            type="number"
            min={0}
            max={23}
            value={draft.day_cutoff_hour}
            onChange={(e) =>
              setDraft((d) => ({
                ...d,
                day_cutoff_hour: Math.min(23, Math.max(0, Math.trunc(Number(e.target.value) || 0))),
              }))
            }
          />
        </div>
      </FormDialog>
    </>
  );
}
