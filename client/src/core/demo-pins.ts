import type { ApiResult } from './api-client';
import type { PinStaff } from './lock-screen';
import { BUILT_IN_TABLE, ROLE_LABELS } from './permissions';

/** The demo's staff with the PINs the demo lock screen names, so that anyone can try it. */
const DEMO_STAFF: ReadonlyArray<{ id: number; name: string; role: string; pin: string }> = [
  { id: 1, name: 'Arjun Mehta', role: 'owner', pin: '1111' },
  { id: 2, name: 'Priya Sharma', role: 'manager', pin: '2222' },
  { id: 3, name: 'Rahul Verma', role: 'cashier', pin: '3333' },
  { id: 4, name: 'Suresh Kumar', role: 'kitchen', pin: '4444' },
];

/** Shown on the demo's lock screen only: the demo's PINs are no secret. */
export const DEMO_PIN_HINT = `Demo PINs: ${DEMO_STAFF.map(
  (s) => `${s.name.split(' ')[0]} ${s.pin}`,
).join(' · ')}`;

const MAX_WRONG_PINS = 5;
const LOCK_OUT_MS = 5 * 60_000;

const failed = (status: number, message: string): ApiResult => ({
  success: false,
  status,
  message,
});

/**
 * The demo's stand-in for the server's PIN sign-in (GET /v2/auth/pin/staff, POST /v2/auth/pin):
 * the same answers and texts, and the same lock-out: the fifth wrong PIN in a row locks that
 * member for five minutes. Kept in memory; `now` is injectable for tests.
 */
export type DemoPinApi = ReturnType<typeof createDemoPinApi>;

export function createDemoPinApi(now: () => number = Date.now) {
  const wrong = new Map<number, number>();
  const lockedUntil = new Map<number, number>();
  return {
    get(path: string): Promise<ApiResult> {
      if (path !== '/v2/auth/pin/staff') return Promise.resolve(failed(404, 'Not found'));
      const staff: PinStaff[] = DEMO_STAFF.map((s) => ({
        id: s.id,
        name: s.name,
        role_label: ROLE_LABELS[s.role] ?? s.role,
      }));
      return Promise.resolve({ success: true, status: 200, data: staff });
    },
    post(path: string, body?: unknown): Promise<ApiResult> {
      if (path !== '/v2/auth/pin') return Promise.resolve(failed(404, 'Not found'));
      const b = (body ?? {}) as { staff_id?: unknown; pin?: unknown };
      const member = DEMO_STAFF.find((s) => s.id === b.staff_id);
      if (!member || typeof b.pin !== 'string') {
        return Promise.resolve(failed(400, 'Choose a staff member and enter the PIN'));
      }
      if ((lockedUntil.get(member.id) ?? 0) > now()) {
        return Promise.resolve(failed(429, 'Too many wrong PINs — try again in 5 minutes'));
      }
      if (b.pin !== member.pin) {
        const count = (wrong.get(member.id) ?? 0) + 1;
        if (count < MAX_WRONG_PINS) {
          wrong.set(member.id, count);
          return Promise.resolve(failed(401, 'Wrong PIN'));
        }
        wrong.delete(member.id);
        lockedUntil.set(member.id, now() + LOCK_OUT_MS);
        return Promise.resolve(failed(429, 'Too many wrong PINs — try again in 5 minutes'));
      }
      wrong.delete(member.id);
      const role = BUILT_IN_TABLE.roles.find((r) => r.name === member.role);
      return Promise.resolve({
        success: true,
        status: 200,
        data: {
          staff: {
            id: member.id,
            name: member.name,
            role: member.role,
            role_label: role?.label ?? member.role,
          },
          permissions: [...(role?.actions ?? [])],
        },
      });
    },
  };
}

/** The demo terminal's one PIN sign-in, so that a lock-out outlives the lock screen. */
export const demoPinApi: DemoPinApi = createDemoPinApi();
