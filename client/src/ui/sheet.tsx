import { Dialog as D } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './cn';

/** A drawer sliding in from a side of the window, built on the dialog primitive. */
export const Sheet = D.Root;
export const SheetTrigger = D.Trigger;
export const SheetClose = D.Close;
export const SheetTitle = D.Title;
export const SheetDescription = D.Description;

const sides = {
  left: 'inset-y-0 left-0 h-full border-r',
  right: 'inset-y-0 right-0 h-full border-l',
  top: 'inset-x-0 top-0 border-b',
  bottom: 'inset-x-0 bottom-0 border-t',
};

export function SheetContent({
  side = 'right',
  className,
  children,
  ...props
}: ComponentProps<typeof D.Content> & { side?: keyof typeof sides }) {
  return (
    <D.Portal>
      <D.Overlay className="fixed inset-0 z-50 bg-black/60" />
      <D.Content
        className={cn(
          'fixed z-50 flex flex-col border-border bg-background text-foreground shadow-lg',
          sides[side],
          className,
        )}
        {...props}
      >
        {children}
      </D.Content>
    </D.Portal>
  );
}
