import { Plus } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { Badge, Button, Checkbox, DataCell, DataRow, FormDialog, Label, LabeledInput } from '@/ui';
import { AdminCard, SelectField, useLoaded, type AdminApi } from './admin-parts';
import type { PrintJob, Printer, PrinterInput } from './admin-types';

const JOBS: [PrintJob, string][] = [
  ['bill', 'Bills'],
  ['kot', 'KOTs'],
  ['report', 'Reports'],
];

/** What a printer prints, as the list shows it. */
export function printRole(p: Pick<Printer, 'prints' | 'stations'>): string {
  const parts = p.prints.map((job) => {
    if (job === 'bill') return 'Billing Receipt';
    if (job === 'report') return 'Reports';
    return p.stations.length ? `${p.stations.join(', ')} KOT` : 'Kitchen KOT';
  });
  return parts.join(' + ') || 'Nothing assigned';
}

export function printerAddress(
  p: Pick<Printer, 'connection' | 'address' | 'port' | 'device' | 'queue'>,
) {
  if (p.connection === 'usb') return `USB ${p.device}`;
  if (p.connection === 'queue') return `Queue ${p.queue}`;
  return p.port && p.port !== 9100 ? `${p.address}:${p.port}` : p.address;
}

const blank: PrinterInput = {
  name: '',
  connection: 'network',
  address: '',
  port: 9100,
  device: '',
  queue: '',
  paper_mm: 80,
  prints: ['bill'],
  stations: [],
  backup_printer_id: null,
};

export function PrintersView({ service }: { service: AdminApi }) {
  const manage = useAccess().can('printer.manage');
  const load = useCallback((force: boolean) => service.getPrinters(force), [service]);
  const { value: printers, loading, reload } = useLoaded<Printer[]>(load, []);
  const [editing, setEditing] = useState<Printer | 'new' | null>(null);
  const [draft, setDraft] = useState<PrinterInput>(blank);
  const [stations, setStations] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const start = (printer: Printer | 'new') => {
    const fields = printer === 'new' ? blank : (({ id: _i, status: _s, ...f }) => f)(printer);
    setDraft(fields);
    setStations(fields.stations.join(', '));
    setError('');
    setEditing(printer);
  };

  const submit = async () => {
    const name = draft.name.trim();
    if (!name) return;
    setBusy(true);
    const list = stations
      .split(',')
      .map((s) => s.trim())
      .filter(Boolean);
    const id = editing !== null && editing !== 'new' ? editing.id : undefined;
    const saved = await service.savePrinter(id, { ...draft, name, stations: list });
    setBusy(false);
    if (!saved.ok) return setError(saved.message);
    setEditing(null);
    reload();
  };

  const remove = async (printer: Printer) => {
    if (!window.confirm(`Remove ${printer.name}?`)) return;
    await service.deletePrinter(printer.id);
    reload();
  };

  const toggle = (job: PrintJob, on: boolean) =>
    setDraft((d) => ({
      ...d,
      prints: on ? [...d.prints.filter((j) => j !== job), job] : d.prints.filter((j) => j !== job),
    }));

  const editingId = editing !== null && editing !== 'new' ? editing.id : null;

  return (
    <>
      <AdminCard
        title="Thermal Printers Setup (KOT & Billing)"
        description="Network & USB thermal receipt printers for POS counters and kitchen stations"
        tools={
          manage && (
            <Button size="sm" onClick={() => start('new')}>
              <Plus /> Add Printer
            </Button>
          )
        }
        columns="2fr 1.5fr 1fr 1.5fr 0.8fr 1.3fr"
        header={['Printer Name', 'Print Role', 'Paper Width', 'IP / Network Address', 'Status', '']}
        loading={loading}
        empty={printers.length === 0 ? 'No printers set up yet.' : undefined}
      >
        {printers.map((p) => (
          <DataRow key={p.id} aria-label={p.name}>
            <DataCell className="font-semibold">{p.name}</DataCell>
            <DataCell>{printRole(p)}</DataCell>
            <DataCell>{p.paper_mm}mm Thermal</DataCell>
            <DataCell className="font-mono">{printerAddress(p)}</DataCell>
            <DataCell>
              {p.status ? (
                <Badge variant={p.status === 'Online' ? 'success' : 'destructive'}>
                  {p.status}
                </Badge>
              ) : (
                <Badge variant="outline">Not checked</Badge>
              )}
            </DataCell>
            <DataCell className="flex justify-end gap-1">
              <Button size="xs" variant="outline" disabled={!manage} onClick={() => start(p)}>
                Edit
              </Button>
              <Button size="xs" variant="ghost" disabled={!manage} onClick={() => void remove(p)}>
                Remove
              </Button>
            </DataCell>
          </DataRow>
        ))}
      </AdminCard>

      <FormDialog
        open={editing !== null}
        onOpenChange={(next) => (next ? undefined : setEditing(null))}
        title={editing === 'new' ? 'Add Printer' : 'Edit Printer'}
        description="How the printer is reached, its paper and what it prints"
        submitLabel="Save Printer"
        onSubmit={() => void submit()}
        busy={busy}
        error={error}
      >
        <LabeledInput
          id="printer-name"
          label="Printer Name"
          placeholder="e.g. Billing Counter Thermal Printer"
          value={draft.name}
          onChange={(e) => setDraft((d) => ({ ...d, name: e.target.value }))}
        />
        <div className="grid grid-cols-2 gap-3">
          <SelectField
            id="printer-connection"
            label="Connection"
            value={draft.connection}
            onChange={(v) =>
              setDraft((d) => ({ ...d, connection: v as PrinterInput['connection'] }))
            }
            options={[
              ['network', 'Network (IP)'],
              ['usb', 'USB device'],
              ['queue', 'System print queue'],
            ]}
          />
          <SelectField
            id="printer-paper"
            label="Paper Width"
            value={String(draft.paper_mm)}
            onChange={(v) => setDraft((d) => ({ ...d, paper_mm: v === '58' ? 58 : 80 }))}
            options={[
              ['80', '80mm Thermal'],
              ['58', '58mm Thermal'],
            ]}
          />
          {draft.connection === 'network' && (
            <>
              <LabeledInput
                id="printer-address"
                label="IP Address"
                placeholder="192.168.1.100"
                value={draft.address}
                onChange={(e) => setDraft((d) => ({ ...d, address: e.target.value }))}
              />
              <LabeledInput
                id="printer-port"
                label="Port"
                type="number"
                value={draft.port}
                onChange={(e) =>
                  setDraft((d) => ({ ...d, port: Math.trunc(Number(e.target.value)) || 0 }))
                }
              />
            </>
          )}
          {draft.connection === 'usb' && (
            <LabeledInput
              id="printer-device"
              label="USB Device"
              placeholder="/dev/usb/lp0"
              value={draft.device}
              onChange={(e) => setDraft((d) => ({ ...d, device: e.target.value }))}
            />
          )}
          {draft.connection === 'queue' && (
            <LabeledInput
              id="printer-queue"
              label="Print Queue"
              placeholder="Kitchen_Printer"
              value={draft.queue}
              onChange={(e) => setDraft((d) => ({ ...d, queue: e.target.value }))}
            />
          )}
        </div>
        <div className="flex flex-wrap gap-4">
          {JOBS.map(([job, label]) => (
            <div key={job} className="flex items-center gap-2">
              <Checkbox
                id={`printer-prints-${job}`}
                checked={draft.prints.includes(job)}
                onCheckedChange={(on) => toggle(job, on === true)}
              />
              <Label htmlFor={`printer-prints-${job}`}>{label}</Label>
            </div>
          ))}
        </div>
        <LabeledInput
          id="printer-stations"
          label="Kitchen Stations (for KOTs, comma separated)"
          placeholder="Main Kitchen, Bar"
          value={stations}
          onChange={(e) => setStations(e.target.value)}
        />
        <SelectField
          id="printer-backup"
          label="Backup Printer"
          value={draft.backup_printer_id === null ? '' : String(draft.backup_printer_id)}
          onChange={(v) => setDraft((d) => ({ ...d, backup_printer_id: v ? Number(v) : null }))}
          options={[
            ['', 'None'],
            ...printers
              .filter((p) => p.id !== editingId)
              .map((p) => [String(p.id), p.name] as const),
          ]}
        />
      </FormDialog>
    </>
  );
}
