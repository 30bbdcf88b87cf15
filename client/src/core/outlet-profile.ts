import { kDefaultCutoffHour, kDefaultTimeZone, type OutletClock } from './outlet-clock';
import type { Session } from './session-model';

/**
 * The outlet as printed on its bills, tickets and tax invoices, and the clock its days are
 * counted by. It comes from the signed-in session (the login answer's business and outlet);
 * a field the back end left empty prints empty and is never filled in with a sample.
 */
export interface OutletProfile extends OutletClock {
  /** The business's registered (legal) name. */
  legalName: string;
  outletName: string;
  /** Street, city, state and postal code on one line. */
  address: string;
  gstin: string;
  fssai: string;
  /** The state's name, e.g. "Karnataka". */
  state: string;
  /** Two-digit GST state code, e.g. "29"; "" when unknown. */
  stateCode: string;
  phone: string;
}

/** The identity printed when nobody is signed in (the built-in demo). */
export const kSampleOutlet: OutletProfile = {
  legalName: 'ZELMORA BISTRO & RESTAURANT',
  outletName: 'Main Outlet',
  address: 'Plot 42, High Street, Financial District',
  gstin: '27AABCZ1234F1Z5',
  fssai: '11521998000123',
  state: 'Maharashtra',
  stateCode: '27',
  phone: '+91 98200 12345',
  timeZone: kDefaultTimeZone,
  cutoffHour: kDefaultCutoffHour,
};

const text = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';

function cutoffOf(v: unknown): number {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= 23 ? n : kDefaultCutoffHour;
}

/** The selected outlet's profile of a session; the sample outlet only without a session. */
export function outletProfileOf(session: Session | null): OutletProfile {
  if (!session) return kSampleOutlet;
  const location = session.locations.find((l) => Number(l.id) === session.selectedLocationId) ??
    session.locations[0] ?? { id: 0, name: '' };
  const address = [location.address_line1, location.city, location.state, location.postal_code]
    .map(text)
    .filter(Boolean)
    .join(', ');
  return {
    legalName: text(session.business.legal_name) || text(session.business.name),
    outletName: text(location.name),
    address,
    gstin: text(location.gstin),
    fssai: text(location.fssai_number),
    state: text(location.state),
    stateCode: text(location.state_code),
    phone: text(location.phone) || text(session.business.phone),
    timeZone: text(location.timezone) || kDefaultTimeZone,
    cutoffHour: cutoffOf(location.day_cutoff_hour),
  };
}
