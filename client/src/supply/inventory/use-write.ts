import { useState } from 'react';
import type { WriteResult } from '@/data/inventory/inventory-service';

/**
 * A dialog's write: busy while it runs, the server's refusal text as the error, and `done`
 * after a write the server took.
 */
export function useWrite(done: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  async function run<T>(write: () => Promise<WriteResult<T>>): Promise<T | undefined> {
    setBusy(true);
    setError('');
    try {
      const result = await write();
      if (!result.ok) {
        setError(result.error);
        return undefined;
      }
      done();
      return result.value;
    } finally {
      setBusy(false);
    }
  }
  return { busy, error, setError, run };
}
