import type { ComponentProps, LabelHTMLAttributes, ReactNode } from 'react';
import { cn } from './cn';

export interface InputProps extends ComponentProps<'input'> {
  /** Icon shown inside the field at the start. */
  icon?: ReactNode;
}

export function Input({ className, icon, ...props }: InputProps) {
  const input = (
    <input
      className={cn(
        'flex h-9 w-full rounded-md border border-input bg-background px-3 py-1 text-sm text-foreground',
        'placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
        'disabled:cursor-not-allowed disabled:opacity-50',
        icon ? 'pl-9' : undefined,
        className,
      )}
      {...props}
    />
  );
  if (!icon) return input;
  return (
    <div className="relative">
      <span className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-muted-foreground [&_svg]:size-4">
        {icon}
      </span>
      {input}
    </div>
  );
}

export function Label({ className, ...props }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label className={cn('text-sm font-medium text-foreground', className)} {...props} />;
}
