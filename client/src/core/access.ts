import { useCallback, useSyncExternalStore } from 'react';
import { apiClient, type ApiResult } from './api-client';
import { isDemoMode } from './data-scope';
import {
  BUILT_IN_TABLE,
  can,
  canOpenPage,
  DEFAULT_DISCOUNT_THRESHOLD_PERCENT,
  DEFAULT_IDLE_LOCK_MINUTES,
  tableOf,
  type Action,
  type ActingStaff,
  type PermissionTable,
} from './permissions';
import { useOptionalSession } from './session';
import { onSignedIn } from './session-events';
import { KEYS, readItem, removeItem, writeItem } from './session-storage';

/**
 * The terminal's access state beside the session: the server's permission table (null until
 * it answered; a server without one never locks the terminal) and whether the terminal is
 * locked waiting for a PIN. Both are shared by the shell, the lock screen and the counter.
 */
interface AccessState {
  table: PermissionTable | null;
  locked: boolean;
}

let state: AccessState = { table: null, locked: readItem(KEYS.locked) === 'true' };
const listeners = new Set<() => void>();

function publish(next: Partial<AccessState>): void {
  state = { ...state, ...next };
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function getAccessState(): AccessState {
  return state;
}

/** The server's answer when the session is locked; any request may meet it. */
export const TERMINAL_LOCKED_MESSAGE = 'Terminal locked — sign in with your PIN';

type AccessApi = { get(path: string): Promise<ApiResult>; post(path: string): Promise<ApiResult> };

/**
 * Reads the permission table (the built-in one in the demo). Resolves with the table, or null
 * when the server has none to give; never rejects.
 */
export async function loadPermissionTable(
  api: AccessApi = apiClient,
): Promise<PermissionTable | null> {
  if (isDemoMode()) {
    publish({ table: BUILT_IN_TABLE });
    return BUILT_IN_TABLE;
  }
  try {
    const result = await api.get('/v2/auth/permissions');
    const table = result.success ? (tableOf(result.data) ?? null) : null;
    if (table) publish({ table });
    return table;
  } catch {
    return null;
  }
}

export function setLocked(locked: boolean): void {
  if (locked) writeItem(KEYS.locked, 'true');
  else removeItem(KEYS.locked);
  if (state.locked !== locked) publish({ locked });
}

/**
 * Locks the terminal: the server first (so that nothing more is done in this member's name
 * even if the screen were bypassed), then the screen, which locks even when the server cannot
 * be reached.
 */
export async function lockTerminal(api: AccessApi = apiClient): Promise<void> {
  setLocked(true);
  if (isDemoMode()) return;
  try {
    await api.post('/v2/auth/lock');
  } catch {
    // The screen is locked either way; the next PIN sign-in goes to the server.
  }
}

/** Forgets the table and the lock (at logout); for tests, a clean start. */
export function resetAccess(): void {
  removeItem(KEYS.locked);
  publish({ table: null, locked: false });
}

// A sign-in with e-mail and password opens the terminal; the server's own word that the session
// is locked locks the screen too (another window locked it, or it was locked before a restart).
onSignedIn(() => setLocked(false));
apiClient.onForbidden((message) => {
  if (message === TERMINAL_LOCKED_MESSAGE) setLocked(true);
});

export function useAccessState(): AccessState {
  return useSyncExternalStore(subscribe, getAccessState);
}

export interface Access {
  staff: ActingStaff | undefined;
  /** The acting role's actions; null when the server sent none (nothing is hidden). */
  granted: readonly string[] | null;
  can(action: Action): boolean;
  canOpenPage(pageId: string): boolean;
  discountThresholdPercent: number;
  idleLockMinutes: number;
  /** True once the server (or the demo) gave its table: PIN sign-in and locking are available. */
  pinSignIn: boolean;
}

/** What the acting member may do, for hiding and disabling controls. */
export function useAccess(): Access {
  const session = useOptionalSession();
  const { table } = useAccessState();
  const granted = session?.permissions ?? null;
  const allowed = useCallback((action: Action) => can(granted, action), [granted]);
  const openable = useCallback((pageId: string) => canOpenPage(granted, pageId), [granted]);
  return {
    staff: session?.staff,
    granted,
    can: allowed,
    canOpenPage: openable,
    discountThresholdPercent: table?.discountThresholdPercent ?? DEFAULT_DISCOUNT_THRESHOLD_PERCENT,
    idleLockMinutes: table?.idleLockMinutes ?? DEFAULT_IDLE_LOCK_MINUTES,
    pinSignIn: table !== null,
  };
}
