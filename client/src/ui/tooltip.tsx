import { cloneElement, isValidElement, useId, useState } from 'react';
import type { CSSProperties, ReactElement, ReactNode } from 'react';
import { cn } from './cn';

type Side = 'top' | 'right' | 'bottom' | 'left';

/** Kept for call sites that wrap a tree of tooltips; this tooltip needs no shared state. */
export function TooltipProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

function place(rect: DOMRect, side: Side): CSSProperties {
  const gap = 6;
  switch (side) {
    case 'right':
      return {
        left: rect.right + gap,
        top: rect.top + rect.height / 2,
        transform: 'translateY(-50%)',
      };
    case 'left':
      return {
        left: rect.left - gap,
        top: rect.top + rect.height / 2,
        transform: 'translate(-100%, -50%)',
      };
    case 'bottom':
      return {
        left: rect.left + rect.width / 2,
        top: rect.bottom + gap,
        transform: 'translateX(-50%)',
      };
    default:
      return {
        left: rect.left + rect.width / 2,
        top: rect.top - gap,
        transform: 'translate(-50%, -100%)',
      };
  }
}

/**
 * A light tooltip for one focusable child: shown on hover and keyboard focus, fixed-positioned
 * so that scrolling containers do not clip it. No positioning engine, to keep the shell small.
 */
export function Tooltip({
  content,
  children,
  side = 'top',
  disabled,
  className,
}: {
  content: ReactNode;
  children: ReactElement;
  side?: Side;
  disabled?: boolean;
  className?: string;
}) {
  const id = useId();
  const [style, setStyle] = useState<CSSProperties | null>(null);
  if (disabled || !content || !isValidElement(children)) return children;

  const show = (e: { currentTarget: Element }) =>
    setStyle(
      place((e.currentTarget.firstElementChild ?? e.currentTarget).getBoundingClientRect(), side),
    );
  const hide = () => setStyle(null);

  return (
    <span
      className="contents"
      onPointerEnter={show}
      onPointerLeave={hide}
      onFocus={show}
      onBlur={hide}
      onPointerDown={hide}
    >
      {cloneElement(children as ReactElement<{ 'aria-describedby'?: string }>, {
        'aria-describedby': id,
      })}
      <span
        role="tooltip"
        id={id}
        hidden={!style}
        style={{ position: 'fixed', ...style }}
        className={cn(
          'pointer-events-none z-50 rounded-md border border-border bg-popover px-2.5 py-1.5 text-xs whitespace-nowrap text-popover-foreground shadow-md',
          className,
        )}
      >
        {content}
      </span>
    </span>
  );
}
