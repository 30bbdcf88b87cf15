import type { HTMLAttributes, ReactNode } from 'react';
import { cn } from './cn';

/** A table-like list: a header row and rows sharing one CSS grid template. */
export function DataList({
  columns,
  header,
  children,
  className,
}: {
  /** CSS grid-template-columns value shared by the header and every row. */
  columns: string;
  header?: ReactNode[];
  children: ReactNode;
  className?: string;
}) {
  return (
    <div
      role="table"
      className={cn('w-full text-sm', className)}
      style={{ ['--cols' as string]: columns }}
    >
      {header && (
        <div
          role="row"
          className="grid [grid-template-columns:var(--cols)] gap-3 border-b border-border px-3 py-2 text-xs font-semibold text-muted-foreground uppercase"
        >
          {header.map((cell, i) => (
            <div role="columnheader" key={i}>
              {cell}
            </div>
          ))}
        </div>
      )}
      <div role="rowgroup">{children}</div>
    </div>
  );
}

export function DataRow({ className, children, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      role="row"
      className={cn(
        'grid [grid-template-columns:var(--cols)] items-center gap-3 border-b border-border px-3 py-2 hover:bg-accent/50',
        className,
      )}
      {...props}
    >
      {children}
    </div>
  );
}

export function DataCell({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div role="cell" className={cn('min-w-0 truncate', className)} {...props} />;
}
