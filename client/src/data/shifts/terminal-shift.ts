import { isDemoMode, scopeKey } from '@/core/data-scope';
import { readItem, removeItem, writeItem } from '@/core/session-storage';

// The register shift this terminal opened, per business and outlet, so that its payments and
// refunds are counted in that shift's drawer and nowhere else.
const PREFIX = 'zelmora_terminal_shift.';

const key = () => PREFIX + scopeKey();

/** The id of the open shift this terminal opened at the current outlet; undefined when none. */
export function terminalShiftId(): number | undefined {
  if (isDemoMode()) return undefined;
  const id = Number(readItem(key()));
  return Number.isSafeInteger(id) && id > 0 ? id : undefined;
}

export function rememberTerminalShift(id: number): void {
  if (!isDemoMode()) writeItem(key(), String(id));
}

/** Forgets the terminal's shift once it is closed (another shift id leaves it as it is). */
export function forgetTerminalShift(id: number): void {
  if (terminalShiftId() === id) removeItem(key());
}
