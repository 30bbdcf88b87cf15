import type { HeldOrder } from './cart';

export const kHeldOrdersKey = 'zelmora_held_orders';

function looksHeld(v: unknown): v is HeldOrder {
  if (typeof v !== 'object' || v === null) return false;
  const h = v as Record<string, unknown>;
  return typeof h.id === 'string' && Array.isArray(h.cart);
}

/** Held orders from storage, newest first; a missing or unreadable entry gives an empty list. */
export function loadHeldOrders(
  storage: Storage | undefined = globalThis.localStorage,
): HeldOrder[] {
  try {
    const text = storage?.getItem(kHeldOrdersKey);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(looksHeld) : [];
  } catch {
    return [];
  }
}

export function saveHeldOrders(
  list: readonly HeldOrder[],
  storage: Storage | undefined = globalThis.localStorage,
): void {
  try {
    storage?.setItem(kHeldOrdersKey, JSON.stringify(list));
  } catch (err) {
    console.warn('Failed to save held orders to storage:', err);
  }
}
