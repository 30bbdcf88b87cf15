import { useState, type ComponentProps, type ReactNode } from 'react';
import { Button } from './button';
import { cn } from './cn';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from './dialog';
import { Input, Label, type InputProps } from './input';

/** A dialog with a form, its error line, "Cancel" and one submit button. */
export function FormDialog({
  open,
  onOpenChange,
  title,
  description,
  submitLabel,
  onSubmit,
  busy,
  error,
  className,
  children,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: string;
  submitLabel: string;
  onSubmit: () => void;
  busy: boolean;
  error: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className={className}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          {children}
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={onSubmit} disabled={busy}>
            {submitLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** A form row around any control or group of controls: the label above it. */
export function FormField({
  label,
  htmlFor,
  children,
}: {
  label: string;
  /** The id of the control the label names; none for a group of controls. */
  htmlFor?: string;
  children: ReactNode;
}) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

/** A form row: the label above its input, tied together by the id. */
export function LabeledInput({ id, label, ...props }: InputProps & { id: string; label: string }) {
  return (
    <FormField label={label} htmlFor={id}>
      <Input id={id} {...props} />
    </FormField>
  );
}

/**
 * The platform's own drop-down, styled like an input: for form choices among plain texts,
 * where keyboard type-ahead and the platform's list matter more than custom rendering.
 */
export function NativeSelect({ className, ...props }: ComponentProps<'select'>) {
  return (
    <select
      className={cn(
        'flex h-9 w-full rounded-md border border-input bg-background px-2 text-sm text-foreground',
        'focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none disabled:opacity-50',
        className,
      )}
      {...props}
    />
  );
}

/** A choice of a drop-down: the value sent and the text shown. */
export interface SelectOption {
  value: string | number;
  label: string;
}

/**
 * A form row with a drop-down: the label above the select, tied together by the id. `options`
 * are listed after any children (a disabled placeholder, say).
 */
export function LabeledSelect({
  id,
  label,
  options,
  children,
  ...props
}: ComponentProps<'select'> & { id: string; label: string; options?: readonly SelectOption[] }) {
  return (
    <FormField label={label} htmlFor={id}>
      <NativeSelect id={id} {...props}>
        {children}
        {options?.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </NativeSelect>
    </FormField>
  );
}

/**
 * The busy flag and error line of a form's submit. `run` clears the error, does the action
 * and turns an error it throws into the error text; it resolves true when the action went
 * through, false when it threw.
 */
export function useFormSubmit() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const run = async (action: () => Promise<unknown>): Promise<boolean> => {
    setBusy(true);
    setError('');
    try {
      await action();
      return true;
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
