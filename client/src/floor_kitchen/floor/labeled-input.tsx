import { Input, Label, type InputProps } from '@/ui';

/** A form row: the label above its input, tied together by the id. */
export function LabeledInput({ id, label, ...props }: InputProps & { id: string; label: string }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} {...props} />
    </div>
  );
}
