import { Banknote, FileText, Plus, Printer, Vault } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { formatRupees } from '@/core/money';
import {
  countTotal,
  emptyCount,
  NOTE_DENOMINATIONS,
  shiftService,
  variance,
  type DrawerCount,
  type MovementKind,
  type RegisterShift,
  type ShiftService,
} from '@/data/shifts/shift-service';
import { Badge, Button, DataCell, DataRow, FormDialog, LabeledInput, LabeledSelect } from '@/ui';
import { AdminCard, useLoaded } from '../../admin/admin-parts';
import { printShiftReport } from './shift-report';

/** The service the tab uses; tests hand in one over a fake API. */
export type ShiftApi = Pick<
  ShiftService,
  'getShifts' | 'getShift' | 'openShift' | 'recordMovement' | 'closeShift'
>;

const REGISTER_KEY = 'zelmora_register_name';
const DEFAULT_REGISTER = 'Counter 1 (Main POS)';

function storedRegister(): string {
  try {
    return localStorage.getItem(REGISTER_KEY) || DEFAULT_REGISTER;
  } catch {
    return DEFAULT_REGISTER;
  }
}

function rememberRegister(name: string): void {
  try {
    localStorage.setItem(REGISTER_KEY, name);
  } catch {
    // This terminal simply offers the default next time.
  }
}

const localTime = (iso: string) => (iso ? new Date(iso).toLocaleString() : '—');

/** A rupee field's number; NaN when it is not one. */
const rupees = (text: string) => (text.trim() === '' ? NaN : Number(text));

function Figure({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="flex items-center justify-between text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span className="font-semibold tabular-nums" data-testid={testId}>
        {value}
      </span>
    </div>
  );
}

/** "Cash Shift Registers": the outlet's register shifts on the server (samples in the demo). */
export function ShiftsTab({ service = shiftService }: { service?: ShiftApi }) {
  const access = useAccess();
  const operate = access.can('shift.operate');
  const close = access.can('shift.close');
  const load = useCallback((force: boolean) => service.getShifts(force), [service]);
  const { value: shifts, loading, reload } = useLoaded<RegisterShift[]>(load, []);

  const [opening, setOpening] = useState<{ register: string; float: string } | null>(null);
  const [moving, setMoving] = useState<{
    shift: RegisterShift;
    kind: MovementKind;
    amount: string;
    reason: string;
  } | null>(null);
  const [closing, setClosing] = useState<{ shift: RegisterShift; count: DrawerCount } | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const run = async (write: () => Promise<{ ok: boolean; error?: string }>, done: () => void) => {
    setBusy(true);
    const result = await write();
    setBusy(false);
    if (!result.ok) return setError(result.error ?? 'The server refused it');
    done();
    reload();
  };

  const submitOpen = () => {
    if (!opening) return;
    const register = opening.register.trim();
    const float = rupees(opening.float);
    if (!register) return setError('Name the register counter');
    if (!Number.isFinite(float) || float < 0) return setError('Enter the opening float in rupees');
    void run(
      () => service.openShift({ register_name: register, opening_float: float }),
      () => {
        rememberRegister(register);
        setOpening(null);
      },
    );
  };

  const submitMovement = () => {
    if (!moving) return;
    const amount = rupees(moving.amount);
    if (!Number.isFinite(amount) || amount <= 0) return setError('Enter the amount in rupees');
    if (!moving.reason.trim()) return setError('Give a reason');
    void run(
      () =>
        service.recordMovement(moving.shift.id, {
          kind: moving.kind,
          amount,
          reason: moving.reason.trim(),
        }),
      () => setMoving(null),
    );
  };

  const submitClose = () => {
    if (!closing) return;
    void run(
      () => service.closeShift(closing.shift.id, closing.count),
      () => setClosing(null),
    );
  };

  /** Prints the shift's report as the server has it now (X while open, Z once closed). */
  const printReport = async (shift: RegisterShift) => {
    const fresh = (await service.getShift(shift.id)) ?? shift;
    await printShiftReport(fresh);
  };

  /** Opens the count with the expected cash read fresh from the server. */
  const startClose = async (shift: RegisterShift) => {
    setError('');
    const fresh = (await service.getShift(shift.id)) ?? shift;
    setClosing({ shift: fresh, count: emptyCount() });
  };

  const counted = closing ? countTotal(closing.count) : 0;
  const expected = closing?.shift.expected_cash ?? 0;
  const diff = variance(counted, expected);

  return (
    <div className="space-y-4 p-6">
      <AdminCard
        title="Active Cash Register Shifts"
        description="Matching schema.sql database tables cash_registers, register_shifts, and register_shift_transactions"
        tools={
          operate && (
            <Button
              size="sm"
              onClick={() => {
                setError('');
                setOpening({ register: storedRegister(), float: '' });
              }}
            >
              <Plus /> Open Shift
            </Button>
          )
        }
        columns="1.4fr 1.1fr 0.9fr 1fr 1.2fr 0.7fr 2.4fr"
        header={[
          'Register Counter',
          'Cashier User',
          'Opening Float',
          'Current Closing Cash',
          'Opened At',
          'Status',
          'Actions',
        ]}
        loading={loading}
        empty={
          shifts.length === 0
            ? 'No shifts yet — open a shift on this register with its opening float.'
            : undefined
        }
      >
        {shifts.map((s) => {
          const open = s.status === 'open';
          return (
            <DataRow key={s.id} aria-label={s.register_name}>
              <DataCell className="font-semibold">{s.register_name}</DataCell>
              <DataCell>{s.user_name}</DataCell>
              <DataCell className="tabular-nums">{formatRupees(s.opening_float)}</DataCell>
              <DataCell className="tabular-nums">{formatRupees(s.closing_cash)}</DataCell>
              <DataCell>{localTime(s.opened_at)}</DataCell>
              <DataCell>
                <Badge variant={open ? 'success' : 'secondary'}>{s.status}</Badge>
              </DataCell>
              <DataCell className="flex flex-wrap gap-1.5">
                {open && close && (
                  <Button size="xs" variant="destructive" onClick={() => void startClose(s)}>
                    <Vault /> Close Shift & Drop
                  </Button>
                )}
                {open && operate && (
                  <Button
                    size="xs"
                    variant="outline"
                    onClick={() => {
                      setError('');
                      setMoving({ shift: s, kind: 'drop', amount: '', reason: '' });
                    }}
                  >
                    <Banknote /> Drop / Pay-out
                  </Button>
                )}
                <Button size="xs" variant="outline" onClick={() => void printReport(s)}>
                  {open ? <FileText /> : <Printer />} {open ? 'X Report' : 'Z Report'}
                </Button>
              </DataCell>
            </DataRow>
          );
        })}
      </AdminCard>

      <FormDialog
        open={opening !== null}
        onOpenChange={(next) => (next ? undefined : setOpening(null))}
        title="Open Register Shift"
        description="One open shift per register counter, starting with the cash in the drawer"
        submitLabel="Open Shift"
        onSubmit={submitOpen}
        busy={busy}
        error={error}
      >
        <LabeledInput
          id="shift-register"
          label="Register Counter"
          value={opening?.register ?? ''}
          onChange={(e) => setOpening((o) => o && { ...o, register: e.target.value })}
        />
        <LabeledInput
          id="shift-float"
          label="Opening Float (₹)"
          type="number"
          min="0"
          step="0.01"
          placeholder="2000"
          value={opening?.float ?? ''}
          onChange={(e) => setOpening((o) => o && { ...o, float: e.target.value })}
        />
      </FormDialog>

      <FormDialog
        open={moving !== null}
        onOpenChange={(next) => (next ? undefined : setMoving(null))}
        title="Cash Drop / Pay-out"
        description={moving ? `Cash out of the drawer of ${moving.shift.register_name}` : ''}
        submitLabel="Record"
        onSubmit={submitMovement}
        busy={busy}
        error={error}
      >
        <LabeledSelect
          id="movement-kind"
          label="Type"
          value={moving?.kind ?? 'drop'}
          onChange={(e) =>
            setMoving((m) => m && { ...m, kind: e.target.value === 'payout' ? 'payout' : 'drop' })
          }
        >
          <option value="drop">Cash drop to safe</option>
          <option value="payout">Pay-out</option>
        </LabeledSelect>
        <LabeledInput
          id="movement-amount"
          label="Amount (₹)"
          type="number"
          min="0"
          step="0.01"
          value={moving?.amount ?? ''}
          onChange={(e) => setMoving((m) => m && { ...m, amount: e.target.value })}
        />
        <LabeledInput
          id="movement-reason"
          label="Reason"
          placeholder="Mid-shift safe drop"
          value={moving?.reason ?? ''}
          onChange={(e) => setMoving((m) => m && { ...m, reason: e.target.value })}
        />
      </FormDialog>

      <FormDialog
        open={closing !== null}
        onOpenChange={(next) => (next ? undefined : setClosing(null))}
        title="Close Shift & Drop"
        description={
          closing
            ? `Count the drawer of ${closing.shift.register_name}; the server reconciles it with the shift's takings`
            : ''
        }
        submitLabel="Close Shift & Drop"
        onSubmit={submitClose}
        busy={busy}
        error={error}
      >
        <div className="grid grid-cols-2 gap-3">
          {NOTE_DENOMINATIONS.map((d) => (
            <LabeledInput
              key={d}
              id={`count-${d}`}
              label={`₹${d} notes`}
              type="number"
              min="0"
              step="1"
              value={closing ? String(closing.count[d] || '') : ''}
              onChange={(e) =>
                setClosing(
                  (c) =>
                    c && {
                      ...c,
                      count: {
                        ...c.count,
                        [d]: Math.max(0, Math.trunc(Number(e.target.value) || 0)),
                      },
                    },
                )
              }
            />
          ))}
          <LabeledInput
            id="count-coins"
            label="Coins (₹)"
            type="number"
            min="0"
            step="0.01"
            value={closing ? String(closing.count.coins || '') : ''}
            onChange={(e) =>
              setClosing(
                (c) =>
                  c && {
                    ...c,
                    count: { ...c.count, coins: Math.max(0, Number(e.target.value) || 0) },
                  },
              )
            }
          />
        </div>
        <div className="grid gap-1 rounded-md border border-border p-3">
          <Figure label="Expected Cash" value={formatRupees(expected)} testId="expected-cash" />
          <Figure label="Counted Cash" value={formatRupees(counted)} testId="counted-cash" />
          <Figure
            label={diff < 0 ? 'Variance (short)' : diff > 0 ? 'Variance (over)' : 'Variance'}
            value={formatRupees(diff)}
            testId="cash-variance"
          />
        </div>
      </FormDialog>
    </div>
  );
}
