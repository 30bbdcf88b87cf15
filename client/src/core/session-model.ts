import { actionsOf, staffOf, type ActingStaff } from './permissions';

export interface SessionUser {
  id: number;
  email: string;
  first_name: string;
  last_name: string;
  role: string;
}

export interface Business {
  id: number;
  name: string;
  slug: string;
  legal_name: string;
  email: string;
  phone: string;
  status: 'active';
}

export interface Location {
  id: number;
  name: string;
  business_id?: number;
  code?: string;
  address_line1?: string;
  city?: string;
  state?: string;
  country?: string;
  postal_code?: string;
  currency?: string;
  tax_jurisdiction?: string;
  [extra: string]: unknown;
}

export interface DomainConfig {
  input: string;
  isLocalDev: boolean;
}

export interface Session {
  token: string;
  user: SessionUser;
  business: Business;
  locations: Location[];
  selectedLocationId: number;
  domainConfig: DomainConfig;
  /** The built-in demo: sample records, no server. */
  demo?: boolean;
  /** The member of staff the terminal acts as, when the server names one. */
  staff?: ActingStaff;
  /** The acting member's actions; absent when the server sent no list (nothing is hidden). */
  permissions?: string[];
}

export const DEFAULT_USER: SessionUser = {
  id: 1,
  email: '',
  first_name: 'Arjun',
  last_name: 'Mehta',
  role: 'Administrator / Owner',
};

export const DEFAULT_BUSINESS: Business = {
  id: 1,
  name: 'Zelmora Bistro & Fine Dining',
  slug: 'zelmra-bistro',
  legal_name: 'Zelmora Hospitality Private Limited',
  email: 'accounts@zelmorabistro.in',
  phone: '+91 98765 43210',
  status: 'active',
};

export const DEFAULT_LOCATION: Location = {
  id: 1,
  business_id: 1,
  name: 'Main Flagship Outlet (CP)',
  code: 'CP-DELHI',
  address_line1: '123 Gourmet Street, Connaught Place',
  city: 'New Delhi',
  state: 'Delhi',
  country: 'India',
  postal_code: '110001',
  currency: 'INR',
  tax_jurisdiction: 'IN_GST',
};

type Json = Record<string, unknown>;

const asObject = (v: unknown): Json =>
  v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {};
const present = (v: unknown): boolean => v !== undefined && v !== null && v !== '';
function pick<T>(...candidates: unknown[]): T | undefined {
  return candidates.find(present) as T | undefined;
}

/** The bearer token of a login answer: `access_token`, else `token`; null when neither. */
export function tokenOf(data: unknown): string | null {
  const d = asObject(data);
  const token = pick<unknown>(d.access_token, d.token);
  return typeof token === 'string' && token.trim() !== '' ? token : null;
}

export interface LoginRecords {
  user: SessionUser;
  business: Business;
  locations: Location[];
  selectedLocationId: number;
  staff?: ActingStaff;
  permissions?: string[];
}

/** The acting member and their actions of a login or PIN answer; each absent when not given. */
export function actingOf(data: unknown): Pick<Session, 'staff' | 'permissions'> {
  const d = asObject(data);
  const acting: Pick<Session, 'staff' | 'permissions'> = {};
  const staff = staffOf(d.staff);
  const permissions = actionsOf(d.permissions);
  if (staff) acting.staff = staff;
  if (permissions) acting.permissions = permissions;
  return acting;
}

/**
 * Maps the login answer's data to the session records, filling gaps with the defaults, except
 * the user's surname and the business phone, which are the answer's own or empty.
 */
export function mapLoginData(data: unknown, typedEmail: string): LoginRecords {
  const d = asObject(data);
  const u = asObject(d.user);
  const b = asObject(d.business);
  const words = typeof u.name === 'string' ? u.name.trim().split(/\s+/).filter(Boolean) : [];
  const roles = Array.isArray(u.roles) ? u.roles : [];
  const firstRole =
    asObject(roles[0]).name ?? (typeof roles[0] === 'string' ? roles[0] : undefined);

  const user: SessionUser = {
    id: Number(pick(u.id) ?? DEFAULT_USER.id),
    email: String(pick(u.email) ?? typedEmail),
    first_name: String(pick(u.first_name, words[0]) ?? DEFAULT_USER.first_name),
    // A user without a surname has none: the sample owner's is never lent to a real user.
    last_name:
      typeof u.last_name === 'string'
        ? u.last_name.trim()
        : words.length > 1
          ? words.slice(1).join(' ')
          : '',
    role: String(pick(firstRole, u.role) ?? DEFAULT_USER.role),
  };

  const business: Business = {
    id: Number(pick(u.business_id, b.id) ?? DEFAULT_BUSINESS.id),
    name: String(pick(u.business_name, b.name) ?? DEFAULT_BUSINESS.name),
    slug: String(pick(b.slug) ?? DEFAULT_BUSINESS.slug),
    legal_name: String(pick(b.legal_name) ?? DEFAULT_BUSINESS.legal_name),
    email: String(pick(u.email) ?? DEFAULT_BUSINESS.email),
    // The business's own number or none; a sample number must never reach a bill.
    phone: typeof b.phone === 'string' ? b.phone.trim() : '',
    status: 'active',
  };

  const rawLocations = Array.isArray(d.locations)
    ? d.locations
    : Array.isArray(u.locations)
      ? u.locations
      : [];
  const locations: Location[] = rawLocations.length
    ? rawLocations.map((entry) =>
        typeof entry === 'number' ? { ...DEFAULT_LOCATION, id: entry } : (entry as Location),
      )
    : [{ ...DEFAULT_LOCATION }];
  const firstId = Number(locations[0]?.id);
  const selectedLocationId = Number.isFinite(firstId) && present(locations[0]?.id) ? firstId : 1;

  return { user, business, locations, selectedLocationId, ...actingOf(data) };
}

/** The session of the built-in demo: the sample business and outlet, no token, no server. */
export function demoSession(): Session {
  return {
    token: '',
    user: { ...DEFAULT_USER, email: 'demo@zelmora.app' },
    business: { ...DEFAULT_BUSINESS },
    locations: [{ ...DEFAULT_LOCATION }],
    selectedLocationId: DEFAULT_LOCATION.id,
    domainConfig: { input: '', isLocalDev: false },
    demo: true,
  };
}
