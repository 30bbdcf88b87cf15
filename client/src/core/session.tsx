import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
} from 'react';
import type { ReactNode } from 'react';
import { apiClient } from './api-client';
import { setDemoMode } from './data-scope';
import { resolveServerAddress } from './server-address';
import { notifySignedIn } from './session-events';
import { actingOf, demoSession, mapLoginData, tokenOf } from './session-model';
import type { Business, Location, Session, SessionUser } from './session-model';
import { KEYS, readItem, removeItem, tokenStore, writeItem } from './session-storage';

export type { Business, DomainConfig, Location, Session, SessionUser } from './session-model';

export interface LoginResult {
  success: boolean;
  message?: string;
}

export interface AuthContextValue {
  session: Session | null;
  isLoading: boolean;
  login: (
    workspace: string,
    devMode: boolean,
    email: string,
    password: string,
  ) => Promise<LoginResult>;
  /** Revokes the token on the server (when it answers), then forgets the session here. */
  logout: () => Promise<void>;
  setSelectedLocation: (locationId: number) => void;
  /** Opens the built-in demo: sample records, no server. */
  startDemo: () => void;
  /** True once a request was answered 401: the user must sign in again over the screen. */
  sessionExpired: boolean;
  /** Signs the same user in again after an expired session, keeping the outlet and screen. */
  relogin: (password: string) => Promise<LoginResult>;
  /**
   * The terminal now acts as the member a PIN sign-in answered with (`staff` and
   * `permissions` of the answer); kept across restarts like the rest of the session.
   */
  actAs: (answer: unknown) => void;
}

/** How long logging out waits for the server to revoke the token. */
const LOGOUT_TIMEOUT_MS = 5_000;

/** Points the API client at no server: the demo sends nothing. */
function configureDemo(): void {
  setDemoMode(true);
  apiClient.setConfig({ token: undefined, businessId: null, locationId: null });
}

const AuthContext = createContext<AuthContextValue | null>(null);

function parseStored<T>(raw: string | null): T | null {
  return raw === null ? null : (JSON.parse(raw) as T);
}

/** Keeps the acting member (or forgets it when the answer names none). */
function storeActing(acting: Pick<Session, 'staff' | 'permissions'>): void {
  if (acting.staff || acting.permissions) writeItem(KEYS.acting, JSON.stringify(acting));
  else removeItem(KEYS.acting);
}

function restoredActing(): Pick<Session, 'staff' | 'permissions'> {
  try {
    return actingOf(parseStored<unknown>(readItem(KEYS.acting)));
  } catch {
    return {};
  }
}

/** Reads the saved session and configures the API client; null when none is usable. */
export async function restoreSession(): Promise<Session | null> {
  try {
    if (readItem(KEYS.demo) === 'true') {
      configureDemo();
      return demoSession();
    }
    setDemoMode(false);
    const token = await tokenStore.read();
    const input = readItem(KEYS.domainInput) ?? '';
    const isDev = readItem(KEYS.isDevMode) === 'true';
    const user = parseStored<SessionUser>(readItem(KEYS.userData));
    const business = parseStored<Business>(readItem(KEYS.businessData));
    const locations = parseStored<Location[]>(readItem(KEYS.locationsData));
    const storedId = readItem(KEYS.selectedLocationId);
    const selectedLocationId = storedId !== null && storedId !== '' ? Number(storedId) : 1;
    const address = resolveServerAddress(input, isDev);

    apiClient.setConfig({
      baseUrl: address.apiUrl,
      token: token ?? undefined,
      businessId: business?.id ?? 1,
      locationId: Number.isFinite(selectedLocationId) ? selectedLocationId : 1,
    });

    if (!token || token.trim() === '' || !user || !business) return null;
    return {
      token,
      user,
      business,
      locations: Array.isArray(locations) ? locations : [],
      selectedLocationId: Number.isFinite(selectedLocationId) ? selectedLocationId : 1,
      domainConfig: { input, isLocalDev: address.isDev },
      ...restoredActing(),
    };
  } catch (error) {
    console.warn('Failed to load saved session:', error);
    return null;
  }
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  const [isLoading, setIsLoading] = useState(true);
  const [sessionExpired, setSessionExpired] = useState(false);
  const sessionRef = useRef<Session | null>(null);
  useEffect(() => {
    sessionRef.current = session;
  }, [session]);

  useEffect(
    () =>
      apiClient.onUnauthorized(() => {
        const current = sessionRef.current;
        if (current && !current.demo) setSessionExpired(true);
      }),
    [],
  );

  useEffect(() => {
    let live = true;
    void restoreSession().then((restored) => {
      if (!live) return;
      setSession(restored);
      setIsLoading(false);
    });
    return () => {
      live = false;
    };
  }, []);

  const signIn = useCallback(
    async (
      workspace: string,
      devMode: boolean,
      email: string,
      password: string,
      keepLocationId?: number,
    ): Promise<LoginResult> => {
      const address = resolveServerAddress(workspace, devMode);
      apiClient.setConfig({ baseUrl: address.apiUrl });
      const result = await apiClient.post('/v2/auth/login', { email, password, business_id: 1 });
      const token = result.success ? tokenOf(result.data) : null;
      if (!token) {
        return {
          success: false,
          message:
            result.message ||
            `Failed to authenticate with API server at ${address.apiUrl}. Please verify credentials and server connection.`,
        };
      }

      const mapped = mapLoginData(result.data, email);
      const { user, business, locations } = mapped;
      const selectedLocationId =
        keepLocationId !== undefined && locations.some((l) => Number(l.id) === keepLocationId)
          ? keepLocationId
          : mapped.selectedLocationId;
      setDemoMode(false);
      removeItem(KEYS.demo);
      apiClient.setConfig({ token, businessId: business.id, locationId: selectedLocationId });

      await tokenStore.write(token);
      writeItem(KEYS.domainInput, workspace);
      writeItem(KEYS.isDevMode, devMode ? 'true' : 'false');
      writeItem(KEYS.userData, JSON.stringify(user));
      writeItem(KEYS.businessData, JSON.stringify(business));
      writeItem(KEYS.locationsData, JSON.stringify(locations));
      writeItem(KEYS.selectedLocationId, String(selectedLocationId));
      const acting = { staff: mapped.staff, permissions: mapped.permissions };
      storeActing(acting);
      removeItem(KEYS.locked);

      setSession({
        token,
        user,
        business,
        locations,
        selectedLocationId,
        domainConfig: { input: workspace, isLocalDev: address.isDev },
        ...actingOf(acting),
      });
      setSessionExpired(false);
      notifySignedIn();
      return { success: true };
    },
    [],
  );

  const login = useCallback(
    (workspace: string, devMode: boolean, email: string, password: string) =>
      signIn(workspace, devMode, email, password),
    [signIn],
  );

  const relogin = useCallback(
    async (password: string): Promise<LoginResult> => {
      const current = sessionRef.current;
      if (!current) return { success: false, message: 'Not signed in' };
      return signIn(
        current.domainConfig.input,
        readItem(KEYS.isDevMode) === 'true',
        current.user.email,
        password,
        current.selectedLocationId,
      );
    },
    [signIn],
  );

  const startDemo = useCallback(() => {
    writeItem(KEYS.demo, 'true');
    configureDemo();
    setSessionExpired(false);
    setSession(demoSession());
  }, []);

  const logout = useCallback(async () => {
    const current = sessionRef.current;
    if (current && !current.demo && apiClient.getConfig().token) {
      // Revoked first, so a copy of the token is worthless; an unreachable server does not
      // keep the user signed in here.
      const revoked = await apiClient.post('/v2/auth/logout', undefined, {
        timeoutMs: LOGOUT_TIMEOUT_MS,
      });
      if (!revoked.success) console.debug('Logout not confirmed by the server:', revoked.message);
    }
    // Not awaited; the cache service is loaded on demand so the login screen stays small.
    import('./cache-service')
      .then(({ cacheService }) => cacheService.clearAll())
      .catch((error) => console.debug('Cache clear on logout error:', error));
    void tokenStore.remove();
    removeItem(KEYS.userData);
    removeItem(KEYS.businessData);
    removeItem(KEYS.locationsData);
    removeItem(KEYS.demo);
    removeItem(KEYS.acting);
    removeItem(KEYS.locked);
    setDemoMode(false);
    apiClient.setConfig({ token: undefined });
    setSessionExpired(false);
    setSession(null);
  }, []);

  const setSelectedLocation = useCallback((locationId: number) => {
    if (!sessionRef.current) return;
    apiClient.setConfig({ locationId });
    writeItem(KEYS.selectedLocationId, String(locationId));
    setSession((current) => (current ? { ...current, selectedLocationId: locationId } : current));
  }, []);

  const actAs = useCallback((answer: unknown) => {
    const acting = actingOf(answer);
    if (!sessionRef.current) return;
    // The demo's member lasts as long as the page; a real one is kept for the next start.
    if (!sessionRef.current.demo) storeActing(acting);
    setSession((current) => {
      if (!current) return current;
      const next = { ...current };
      delete next.staff;
      delete next.permissions;
      return { ...next, ...acting };
    });
  }, []);

  const value = useMemo(
    () => ({
      session,
      isLoading,
      login,
      logout,
      setSelectedLocation,
      startDemo,
      sessionExpired,
      relogin,
      actAs,
    }),
    [
      session,
      isLoading,
      login,
      logout,
      setSelectedLocation,
      startDemo,
      sessionExpired,
      relogin,
      actAs,
    ],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

/** The signed-in session, or null outside a provider or before a login. */
export function useOptionalSession(): Session | null {
  return useContext(AuthContext)?.session ?? null;
}

export function useAuth(): AuthContextValue {
  const context = useContext(AuthContext);
  if (!context) throw new Error('useAuth must be used within AuthProvider');
  return context;
}
