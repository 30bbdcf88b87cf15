import type { MenuItem } from '@/data/menu/menu-service';

export interface QuickCreateItemDialogProps {
  open: boolean;
  onClose: () => void;
  /** The created dish, and whether the full editor is to open next. */
  onCreated: (item: MenuItem, openFullEditor: boolean) => void;
}

/** The four-field dish creation dialog. */
export function QuickCreateItemDialog(_props: QuickCreateItemDialogProps) {
  return null;
}
