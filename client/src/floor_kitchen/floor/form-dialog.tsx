import type { ReactNode } from 'react';
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/ui';
import { LabeledInput } from './labeled-input';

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
  children: ReactNode;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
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
