import { useState } from 'react';
import type { DiningTable } from '@/data/tables/table-service';
import {
  FormDialog,
  Label,
  LabeledInput,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from '@/ui';
import { GuestFields } from './form-dialog';
import { bookingTime, parseGuestCount, PLACEHOLDER_PHONE, tableChoiceLabel } from './floor-model';

export interface Booking {
  customer_name: string;
  customer_phone: string;
  guest_count: number;
  reservation_time: string;
  table: DiningTable | undefined;
}

const DEFAULT_TABLE = 'T-04';

/**
 * The booking form. It stays mounted while closed, so the guest count and the table carry
 * over to the next booking; name, phone and time are cleared after each save.
 */
export function BookingDialog({
  open,
  onOpenChange,
  tables,
  onSave,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tables: DiningTable[];
  /** Resolves when the booking is kept; a rejection's message is shown in the form. */
  onSave: (booking: Booking) => Promise<void>;
}) {
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [guests, setGuests] = useState('4');
  const [tableId, setTableId] = useState('');
  const [when, setWhen] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const fallback = tables.find((t) => t.table_number === DEFAULT_TABLE) ?? tables[0];
  const table = tables.find((t) => String(t.id) === tableId) ?? fallback;

  async function save() {
    if (!name.trim() || saving) return;
    const time = bookingTime(when);
    if (!time) {
      setError('Enter a valid reservation date and time.');
      return;
    }
    setSaving(true);
    setError('');
    try {
      await onSave({
        customer_name: name.trim(),
        customer_phone: phone.trim() || PLACEHOLDER_PHONE,
        guest_count: parseGuestCount(guests),
        reservation_time: time,
        table,
      });
      setName('');
      setPhone('');
      setWhen('');
      onOpenChange(false);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSaving(false);
    }
  }

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Book Table Reservation"
      description="Reserve table for guest with date and party size"
      submitLabel="Save Reservation"
      onSubmit={() => void save()}
      busy={saving}
      error={error}
    >
      <GuestFields
        idPrefix="booking"
        name={name}
        phone={phone}
        namePlaceholder="Rahul Sharma"
        onName={setName}
        onPhone={setPhone}
      />
      <div className="grid grid-cols-2 gap-3">
        <LabeledInput
          id="booking-guests"
          label="Guest Count"
          type="number"
          min={1}
          value={guests}
          onChange={(e) => setGuests(e.target.value)}
        />
        <LabeledInput
          id="booking-time"
          label="Date & Time"
          type="datetime-local"
          value={when}
          onChange={(e) => setWhen(e.target.value)}
        />
      </div>
      <p className="-mt-1 text-xs text-muted-foreground">
        Leave the date and time empty to book for now.
      </p>
      <div className="grid gap-1.5">
        <Label htmlFor="booking-table">Assigned Table</Label>
        <Select value={table ? String(table.id) : undefined} onValueChange={setTableId}>
          <SelectTrigger id="booking-table">
            <SelectValue placeholder="No tables" />
          </SelectTrigger>
          <SelectContent>
            {tables.map((t) => (
              <SelectItem key={t.id} value={String(t.id)}>
                {tableChoiceLabel(t)}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
    </FormDialog>
  );
}
