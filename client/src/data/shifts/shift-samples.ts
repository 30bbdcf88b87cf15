import { normalizeShift } from './shift-mapping';
import type { RegisterShift } from './shift-types';

/** Today at `hour`:00 UTC. */
function todayAtUtc(hour: number): string {
  const d = new Date();
  d.setUTCHours(hour, 0, 0, 0);
  return d.toISOString();
}

function sample(
  id: number,
  register: string,
  cashier: string,
  float: number,
  closing: number,
  hour: number,
  upi: number,
  card: number,
): RegisterShift {
  const cash = closing - float;
  return normalizeShift({
    id,
    register_name: register,
    user_name: cashier,
    opening_float: float,
    closing_cash: closing,
    expected_cash: closing,
    opened_at: todayAtUtc(hour),
    status: 'open',
    report: {
      kind: 'X',
      cash: { opening_float: float, cash_taken: cash, expected: closing },
      tenders: [
        { method: 'cash', payments: 14, sales: cash },
        { method: 'upi', payments: 9, sales: upi },
        { method: 'card', payments: 4, sales: card },
      ],
      payments: 27,
      total_sales: cash + upi + card,
      net_sales: cash + upi + card,
    },
  });
}

/** The demo's two open registers. */
export function sampleShifts(): RegisterShift[] {
  return [
    sample(1, 'Counter 1 (Main POS)', 'Priya Sharma', 2000, 18450, 9, 12400, 6800),
    sample(2, 'Counter 2 (Bar & Express)', 'Arjun Mehta', 1500, 12100, 10, 8300, 4100),
  ];
}
