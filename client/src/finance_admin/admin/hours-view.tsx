import { Plus, Trash2 } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { Badge, Button, Checkbox, DataCell, DataRow, FormDialog, Input, Label } from '@/ui';
import { clockText, hoursProblem } from './admin-checks';
import { AdminCard, useLoaded, type AdminApi } from './admin-parts';
import type { DayHours } from './admin-types';

const lines = (day: DayHours, side: 'open' | 'close') =>
  day.closed || day.slots.length === 0 ? '—' : day.slots.map((s) => clockText(s[side])).join(' / ');

export function HoursView({ service }: { service: AdminApi }) {
  const manage = useAccess().can('outlet.manage');
  const load = useCallback(() => service.getHours(), [service]);
  const { value: days, loading, reload } = useLoaded<DayHours[]>(load, []);
  const [draft, setDraft] = useState<DayHours[] | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const change = (i: number, next: (day: DayHours) => DayHours) =>
    setDraft((d) => d && d.map((day, j) => (j === i ? next(day) : day)));

  const submit = async () => {
    if (!draft) return;
    const problem = hoursProblem(draft);
    if (problem) return setError(problem);
    setBusy(true);
    const saved = await service.saveHours(draft);
    setBusy(false);
    if (!saved.ok) return setError(saved.message);
    setDraft(null);
    reload();
  };

  return (
    <>
      <AdminCard
        title="Weekly Operating Hours & Shift Schedule"
        description="Configure store opening and closing times for POS order acceptance"
        tools={
          manage && (
            <Button
              size="sm"
              variant="outline"
              onClick={() => {
                setError('');
                setDraft(structuredClone(days));
              }}
            >
              Edit Hours
            </Button>
          )
        }
        columns="1.2fr 1.5fr 1.5fr 1fr"
        header={['Day of Week', 'Opening Time', 'Closing Time', 'Status']}
        loading={loading}
      >
        {days.map((day) => (
          <DataRow key={day.weekday} aria-label={day.weekday}>
            <DataCell className="font-semibold">{day.weekday}</DataCell>
            <DataCell>{lines(day, 'open')}</DataCell>
            <DataCell>{lines(day, 'close')}</DataCell>
            <DataCell>
              {day.closed || day.slots.length === 0 ? (
                <Badge variant="secondary">Closed</Badge>
              ) : (
                <Badge variant="success">Open</Badge>
              )}
            </DataCell>
          </DataRow>
        ))}
      </AdminCard>

      <FormDialog
        open={draft !== null}
        onOpenChange={(next) => (next ? undefined : setDraft(null))}
        title="Edit Operating Hours"
        description="Each day may have split shifts; only the last may close after midnight"
        submitLabel="Save Hours"
        onSubmit={() => void submit()}
        busy={busy}
        error={error}
      >
        {(draft ?? []).map((day, i) => (
          <div
            key={day.weekday}
            role="group"
            aria-label={day.weekday}
            className="grid gap-2 border-b border-border pb-2"
          >
            <div className="flex items-center justify-between">
              <span className="text-sm font-semibold">{day.weekday}</span>
              <div className="flex items-center gap-2">
                <Checkbox
                  id={`closed-${day.weekday}`}
                  checked={day.closed}
                  onCheckedChange={(on) => change(i, (d) => ({ ...d, closed: on === true }))}
                />
                <Label htmlFor={`closed-${day.weekday}`}>Closed</Label>
              </div>
            </div>
            {!day.closed &&
              day.slots.map((slot, k) => (
                <div key={k} className="flex items-center gap-2">
                  <Input
                    type="time"
                    aria-label={`${day.weekday} opens (shift ${k + 1})`}
                    value={slot.open}
                    onChange={(e) =>
                      change(i, (d) => ({
                        ...d,
                        slots: d.slots.map((s, m) =>
                          m === k ? { ...s, open: e.target.value } : s,
                        ),
                      }))
                    }
                  />
                  <span className="text-sm">to</span>
                  <Input
                    type="time"
                    aria-label={`${day.weekday} closes (shift ${k + 1})`}
                    value={slot.close}
                    onChange={(e) =>
                      change(i, (d) => ({
                        ...d,
                        slots: d.slots.map((s, m) =>
                          m === k ? { ...s, close: e.target.value } : s,
                        ),
                      }))
                    }
                  />
                  <Button
                    size="icon-sm"
                    variant="ghost"
                    aria-label={`Remove ${day.weekday} shift ${k + 1}`}
                    onClick={() =>
                      change(i, (d) => ({ ...d, slots: d.slots.filter((_, m) => m !== k) }))
                    }
                  >
                    <Trash2 />
                  </Button>
                </div>
              ))}
            {!day.closed && (
              <Button
                size="xs"
                variant="ghost"
                className="justify-self-start"
                onClick={() =>
                  change(i, (d) => ({ ...d, slots: [...d.slots, { open: '', close: '' }] }))
                }
              >
                <Plus /> Add shift to {day.weekday}
              </Button>
            )}
          </div>
        ))}
      </FormDialog>
    </>
  );
}
