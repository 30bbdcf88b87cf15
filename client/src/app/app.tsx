import { Suspense, lazy } from 'react';
import type { ReactNode } from 'react';
import { AppGate, LoadingScreen } from '../core/app-gate';
import type { AppShellProps } from '../core/app-shell';
import { isInsideHost } from '../core/host';
import { registeredPages } from '../core/page-registry';
import { AuthProvider } from '../core/session';
import { ThemeProvider } from '../core/theme';
import { pages } from './pages';

// The shell, the POS cart state and the data services come as one chunk whose download
// starts at once, in parallel with the session restore, so the login screen does not wait
// for them and a restored session does not wait in a waterfall.
const signedIn = import('./signed-in');
const SignedIn = lazy(() => signedIn);

// Loaded after the shell appears: its dialog pulls in the popover primitives.
const OutboxIndicator = lazy(() =>
  import('../data/outbox/outbox-indicator').then((m) => ({ default: m.OutboxIndicator })),
);

// Inside the desktop host the user menu's "Check for Updates" opens the update dialog; a plain
// browser has no updater and keeps the shell's notice.
const HostUpdateDialog = lazy(() => import('../updates/update-dialog'));

/** Providers from the outside in: theme, session, then (signed in) the POS cart and the shell. */
export function App({
  headerExtras,
  updateDialog,
}: Omit<AppShellProps, 'pages'> & { headerExtras?: ReactNode }) {
  return (
    <ThemeProvider defaultTheme="dark" storageKey="zelmora-theme">
      <AuthProvider>
        <AppGate>
          <Suspense fallback={<LoadingScreen />}>
            <SignedIn
              pages={{ ...registeredPages(), ...pages }}
              headerExtras={
                headerExtras ?? (
                  <Suspense fallback={null}>
                    <OutboxIndicator />
                  </Suspense>
                )
              }
              updateDialog={updateDialog ?? (isInsideHost() ? HostUpdateDialog : undefined)}
            />
          </Suspense>
        </AppGate>
      </AuthProvider>
    </ThemeProvider>
  );
}
