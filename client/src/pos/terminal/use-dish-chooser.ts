import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { POSValue } from '../pos-context';
import type { Customisation } from './customise-dialog';
import { hasOptions, isSellable, type TerminalDish } from './dish';

/**
 * What a chosen dish does: a plain dish goes into the cart, a dish with options opens the
 * customise dialog first. `addOnlyMatch` adds the dish when it is the only one shown; it reads
 * the latest result through a ref, so that its identity (and the toolbar's props) stays the same
 * as the user types.
 */
export function useDishChooser(addToCart: POSValue['addToCart'], shown: readonly TerminalDish[]) {
  const [customising, setCustomising] = useState<TerminalDish | null>(null);

  const choose = useCallback(
    (item: TerminalDish) => {
      // An unavailable dish is shown dimmed and cannot be added.
      if (!isSellable(item)) return;
      if (hasOptions(item)) setCustomising(item);
      else addToCart(item);
    },
    [addToCart],
  );

  const confirmCustomised = useCallback(
    (item: TerminalDish, c: Customisation) => {
      const note = c.note.trim();
      for (let i = 0; i < c.quantity; i++) {
        addToCart(item, c.variant, c.addons.length > 0 ? c.addons : null, note || null);
      }
      setCustomising(null);
    },
    [addToCart],
  );
  const closeCustomise = useCallback(() => setCustomising(null), []);

  const shownRef = useRef(shown);
  useLayoutEffect(() => {
    shownRef.current = shown;
  }, [shown]);
  const addOnlyMatch = useCallback(() => {
    const only = shownRef.current;
    if (only.length !== 1) return false;
    choose(only[0]);
    return true;
  }, [choose]);

  return { customising, choose, confirmCustomised, closeCustomise, addOnlyMatch };
}
