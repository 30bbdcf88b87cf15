import { LabeledInput } from '@/ui';

/** The guest's name and phone, with sample placeholders. */
export function GuestFields({
  idPrefix,
  name,
  phone,
  namePlaceholder,
  onName,
  onPhone,
}: {
  idPrefix: string;
  name: string;
  phone: string;
  namePlaceholder: string;
  onName: (value: string) => void;
  onPhone: (value: string) => void;
}) {
  return (
    <>
      <LabeledInput
        id={`${idPrefix}-name`}
        label="Customer Name"
        placeholder={namePlaceholder}
        value={name}
        onChange={(e) => onName(e.target.value)}
      />
      <LabeledInput
        id={`${idPrefix}-phone`}
        label="Phone"
        placeholder="+91 98765 43210"
        value={phone}
        onChange={(e) => onPhone(e.target.value)}
      />
    </>
  );
}
