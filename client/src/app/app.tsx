import { Suspense, lazy } from 'react';
import type { ReactNode } from 'react';
import { AppShell } from '../core/app-shell';
import type { AppShellProps } from '../core/app-shell';
import { registeredPages } from '../core/page-registry';
import { AuthProvider } from '../core/session';
import { ThemeProvider } from '../core/theme';
import { POSProvider } from '../pos/pos-context';
import { pages } from './pages';

// Loaded after the shell appears: its dialog pulls in the popover primitives.
const OutboxIndicator = lazy(() =>
  import('../data/outbox-indicator').then((m) => ({ default: m.OutboxIndicator })),
);

/** Providers from the outside in: theme, session, POS cart, then the shell. */
export function App({
  headerExtras,
  updateDialog,
}: Omit<AppShellProps, 'pages'> & { headerExtras?: ReactNode }) {
  return (
    <ThemeProvider defaultTheme="dark" storageKey="zelmora-theme">
      <AuthProvider>
        <POSProvider>
          <AppShell
            pages={{ ...registeredPages(), ...pages }}
            headerExtras={
              headerExtras ?? (
                <Suspense fallback={null}>
                  <OutboxIndicator />
                </Suspense>
              )
            }
            updateDialog={updateDialog}
          />
        </POSProvider>
      </AuthProvider>
    </ThemeProvider>
  );
}
