import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fail, FakeApi, ok } from '@/data/test-fakes';
import { getAccessState, lockTerminal, resetAccess, TERMINAL_LOCKED_MESSAGE } from './access';
import { apiClient } from './api-client';
import { createDemoPinApi, DEMO_PIN_HINT } from './demo-pins';
import { useIdleTimer } from './idle-timer';
import { LockScreen } from './lock-screen';
import { ManagerApprovalDialog } from './manager-approval';

vi.setConfig({ testTimeout: 20_000 });

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetAccess();
});

const press = (digits: string) => {
  for (const d of digits) fireEvent.click(screen.getByRole('button', { name: d }));
};

describe('LockScreen', () => {
  const staff = ok([
    { id: 3, name: 'Ravi Kumar', role_label: 'POS Cashier' },
    { id: 4, name: 'Priya Sharma', role_label: 'Store Manager' },
  ]);

  it('signs a member in by PIN and hands on the server’s answer', async () => {
    const answer = {
      staff: { id: 3, name: 'Ravi Kumar', role: 'cashier' },
      permissions: ['order.take'],
    };
    const api = new FakeApi()
      .on('GET', '/v2/auth/pin/staff', staff)
      .on('POST', '/v2/auth/pin', ok(answer));
    const unlocked = vi.fn();
    render(<LockScreen api={api} onUnlocked={unlocked} onLogout={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: /Ravi Kumar/ }));
    expect(screen.getByRole('button', { name: 'Unlock' })).toBeDisabled();
    press('2580');
    expect(screen.getByTestId('pin-dots')).toHaveTextContent('••••');
    expect(screen.queryByText('2580')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
    await waitFor(() => expect(unlocked).toHaveBeenCalledWith(answer));
    expect(api.callsTo('POST', '/v2/auth/pin')[0].body).toEqual({ staff_id: 3, pin: '2580' });
  });

  it.each([
    [401, 'Wrong PIN'],
    [429, 'Too many wrong PINs — try again in 5 minutes'],
  ])('shows the server’s %i text and clears the pad', async (status, message) => {
    const api = new FakeApi()
      .on('GET', '/v2/auth/pin/staff', staff)
      .on('POST', '/v2/auth/pin', fail(status, message));
    const unlocked = vi.fn();
    render(<LockScreen api={api} onUnlocked={unlocked} onLogout={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: /Priya Sharma/ }));
    // Typed on a keyboard as well as on the pad.
    for (const key of '1111') fireEvent.keyDown(window, { key });
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.getByTestId('pin-dots')).toHaveTextContent('Enter PIN');
    expect(unlocked).not.toHaveBeenCalled();
  });
});

describe('LockScreen in the demo', () => {
  it('signs the demo staff in by their PINs and locks one out after five wrong PINs', async () => {
    let now = 1_000_000;
    const unlocked = vi.fn();
    render(
      <LockScreen
        api={createDemoPinApi(() => now)}
        hint={DEMO_PIN_HINT}
        onUnlocked={unlocked}
        onLogout={() => {}}
      />,
    );
    expect(screen.getByText(/Demo PINs: .*Rahul 3333/)).toBeInTheDocument();
    fireEvent.click(await screen.findByRole('button', { name: /Rahul Verma/ }));
    const attempt = async (pin: string) => {
      press(pin);
      fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
      await waitFor(() => expect(screen.getByTestId('pin-dots')).toHaveTextContent('Enter PIN'));
    };
    for (let i = 1; i <= 4; i++) {
      await attempt('9999');
      expect(screen.getByRole('alert')).toHaveTextContent('Wrong PIN');
    }
    await attempt('9999');
    const lockedOut = 'Too many wrong PINs — try again in 5 minutes';
    expect(screen.getByRole('alert')).toHaveTextContent(lockedOut);
    await attempt('3333');
    expect(screen.getByRole('alert')).toHaveTextContent(lockedOut);
    expect(unlocked).not.toHaveBeenCalled();
    now += 5 * 60_000;
    await attempt('3333');
    expect(unlocked).toHaveBeenCalledTimes(1);
    const answer = unlocked.mock.calls[0][0] as { staff: unknown; permissions: string[] };
    expect(answer.staff).toEqual({
      id: 3,
      name: 'Rahul Verma',
      role: 'cashier',
      role_label: 'POS Cashier',
    });
    expect(answer.permissions).toContain('order.take');
    expect(answer.permissions).not.toContain('price.override');
  });
});

describe('locking', () => {
  function Idle({ minutes, onIdle }: { minutes: number; onIdle: () => void }) {
    useIdleTimer(minutes, true, onIdle);
    return null;
  }

  it('locks after the idle time, and any input starts the wait again', () => {
    vi.useFakeTimers();
    const idle = vi.fn();
    render(<Idle minutes={5} onIdle={idle} />);
    vi.advanceTimersByTime(4 * 60_000);
    fireEvent.keyDown(window, { key: 'a' });
    vi.advanceTimersByTime(4 * 60_000);
    expect(idle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(60_000);
    expect(idle).toHaveBeenCalledTimes(1);
  });

  it('locks the screen even when the server cannot be told, and on the server’s word', async () => {
    const api = new FakeApi();
    await lockTerminal(api);
    expect(api.callsTo('POST', '/v2/auth/lock')).toHaveLength(1);
    expect(getAccessState().locked).toBe(true);

    resetAccess();
    const fetchMock = vi.fn(async () =>
      Response.json({ message: TERMINAL_LOCKED_MESSAGE }, { status: 403 }),
    );
    vi.stubGlobal('fetch', fetchMock);
    await act(() => apiClient.get('/v2/orders'));
    vi.unstubAllGlobals();
    expect(getAccessState().locked).toBe(true);
  });
});

describe('ManagerApprovalDialog', () => {
  it('asks for a manager’s PIN, shows a refusal, and hands on the approval', async () => {
    let tries = 0;
    const api = new FakeApi().on('POST', '/v2/auth/approve', () =>
      ++tries === 1
        ? fail(403, 'That PIN may not approve this')
        : ok({
            approval_token: 'tok-1',
            approved_by: { id: 4, name: 'Priya Sharma', role: 'manager' },
            expires_at: '2026-12-16T20:10:00+05:30',
          }),
    );
    const approved = vi.fn();
    render(
      <ManagerApprovalDialog
        open
        onOpenChange={() => {}}
        action="discount.override"
        reason="A manager's PIN is needed for a discount above 10%"
        onApproved={approved}
        api={api}
      />,
    );
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveTextContent("A manager's PIN is needed for a discount above 10%");
    press('9999');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Approve' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(
      'That PIN may not approve this',
    );
    press('4321');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Approve' }));
    await waitFor(() =>
      expect(approved).toHaveBeenCalledWith({
        token: 'tok-1',
        approvedBy: 'Priya Sharma',
        expiresAt: '2026-12-16T20:10:00+05:30',
      }),
    );
    expect(api.callsTo('POST')[1].body).toEqual({ pin: '4321', action: 'discount.override' });
  });
});
