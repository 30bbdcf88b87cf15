import { Plus } from 'lucide-react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { Button, useFormSubmit } from '@/ui';

/** What a create dialog of a card list page is handed. */
export interface CreateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Reads the list again; resolves once the new record is shown. */
  onCreated: () => Promise<unknown>;
}

/**
 * A catalogue page that lists records as cards under a heading, with a button that opens the
 * page's create dialog. The list is read when the page opens and again after each create.
 */
export function CardListPage<T extends { id: number }>({
  title,
  description,
  createLabel,
  load,
  gridClassName,
  renderCard,
  renderDialog,
}: {
  title: string;
  description: ReactNode;
  createLabel: string;
  load: () => Promise<T[]>;
  gridClassName: string;
  renderCard: (record: T) => ReactNode;
  renderDialog: (props: CreateDialogProps) => ReactNode;
}) {
  const [records, setRecords] = useState<T[]>([]);
  const [open, setOpen] = useState(false);
  const reload = useCallback(() => load().then(setRecords), [load]);
  useEffect(() => {
    void reload();
  }, [reload]);

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-bold">{title}</h2>
          <p className="text-sm text-muted-foreground">{description}</p>
        </div>
        <Button onClick={() => setOpen(true)}>
          <Plus /> {createLabel}
        </Button>
      </div>
      <div className={gridClassName}>{records.map(renderCard)}</div>
      {renderDialog({ open, onOpenChange: setOpen, onCreated: reload })}
    </div>
  );
}

/**
 * The busy flag and error line of a create dialog: `run` does the save, then reads the list
 * again and closes the dialog; a thrown error is shown as its message and keeps it open.
 * Resolves true when the save went through.
 */
export function useCreateAction({ onOpenChange, onCreated }: CreateDialogProps) {
  const submit = useFormSubmit();
  const run = (save: () => Promise<unknown>) =>
    submit.run(async () => {
      await save();
      await onCreated();
      onOpenChange(false);
    });
  return { busy: submit.busy, error: submit.error, run };
}
