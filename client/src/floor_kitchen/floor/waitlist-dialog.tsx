import { useState } from 'react';
import { FormDialog, LabeledInput } from '@/ui';
import { GuestFields } from './form-dialog';
import { parseGuestCount } from './floor-model';

export interface WalkIn {
  customer_name: string;
  customer_phone: string;
  party_size: number;
  estimated_wait_min: number;
}

/** Minutes of estimated wait: a whole number from 0, else 15. */
export function parseWaitMinutes(text: string): number {
  const n = parseInt(text, 10);
  return Number.isFinite(n) && n >= 0 ? n : 15;
}

/** Adds a walk-in party to the queue; the form keeps its input when the back end refuses. */
export function WaitlistDialog({
  open,
  onOpenChange,
  onAdd,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** True when the party was queued. */
  onAdd: (party: WalkIn) => Promise<boolean>;
}) {
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [size, setSize] = useState('2');
  const [wait, setWait] = useState('15');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  async function add() {
    if (!name.trim() || saving) return;
    setSaving(true);
    setError('');
    const queued = await onAdd({
      customer_name: name.trim(),
      customer_phone: phone.trim(),
      party_size: parseGuestCount(size),
      estimated_wait_min: parseWaitMinutes(wait),
    });
    setSaving(false);
    if (!queued) {
      setError('The party could not be added to the waitlist. Check the connection and try again.');
      return;
    }
    setName('');
    setPhone('');
    onOpenChange(false);
  }

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Walk-in to Waitlist"
      description="Queue a walk-in party until a table frees up"
      submitLabel="Add to Waitlist"
      onSubmit={() => void add()}
      busy={saving}
      error={error}
    >
      <GuestFields
        idPrefix="waitlist"
        name={name}
        phone={phone}
        namePlaceholder="Priya Desai"
        onName={setName}
        onPhone={setPhone}
      />
      <div className="grid grid-cols-2 gap-3">
        <LabeledInput
          id="waitlist-size"
          label="Party Size"
          type="number"
          min={1}
          value={size}
          onChange={(e) => setSize(e.target.value)}
        />
        <LabeledInput
          id="waitlist-wait"
          label="Est. Wait (Mins)"
          type="number"
          min={0}
          value={wait}
          onChange={(e) => setWait(e.target.value)}
        />
      </div>
    </FormDialog>
  );
}
