import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { ShiftService } from '@/data/shifts/shift-service';
import { fail, FakeApi, memoryCache, ok } from '@/data/test-fakes';
import { shiftReportHtml } from './shift-report';
import { ShiftsTab } from './shifts-tab';

vi.setConfig({ testTimeout: 20_000 });

const openShift = {
  id: 4,
  register_name: 'Counter 1',
  user_name: 'Kavya Rao',
  opening_float: 2000,
  closing_cash: 1875,
  expected_cash: 1875,
  counted_cash: null,
  variance: null,
  opened_at: '2026-08-12T03:30:00.000Z',
  closed_at: null,
  closed_by: null,
  status: 'open',
  count: null,
  movements: [
    { id: 1, kind: 'drop', amount: 1500, reason: 'Safe', staff_name: 'Kavya Rao', created_at: '' },
  ],
  report: {
    kind: 'X',
    as_of: '2026-08-12T09:00:00.000Z',
    cash: {
      opening_float: 2000,
      cash_taken: 1835,
      change_given: 50,
      drops: 1500,
      payouts: 200,
      refunds: 210,
      expected: 1875,
    },
    tenders: [
      { method: 'cash', payments: 2, sales: 1785, refunds: 210, net: 1575 },
      { method: 'upi', payments: 1, sales: 1050, refunds: 0, net: 1050 },
      { method: 'card', payments: 1, sales: 420, refunds: 0, net: 420 },
    ],
    payments: 4,
    total_sales: 3255,
    total_refunds: 210,
    net_sales: 3045,
  },
};

const closedShift = {
  ...openShift,
  status: 'closed',
  closing_cash: 1874.5,
  counted_cash: 1874.5,
  variance: -0.5,
  closed_at: '2026-08-12T15:00:00.000Z',
  closed_by: 'Meera Iyer',
  count: { 500: 3, 200: 1, 100: 1, 50: 1, 20: 1, 10: 0, coins: 4.5 },
  report: { ...openShift.report, kind: 'Z', as_of: '2026-08-12T15:00:00.000Z' },
};

function mount(api: FakeApi) {
  render(<ShiftsTab service={new ShiftService(api, memoryCache())} />);
  return userEvent.setup({ delay: null });
}

afterEach(() => {
  cleanup();
  setDemoMode(false);
  localStorage.clear();
});

describe('Cash Shift Registers', () => {
  it('shows only the server’s shifts when signed in, and its empty state when there are none', async () => {
    mount(new FakeApi().on('GET', '/v2/shifts', ok([])));
    await screen.findByText(/No shifts yet/);
    expect(screen.getByText('Active Cash Register Shifts')).toBeInTheDocument();
    expect(screen.queryByText('Counter 1 (Main POS)')).not.toBeInTheDocument();
  });

  it('shows the two sample registers in the demo, amounts with two decimals', async () => {
    setDemoMode(true);
    mount(new FakeApi());
    const row = await screen.findByRole('row', { name: 'Counter 1 (Main POS)' });
    expect(within(row).getByText('₹2000.00')).toBeInTheDocument();
    expect(within(row).getByText('₹18450.00')).toBeInTheDocument();
    expect(screen.getByRole('row', { name: 'Counter 2 (Bar & Express)' })).toBeInTheDocument();
    for (const header of ['Register Counter', 'Cashier User', 'Opening Float']) {
      expect(screen.getByRole('columnheader', { name: header })).toBeInTheDocument();
    }
  });

  it('closes with a count: expected against counted and the variance, then the server’s refusal of a second close', async () => {
    let closes = 0;
    const api = new FakeApi()
      .on('GET', '/v2/shifts', ok([openShift]))
      .on('GET', '/v2/shifts/4', ok(openShift))
      .on('POST', '/v2/shifts/4/close', () =>
        ++closes === 1
          ? ok(closedShift)
          : fail(409, 'Shift 4 on Counter 1 was closed; it cannot be closed twice'),
      );
    const user = mount(api);
    const row = await screen.findByRole('row', { name: 'Counter 1' });
    await user.click(within(row).getByRole('button', { name: /Close Shift & Drop/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Close Shift & Drop' });
    for (const [label, value] of [
      ['₹500 notes', '3'],
      ['₹200 notes', '1'],
      ['₹100 notes', '1'],
      ['₹50 notes', '1'],
      ['₹20 notes', '1'],
      ['Coins (₹)', '4.5'],
    ]) {
      fireEvent.change(within(dialog).getByLabelText(label), { target: { value } });
    }
    expect(within(dialog).getByTestId('expected-cash')).toHaveTextContent('₹1875.00');
    expect(within(dialog).getByTestId('counted-cash')).toHaveTextContent('₹1874.50');
    expect(within(dialog).getByTestId('cash-variance')).toHaveTextContent('₹-0.50');
    expect(within(dialog).getByText('Variance (short)')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Close Shift & Drop' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    const post = api.callsTo('POST', '/v2/shifts/4/close')[0];
    expect(post.body).toEqual({
      counts: { 10: 0, 20: 1, 50: 1, 100: 1, 200: 1, 500: 3, coins: 4.5 },
    });
    expect(post.headers?.['Idempotency-Key']).toBeTruthy();

    // A terminal that still shows it open gets the server's words.
    await user.click(within(row).getByRole('button', { name: /Close Shift & Drop/ }));
    const again = await screen.findByRole('dialog', { name: 'Close Shift & Drop' });
    await user.click(within(again).getByRole('button', { name: 'Close Shift & Drop' }));
    expect(await within(again).findByRole('alert')).toHaveTextContent('cannot be closed twice');
  });

  it('lays the Z report out with the server’s tender totals, drawer and count', () => {
    const text = new DOMParser().parseFromString(shiftReportHtml(closedShift as never), 'text/html')
      .body.textContent;
    expect(text).toContain('Z REPORT — SHIFT CLOSE');
    expect(text).toContain('EXPECTED CASH:₹1875.00');
    expect(text).toContain('COUNTED CASH:₹1874.50');
    expect(text).toContain('VARIANCE (SHORT):₹-0.50');
    expect(text).toContain('NET SALES:₹3045.00');
    expect(text).toMatch(/UPI\s*1\s*₹1050\.00/);
    expect(text).toContain('₹500 × 3₹1500.00');
  });
});
