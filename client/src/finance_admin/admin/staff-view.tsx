import { useCallback, useState } from 'react';
import { useAccess } from '@/core/access';
import { Badge, Button, DataCell, DataRow, FormDialog, LabeledInput } from '@/ui';
import { pinProblem } from './admin-checks';
import { AdminCard, SelectField, useLoaded, type AdminApi } from './admin-parts';
import type { StaffMember } from './admin-types';

/** Roles offered when adding staff, the default first; only an owner may make an owner. */
const ROLE_CHOICES = [
  ['cashier', 'POS Cashier'],
  ['manager', 'Store Manager'],
  ['kitchen', 'Kitchen Staff'],
  ['captain', 'Waiter / Captain'],
] as const;
const OWNER_CHOICE = ['owner', 'Super Admin'] as const;

interface Draft {
  name: string;
  role: string;
  pin: string;
  phone: string;
  email: string;
}

const blank: Draft = { name: '', role: 'cashier', pin: '', phone: '', email: '' };

export function StaffView({
  service,
  adding,
  setAdding,
}: {
  service: AdminApi;
  adding: boolean;
  setAdding(open: boolean): void;
}) {
  const access = useAccess();
  const manage = access.can('staff.manage');
  const load = useCallback((force: boolean) => service.getStaff(force), [service]);
  const { value: staff, loading, reload } = useLoaded<StaffMember[]>(load, []);
  const [editing, setEditing] = useState<StaffMember | null>(null);
  const [draft, setDraft] = useState<Draft>(blank);
  const [error, setError] = useState('');
  const [rowError, setRowError] = useState('');
  const [busy, setBusy] = useState(false);
  const open = adding || editing !== null;
  const roles =
    access.staff?.role === 'owner' || access.granted === null || editing?.role === 'owner'
      ? [...ROLE_CHOICES, OWNER_CHOICE]
      : ROLE_CHOICES;

  const close = () => {
    setAdding(false);
    setEditing(null);
    setError('');
  };

  const startEdit = (member: StaffMember) => {
    setDraft({
      name: member.name,
      role: member.role,
      pin: '',
      phone: member.phone,
      email: member.email,
    });
    setError('');
    setEditing(member);
  };

  const submit = async () => {
    const name = draft.name.trim();
    if (!name) return;
    if (draft.pin && pinProblem(draft.pin)) return setError(pinProblem(draft.pin));
    setBusy(true);
    const saved = await service.saveStaff(editing?.id, {
      name,
      role: draft.role,
      pin: draft.pin || undefined,
      phone: draft.phone.trim() || undefined,
      email: draft.email.trim() || undefined,
    });
    setBusy(false);
    if (!saved.ok) return setError(saved.message);
    // The role stays for the next member; the name and PIN are theirs alone.
    setDraft((d) => ({ ...blank, role: d.role }));
    close();
    reload();
  };

  const setActive = async (member: StaffMember, active: boolean) => {
    setRowError('');
    const saved = await service.saveStaff(member.id, { active });
    if (!saved.ok) setRowError(saved.message);
    reload();
  };

  const set = (field: keyof Draft) => (e: { target: { value: string } }) =>
    setDraft((d) => ({ ...d, [field]: e.target.value }));

  return (
    <>
      {rowError && (
        <p role="alert" className="text-sm font-semibold text-destructive">
          {rowError}
        </p>
      )}
      <AdminCard
        title="Staff Members & 4-Digit Quick PIN Logins"
        description="Manage cashiers, waiters, chefs and managers with fast PIN access on POS terminals"
        columns="2fr 1.4fr 1fr 1.4fr 1fr 1.6fr"
        header={['Staff Name', 'Access Role', 'Quick PIN', 'Phone', 'Status', '']}
        loading={loading}
        empty={staff.length === 0 ? 'No staff members yet.' : undefined}
      >
        {staff.map((m) => (
          <DataRow key={m.id} aria-label={m.name}>
            <DataCell className="font-semibold">{m.name}</DataCell>
            <DataCell>
              <Badge variant="module">{m.role_label}</Badge>
            </DataCell>
            {/* The PIN is never shown, not even to an owner: only whether there is one. */}
            <DataCell className="font-mono">{m.has_pin ? '••••' : 'No PIN'}</DataCell>
            <DataCell>{m.phone}</DataCell>
            <DataCell>
              <Badge variant={m.active ? 'success' : 'secondary'}>
                {m.active ? 'Active' : 'Inactive'}
              </Badge>
            </DataCell>
            <DataCell className="flex justify-end gap-1">
              <Button size="xs" variant="outline" disabled={!manage} onClick={() => startEdit(m)}>
                Edit
              </Button>
              <Button
                size="xs"
                variant={m.active ? 'ghost' : 'outline'}
                disabled={!manage}
                onClick={() => void setActive(m, !m.active)}
              >
                {m.active ? 'Deactivate' : 'Reactivate'}
              </Button>
            </DataCell>
          </DataRow>
        ))}
      </AdminCard>

      <FormDialog
        open={open}
        onOpenChange={(next) => (next ? undefined : close())}
        title={editing ? 'Edit Staff Member' : 'Add Staff Member'}
        description={
          editing
            ? 'Change the details or role, or type a new PIN to replace the old one'
            : 'Create new staff account with 4-digit POS PIN'
        }
        submitLabel="Save Staff"
        onSubmit={() => void submit()}
        busy={busy}
        error={error}
      >
        <LabeledInput
          id="staff-name"
          label="Staff Full Name"
          placeholder="e.g. Rohan Deshpande"
          value={draft.name}
          onChange={set('name')}
        />
        <SelectField
          id="staff-role"
          label="Role"
          value={draft.role}
          onChange={(role) => setDraft((d) => ({ ...d, role }))}
          options={roles}
        />
        <LabeledInput
          id="staff-pin"
          label="4-Digit Login PIN"
          placeholder={editing ? 'Leave blank to keep the PIN' : 'e.g. 4821'}
          inputMode="numeric"
          autoComplete="off"
          maxLength={6}
          value={draft.pin}
          onChange={(e) => setDraft((d) => ({ ...d, pin: e.target.value.replace(/\D/g, '') }))}
        />
        <LabeledInput
          id="staff-phone"
          label="Phone"
          placeholder="+91 98765 43210"
          value={draft.phone}
          onChange={set('phone')}
        />
        <LabeledInput
          id="staff-email"
          label="E-mail"
          placeholder="name@restaurant.in"
          value={draft.email}
          onChange={set('email')}
        />
      </FormDialog>
    </>
  );
}
