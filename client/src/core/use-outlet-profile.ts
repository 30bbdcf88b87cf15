import { useMemo } from 'react';
import { outletProfileOf, type OutletProfile } from './outlet-profile';
import { useOptionalSession } from './session';

/** The selected outlet's printed identity and clock; follows an outlet switch. */
export function useOutletProfile(): OutletProfile {
  const session = useOptionalSession();
  return useMemo(() => outletProfileOf(session), [session]);
}
