import { deleteSecret, getSecret, setSecret } from '../bridge/secrets';
import { isInsideHost } from './host';

export const KEYS = {
  token: 'zelmora_auth_token',
  domainInput: 'zelmora_domain_input',
  isDevMode: 'zelmora_is_dev_mode',
  userData: 'zelmora_user_data',
  businessData: 'zelmora_business_data',
  locationsData: 'zelmora_locations_data',
  selectedLocationId: 'zelmora_selected_location_id',
  /** The acting member of staff and their actions: `{staff, permissions}`. */
  acting: 'zelmora_acting_staff',
  /** "true" while the terminal waits for a PIN sign-in. */
  locked: 'zelmora_terminal_locked',
  /** "true" while the built-in demo is open instead of a real workspace. */
  demo: 'zelmora_demo_mode',
} as const;

export function readItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeItem(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.warn(`Failed to store ${key}:`, error);
  }
}

export function removeItem(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing stored, nothing to remove
  }
}

/**
 * The bearer token is a secret: inside the desktop host it lives in the host's secret
 * store, never in web storage; in a plain browser (development) in local storage.
 */
export const tokenStore = {
  async read(): Promise<string | null> {
    if (!isInsideHost()) return readItem(KEYS.token);
    // A token left in web storage by an earlier version moves into the secret store.
    const legacy = readItem(KEYS.token);
    if (legacy !== null) {
      removeItem(KEYS.token);
      if (legacy.trim() !== '') {
        await setSecret(KEYS.token, legacy);
        return legacy;
      }
    }
    return (await getSecret(KEYS.token)) ?? null;
  },
  async write(token: string): Promise<void> {
    if (!isInsideHost()) return writeItem(KEYS.token, token);
    try {
      await setSecret(KEYS.token, token);
    } catch (error) {
      // The session still works for this run; it just is not remembered.
      console.warn('Failed to save the session token:', error);
    }
  },
  async remove(): Promise<void> {
    if (!isInsideHost()) return removeItem(KEYS.token);
    try {
      await deleteSecret(KEYS.token);
    } catch (error) {
      console.warn('Failed to remove the session token:', error);
    }
  },
};
