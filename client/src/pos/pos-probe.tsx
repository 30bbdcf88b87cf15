import { useEffect } from 'react';
import { usePOS, type POSValue } from './pos-context';

/** For tests: hands the cart's current value to `onValue` after every render. */
export function POSProbe({ onValue }: { onValue(value: POSValue): void }) {
  const value = usePOS();
  useEffect(() => {
    onValue(value);
  });
  return null;
}
