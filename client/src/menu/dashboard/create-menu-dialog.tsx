import { useState } from 'react';
import { FormDialog, LabeledInput, LabeledSelect, useFormSubmit } from '@/ui';

/** The menu types a new menu can target, with their option texts. */
export const MENU_TYPES = [
  { value: 'all', label: 'All Channels & Hours' },
  { value: 'dine_in', label: 'Dine-in Only' },
  { value: 'takeaway', label: 'Takeaway & Pickup' },
  { value: 'delivery', label: 'Online Delivery' },
  { value: 'breakfast', label: 'Breakfast Special' },
  { value: 'bar', label: 'Bar & Nightlife' },
];

/** " Create New Menu": a name and a target; the menu starts active. */
export function CreateMenuDialog({
  open,
  onOpenChange,
  onCreate,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreate: (fields: { name: string; type: string; status: 'active' }) => Promise<void>;
}) {
  const [name, setName] = useState('');
  const [type, setType] = useState('all');
  const { busy: saving, error, run } = useFormSubmit();

  const submit = async () => {
    if (saving || name.trim() === '') return;
    await run(async () => {
      await onCreate({ name: name.trim(), type, status: 'active' });
      onOpenChange(false);
      setName('');
      setType('all');
    });
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Create New Menu"
      description="Add a new menu target for specific ordering channels or service times."
      submitLabel={saving ? 'Creating...' : 'Create Menu'}
      onSubmit={() => void submit()}
      busy={saving || name.trim() === ''}
      error={error}
    >
      <LabeledInput
        id="menu-name"
        label="Menu Name *"
        placeholder="e.g., Weekend Brunch Special, Rooftop Bar"
        required
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <LabeledSelect
        id="menu-type"
        label="Target Channel / Time Type"
        value={type}
        onChange={(e) => setType(e.target.value)}
        options={MENU_TYPES}
      >
        <option value="" disabled>
          Select type
        </option>
      </LabeledSelect>
    </FormDialog>
  );
}
