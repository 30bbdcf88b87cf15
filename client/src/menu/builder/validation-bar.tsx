import { AlertTriangle, CheckCircle2, Truck, Wrench, type LucideIcon } from 'lucide-react';
import { Badge, Button } from '@/ui';
import type { DishIssue } from './menu-validation';

/** One half of the bar: a warning count and the first finding, or the all-clear. */
function Findings({
  label,
  found,
  icon: Icon,
  warning,
  clear,
  clearText,
}: {
  label: string;
  found: DishIssue[];
  icon: LucideIcon;
  /** The badge after the count ("Validation Warnings"). */
  warning: string;
  clear: string;
  clearText?: string;
}) {
  const first = found[0];
  return (
    <div aria-label={label} className="flex min-w-0 flex-1 items-center gap-2 text-sm">
      <Badge variant={first ? 'warning' : 'success'}>
        <Icon className="size-3" aria-hidden /> {first ? `${found.length} ${warning}` : clear}
      </Badge>
      {first ? (
        <span className="truncate">
          {first.itemName}: {first.text}
        </span>
      ) : (
        clearText && <span>{clearText}</span>
      )}
    </div>
  );
}

/** The builder's bottom bar: catalogue warnings, then what delivery aggregators would refuse. */
export function ValidationBar({
  issues,
  flags,
  onFix,
}: {
  issues: DishIssue[];
  flags: DishIssue[];
  onFix: () => void;
}) {
  return (
    <section
      aria-label="Menu validation"
      className="flex flex-wrap items-center gap-x-6 gap-y-2 border-t border-border bg-card px-4 py-3"
    >
      <Findings
        label="Validation checks"
        found={issues}
        icon={issues.length ? AlertTriangle : CheckCircle2}
        warning="Validation Warnings"
        clear="All Menu Validation Checks Passed"
        clearText="Menu is ready for POS & Online publishing."
      />
      <Findings
        label="Aggregator readiness"
        found={flags}
        icon={Truck}
        warning="Aggregator Flags"
        clear="Ready for Delivery Aggregators"
      />
      <Button variant="warning" size="sm" onClick={onFix}>
        <Wrench aria-hidden /> Fix Validation Issues
      </Button>
    </section>
  );
}
