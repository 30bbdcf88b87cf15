import { describe, expect, it } from 'vitest';
import { kSampleOutlet, outletProfileOf } from './outlet-profile';
import { mapLoginData } from './session-model';
import type { Session } from './session-model';

// A login answer as the back end gives it: two outlets, the second selected.
const answer = {
  business: { id: 4, name: 'Kaveri', legal_name: 'Kaveri Foods Pvt Ltd', phone: '' },
  user: { id: 1, first_name: 'Admin', last_name: '', name: 'Admin', email: 'a@k.in' },
  locations: [
    { id: 1, name: 'Koramangala', gstin: '29AAAAA0000A1Z5' },
    {
      id: 2,
      name: 'Indiranagar',
      address_line1: '12 CMH Road',
      city: 'Bengaluru',
      state: 'Karnataka',
      postal_code: '560038',
      gstin: '29ABCDE1234F1Z5',
      fssai_number: '21219999000111',
      phone: '080 4000 1234',
      state_code: '29',
      timezone: 'Asia/Dubai',
      day_cutoff_hour: 5,
    },
  ],
};

function session(selected: number, data: unknown = answer): Session {
  const records = mapLoginData(data, 'a@k.in');
  return {
    token: 't',
    ...records,
    selectedLocationId: selected,
    domainConfig: { input: 'kaveri', isLocalDev: false },
  };
}

describe('outlet profile', () => {
  it("prints the selected outlet's own identity and keeps its clock", () => {
    expect(outletProfileOf(session(2))).toEqual({
      legalName: 'Kaveri Foods Pvt Ltd',
      outletName: 'Indiranagar',
      address: '12 CMH Road, Bengaluru, Karnataka, 560038',
      gstin: '29ABCDE1234F1Z5',
      fssai: '21219999000111',
      state: 'Karnataka',
      stateCode: '29',
      phone: '080 4000 1234',
      timeZone: 'Asia/Dubai',
      cutoffHour: 5,
    });
  });

  it('leaves what the outlet lacks empty, with India Standard Time and a 4 am cut-off', () => {
    const profile = outletProfileOf(session(1));
    expect(profile).toMatchObject({
      outletName: 'Koramangala',
      gstin: '29AAAAA0000A1Z5',
      fssai: '',
      stateCode: '',
      timeZone: 'Asia/Kolkata',
      cutoffHour: 4,
    });
    expect(profile.gstin).not.toBe(kSampleOutlet.gstin);
  });

  it('uses the sample outlet only without a session', () => {
    expect(outletProfileOf(null)).toBe(kSampleOutlet);
  });
});
