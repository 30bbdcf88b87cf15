import { useCallback, useEffect } from 'react';
import { loadPermissionTable, lockTerminal, setLocked, useAccess, useAccessState } from './access';
import { useIdleTimer } from './idle-timer';
import { DEMO_PIN_HINT, demoPinApi } from './demo-pins';
import { LockScreen } from './lock-screen';
import { useAuth } from './session';

/**
 * The terminal's lock for a signed-in session: reads the server's permission table, locks
 * after the table's idle time, and while locked covers the shell with the PIN sign-in. A
 * server that names no acting member never locks by itself, nor does the demo, whose "Lock"
 * signs in the demo's staff by their PINs on the terminal itself.
 */
export function TerminalLock() {
  const { session, actAs, logout } = useAuth();
  const access = useAccess();
  const { locked } = useAccessState();
  const demo = session?.demo === true;
  const token = session?.token;
  // Only a server that names the acting member keeps a permission table and PINs.
  const staffServer = session?.staff !== undefined || session?.permissions !== undefined;

  useEffect(() => {
    if (token !== undefined && (demo || staffServer)) void loadPermissionTable();
  }, [token, demo, staffServer]);

  useIdleTimer(access.idleLockMinutes, access.pinSignIn && !locked && !demo, () => {
    void lockTerminal();
  });

  const unlocked = useCallback(
    (answer: unknown) => {
      actAs(answer);
      setLocked(false);
    },
    [actAs],
  );

  if (!locked || !session) return null;
  return (
    <LockScreen
      {...(demo ? { api: demoPinApi, hint: DEMO_PIN_HINT } : {})}
      onUnlocked={unlocked}
      onLogout={() => void logout()}
    />
  );
}
