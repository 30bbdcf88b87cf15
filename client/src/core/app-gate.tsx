import { Loader2 } from 'lucide-react';
import { lazy, Suspense } from 'react';
import type { ReactNode } from 'react';
import { LoginScreen } from './login-screen';
import { useAuth } from './session';

// Loaded with the shell, not with the login screen: the dialog primitives it draws with would
// otherwise be part of what the login screen needs before it can show.
const SessionExpiredDialog = lazy(() =>
  import('./session-expired').then((m) => ({ default: m.SessionExpiredDialog })),
);

export function LoadingScreen() {
  return (
    <div className="flex h-screen w-full flex-col items-center justify-center gap-3 bg-background text-foreground">
      <Loader2 className="size-8 animate-spin text-primary" aria-hidden />
      <p className="text-sm text-muted-foreground">Initializing Zelmora Enterprise RMS...</p>
    </div>
  );
}

/**
 * Loading screen while the session restores, the login screen without a session, else
 * `children` (the shell), with the sign-in-again prompt over it once the session has expired
 * (the shell stays mounted underneath, so nothing on screen is lost). Kept apart from the shell so the shell can load as its own chunk.
 */
export function AppGate({ children }: { children: ReactNode }) {
  const { session, isLoading } = useAuth();
  if (isLoading) return <LoadingScreen />;
  if (!session) return <LoginScreen />;
  return (
    <>
      {children}
      <Suspense fallback={null}>
        <SessionExpiredDialog />
      </Suspense>
    </>
  );
}
