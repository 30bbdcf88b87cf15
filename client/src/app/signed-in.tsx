import { SessionShell } from '../core/app-shell';
import type { AppShellProps } from '../core/app-shell';
import { POSProvider } from '../pos/pos-context';

/** Everything that needs a session: the POS cart state above the shell. Loaded as a chunk. */
export default function SignedIn(props: AppShellProps) {
  return (
    <POSProvider>
      <SessionShell {...props} />
    </POSProvider>
  );
}
