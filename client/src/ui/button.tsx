import type { ButtonHTMLAttributes } from 'react';
import { cn } from './cn';

export type ButtonVariant =
  | 'primary'
  | 'secondary'
  | 'outline'
  /** An outline in the primary colour: the second of two main actions. */
  | 'primary-outline'
  | 'ghost'
  | 'destructive'
  | 'module'
  | 'warning'
  | 'link'
  /** A pick among several: filled with the primary colour while pressed, checked or selected. */
  | 'choice'
  /** A larger pick among several (a portion, an add-on, a way to pay): tinted while chosen. */
  | 'option'
  /** One part of a segmented control on a muted track: raised while checked. */
  | 'segment';
export type ButtonSize =
  | 'sm'
  | 'md'
  | 'lg'
  | 'icon'
  /** Compact actions in dense panels: a cart's header, a toolbar, a row of a dialog. */
  | 'xs'
  /** The smallest labelled action, such as the one on a dish tile. */
  | 'mini'
  /** A small square around an icon alone, such as a stepper's arrows. */
  | 'icon-xs'
  /** The same with a standard icon, such as a field's clear button. */
  | 'icon-sm'
  /** A filter chip. */
  | 'chip'
  /** A full-width row with its text at the start. */
  | 'block'
  /** An icon above its label, for a grid of a few large picks. */
  | 'tile'
  /** No box of its own: text that reads as a link. */
  | 'inline';
export type ButtonShape = 'rounded' | 'pill';

// The state variants read the ARIA state the screens already set, so a pick looks chosen
// exactly when assistive technology is told it is.
const variants: Record<ButtonVariant, string> = {
  primary: 'bg-primary text-primary-foreground hover:opacity-90',
  secondary: 'bg-secondary text-secondary-foreground hover:bg-accent',
  outline: 'border border-input bg-background hover:bg-accent hover:text-accent-foreground',
  'primary-outline': 'border border-primary text-primary hover:bg-primary/10',
  ghost: 'hover:bg-accent hover:text-accent-foreground',
  destructive: 'bg-destructive text-destructive-foreground hover:opacity-90',
  module: 'bg-module text-white hover:bg-module-hover',
  warning:
    'border border-amber-500 font-semibold text-amber-700 hover:bg-amber-500/10 dark:text-amber-400',
  link: 'text-primary hover:underline',
  choice:
    'border border-border hover:bg-accent aria-checked:border-primary aria-checked:bg-primary aria-checked:text-primary-foreground aria-pressed:border-primary aria-pressed:bg-primary aria-pressed:text-primary-foreground aria-selected:border-primary aria-selected:bg-primary aria-selected:text-primary-foreground',
  option:
    'border border-border hover:bg-accent aria-checked:border-primary aria-checked:bg-primary/10 aria-checked:font-semibold aria-pressed:border-primary aria-pressed:bg-primary/10 aria-pressed:font-semibold',
  segment: 'aria-checked:bg-background aria-checked:font-semibold aria-checked:shadow',
};

// Each size owns its spacing, type, wrapping and icon size, so no class here competes with
// another. Classes a screen adds are not merged: where one competes with these, the stylesheet's
// order decides, so pick the size that fits rather than overriding it.
const sizes: Record<ButtonSize, string> = {
  sm: 'h-8 gap-2 px-3 text-xs font-medium [&_svg]:size-4 whitespace-nowrap',
  md: 'h-9 gap-2 px-4 text-sm font-medium [&_svg]:size-4 whitespace-nowrap',
  lg: 'h-11 gap-2 px-6 text-base font-medium [&_svg]:size-4 whitespace-nowrap',
  icon: 'h-9 w-9 gap-2 font-medium [&_svg]:size-4 whitespace-nowrap',
  xs: 'gap-1 px-2 py-1 text-xs font-medium [&_svg]:size-3.5 whitespace-nowrap',
  mini: 'gap-1 px-2 py-0.5 text-xs font-semibold [&_svg]:size-3 whitespace-nowrap',
  'icon-xs': 'p-0.5 [&_svg]:size-3 whitespace-nowrap',
  'icon-sm': 'p-0.5 [&_svg]:size-4 whitespace-nowrap',
  chip: 'gap-1 px-2.5 py-1 text-xs [&_svg]:size-3.5 whitespace-nowrap',
  block: 'gap-2 p-2 text-sm [&_svg]:size-4',
  tile: 'flex-col gap-1 p-3 text-sm [&_svg]:size-5',
  inline: 'gap-1 [&_svg]:size-3 whitespace-nowrap',
};

const shapes: Record<ButtonShape, string> = {
  rounded: 'rounded-md',
  pill: 'rounded-full',
};

const kBase =
  'inline-flex items-center justify-center transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-1 disabled:pointer-events-none disabled:opacity-50 [&_svg]:shrink-0';

const kClassCache = new Map<string, string>();

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  shape?: ButtonShape;
}

/**
 * The kit's button classes for one look. Built once per look and then read from a table, so a
 * list of many buttons pays a lookup per render, not a string join.
 */
export function buttonClasses(
  variant: ButtonVariant = 'primary',
  size: ButtonSize = 'md',
  shape: ButtonShape = 'rounded',
): string {
  const key = `${variant} ${size} ${shape}`;
  let classes = kClassCache.get(key);
  if (classes === undefined) {
    classes = cn(kBase, variants[variant], sizes[size], shapes[shape]);
    kClassCache.set(key, classes);
  }
  return classes;
}

export function Button({
  variant,
  size,
  shape,
  className,
  type = 'button',
  ...props
}: ButtonProps) {
  const classes = buttonClasses(variant, size, shape);
  return (
    <button type={type} className={className ? `${classes} ${className}` : classes} {...props} />
  );
}
