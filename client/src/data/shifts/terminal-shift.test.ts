import { afterEach, describe, expect, it } from 'vitest';
import { apiClient } from '@/core/api-client';
import { OrderService } from '../orders/order-service';
import { Outbox } from '../outbox/outbox';
import { MemoryOutboxStore } from '../outbox/outbox-store';
import { FakeApi, memoryCache, ok } from '../test-fakes';
import { ShiftService } from './shift-service';
import { terminalShiftId } from './terminal-shift';

const shift = (id: number, status = 'open') => ({ id, register_name: 'Counter 2', status });

/** The shift id the terminal's next payment names (undefined when it names none). */
async function paymentShift(api: FakeApi): Promise<unknown> {
  api.on('POST', '/v2/payments', ok({ payment: { id: 1 } }));
  const orders = new OrderService(api, memoryCache(), new Outbox(api, new MemoryOutboxStore()));
  await orders.recordPayment(7, { method: 'cash', amount: 100 });
  const body = api.callsTo('POST', '/v2/payments').at(-1)?.body as Record<string, unknown>;
  return body.shift_id;
}

describe("the terminal's register shift", () => {
  afterEach(() => {
    localStorage.clear();
    apiClient.setConfig({ businessId: null, locationId: null });
  });

  it('is named by its payments from the open until the close', async () => {
    apiClient.setConfig({ businessId: 3, locationId: 7 });
    const api = new FakeApi()
      .on('POST', '/v2/shifts', ok(shift(41), 201))
      .on('POST', '/v2/shifts/41/close', ok(shift(41, 'closed')));
    const shifts = new ShiftService(api, memoryCache());
    expect(await paymentShift(api)).toBeUndefined();

    expect((await shifts.openShift({ register_name: 'Counter 2', opening_float: 500 })).ok).toBe(
      true,
    );
    expect(await paymentShift(api)).toBe(41);
    // Another outlet of the business has no shift of this terminal.
    apiClient.setConfig({ locationId: 8 });
    expect(terminalShiftId()).toBeUndefined();
    apiClient.setConfig({ locationId: 7 });

    expect((await shifts.closeShift(41, { ...emptyCounts })).ok).toBe(true);
    expect(await paymentShift(api)).toBeUndefined();
  });

  it('is kept when its open is refused, and dropped once the list shows it closed elsewhere', async () => {
    const api = new FakeApi().on('POST', '/v2/shifts', {
      success: false,
      status: 409,
      message: 'Counter 2 already has an open shift',
    });
    const shifts = new ShiftService(api, memoryCache());
    localStorage.setItem('zelmora_terminal_shift.b-.l-', '12');
    expect((await shifts.openShift({ register_name: 'Counter 2', opening_float: 1 })).ok).toBe(
      false,
    );
    expect(terminalShiftId()).toBe(12);

    api.on('GET', '/v2/shifts', ok([shift(12, 'closed'), shift(13)]));
    await shifts.getShifts(true);
    expect(terminalShiftId()).toBeUndefined();
  });
});

const emptyCounts = { 500: 0, 200: 0, 100: 0, 50: 0, 20: 0, 10: 0, coins: 0 };
