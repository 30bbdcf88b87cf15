import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from '@/core/session';
import { FinanceService, type CreditNote } from '@/data/finance/finance-service';
import { memoryOutbox } from '@/data/outbox/outbox';
import type { Order, OrderDetail } from '@/data/orders/order-service';
import { rememberTerminalShift } from '@/data/shifts/terminal-shift';
import { FakeApi, fail, memoryCache, ok, type FakeCall } from '@/data/test-fakes';
import { OrderView } from './order-view';
import { RefundDialog } from './refund-dialog';
import { signInAs } from '@/core/test-sign-in';

vi.setConfig({ testTimeout: 30_000 });

// A paid order of two Thalis and a Lassi; one Thali was refunded before (CN-2627-000001).
const detail = {
  id: 42,
  order_number: 'ORD-42',
  order_type: 'takeaway',
  status: 'completed',
  payment_status: 'paid',
  created_at: '2026-08-14T10:00:00Z',
  subtotal: 800,
  tax_total: 40,
  discount_total: 0,
  charge_total: 0,
  grand_total: 840,
  items: [
    { id: 1, item_name: 'Thali', quantity: 2, unit_price: 350, total_price: 700, addons: [] },
    { id: 2, item_name: 'Lassi', quantity: 1, unit_price: 100, total_price: 100, addons: [] },
  ],
  invoices: [],
  payments: [{ id: 1, method: 'cash', amount: 840 }],
} as unknown as OrderDetail;

const invoice = {
  id: 9,
  order_id: 42,
  invoice_number: 'INV-2627-000007',
  invoice_date: '2026-08-14T10:00:00Z',
  subtotal: 800,
  taxable_value: 800,
  cgst_amount: 20,
  sgst_amount: 20,
  igst_amount: 0,
  tax_amount: 40,
  grand_total: 840,
};

const earlier = {
  id: 3,
  order_id: 42,
  order_number: 'ORD-42',
  credit_note_number: 'CN-2627-000001',
  invoice_number: 'INV-2627-000007',
  reason: 'Cold',
  issued_by: 'Asha',
  lines: [{ order_item_id: 1, item_name: 'Thali', quantity: 1, amount: 350 }],
  taxable_value: 350,
  cgst_amount: 8.75,
  sgst_amount: 8.75,
  igst_amount: 0,
  total_amount: 367.5,
  refunds: [{ method: 'cash', amount: 367.5 }],
};

/** The server's answer to a refund: a note with the amounts asked for. */
const issued = (total: number) =>
  ok(
    {
      credit_note: { ...earlier, id: 4, credit_note_number: 'CN-2627-000002', total_amount: total },
    },
    201,
  );

function backEnd(refund: (call: FakeCall) => ReturnType<typeof ok>) {
  return new FakeApi()
    .on('GET', '/v2/invoices', ok([invoice]))
    .on('GET', '/v2/credit-notes', ok([earlier]))
    .on('POST', '/v2/orders/42/refund', refund);
}

async function openDialog(api: FakeApi) {
  const outbox = memoryOutbox(api);
  const finance = new FinanceService(api, memoryCache(), outbox);
  const notes = await finance.getCreditNotes(42);
  const onRefunded = vi.fn<(note: CreditNote) => void>();
  render(
    <RefundDialog
      open
      detail={detail}
      invoice={(await finance.getInvoices(true))[0]}
      notes={notes}
      manager="Ravi"
      refunds={finance}
      onClose={() => undefined}
      onRefunded={onRefunded}
    />,
  );
  const dialog = screen.getByRole('dialog', { name: 'Refund' });
  return { dialog: within(dialog), onRefunded, outbox, user: userEvent.setup() };
}

describe('the refund dialog against the finance service', () => {
  beforeEach(() => localStorage.clear());
  afterEach(cleanup);

  it('refunds all that is left, with the reason, the terminal shift and an idempotency key', async () => {
    rememberTerminalShift(7);
    const api = backEnd(() => issued(472.5));
    const { dialog, onRefunded, user } = await openDialog(api);
    // The Thali refunded before is shown, and what is left is what is refunded.
    const thali = within(dialog.getByRole('row', { name: /Thali/ }));
    expect(thali.getByTestId('refunded-before').textContent).toBe('1');
    expect(dialog.getByTestId('refund-amount').textContent).toBe('₹472.50');
    expect(dialog.getByText('Ravi')).toBeTruthy();

    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    expect(dialog.getByRole('alert').textContent).toBe('Enter the refund reason');
    expect(api.callsTo('POST')).toHaveLength(0);

    await user.type(dialog.getByLabelText('Refund reason'), 'Wrong order');
    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    await waitFor(() => expect(onRefunded).toHaveBeenCalled());
    const [call] = api.callsTo('POST', '/v2/orders/42/refund');
    expect(call.body).toEqual({ reason: 'Wrong order', shift_id: 7 });
    expect(call.headers?.['Idempotency-Key']).toBeTruthy();
    expect(onRefunded.mock.calls[0][0]).toMatchObject({
      credit_note_number: 'CN-2627-000002',
      total_amount: 472.5,
    });
  });

  it('refunds chosen units, no more than is left of a line, at the bill module’s share', async () => {
    const api = backEnd(() => issued(105));
    const { dialog, onRefunded, user } = await openDialog(api);
    await user.click(dialog.getByRole('button', { name: 'Chosen lines' }));
    expect(dialog.getByTestId('refund-amount').textContent).toBe('₹0.00');
    const thali = dialog.getByLabelText('Refund quantity of Thali');
    await user.clear(thali);
    await user.type(thali, '5');
    expect((thali as HTMLInputElement).value).toBe('1');
    await user.clear(thali);
    await user.type(dialog.getByLabelText('Refund quantity of Lassi'), '1');
    // ₹100 of ₹800: its share of the taxable value and of each tax half.
    expect(dialog.getByTestId('refund-amount').textContent).toBe('₹105.00');

    await user.type(dialog.getByLabelText('Refund reason'), 'Spilt');
    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    await waitFor(() => expect(onRefunded).toHaveBeenCalled());
    expect(api.callsTo('POST')[0].body).toEqual({
      reason: 'Spilt',
      lines: [{ order_item_id: 2, quantity: 1 }],
    });
  });

  it.each([
    [409, 'A refund of ₹472.50 is more than the ₹0.00 paid and not yet refunded'],
    [409, 'Choose the register this refund is given from'],
    [409, 'The shift of this register is closed'],
    [409, 'Only a paid order can be refunded; order ORD-42 is unpaid'],
  ])('shows the server’s refusal (%i %s) and stays open for a fix', async (status, message) => {
    let refuse = true;
    const api = backEnd(() => (refuse ? fail(status, message) : issued(472.5)));
    const { dialog, onRefunded, outbox, user } = await openDialog(api);
    await user.type(dialog.getByLabelText('Refund reason'), 'Wrong order');
    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    await waitFor(() => expect(dialog.getByRole('alert').textContent).toBe(message));
    expect(onRefunded).not.toHaveBeenCalled();
    // Nothing is lost: the refused write is kept in the outbox until it is fixed.
    expect(outbox.refused.map((e) => e.refused?.message)).toEqual([message]);
    expect((dialog.getByLabelText('Refund reason') as HTMLInputElement).value).toBe('Wrong order');

    refuse = false;
    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    await waitFor(() => expect(onRefunded).toHaveBeenCalled());
    // The refund taken replaces the refused attempt, which could refund the order twice.
    expect(outbox.refused).toHaveLength(0);
    expect(api.callsTo('POST')).toHaveLength(2);
  });
});

describe('the order view’s refund', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.reject(new Error('offline'))),
    );
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  const mount = (api: FakeApi, onRefunded = vi.fn()) => {
    const finance = new FinanceService(api, memoryCache(), memoryOutbox(api));
    render(
      <AuthProvider>
        <OrderView
          order={detail as unknown as Order}
          detail={detail}
          profile={null}
          loading={false}
          services={{ printBill: vi.fn(), printKitchenTicket: vi.fn(), finance }}
          onBack={() => undefined}
          onStatusChange={() => undefined}
          onPayment={vi.fn()}
          onSettled={() => undefined}
          onRefunded={onRefunded}
        />
      </AuthProvider>,
    );
  };

  it('is offered only to a role that may refund', async () => {
    signInAs('cashier', ['order.take', 'payment.take']);
    mount(backEnd(() => issued(472.5)));
    await screen.findByTestId('detail-order-number');
    // Hidden once the session's permissions are read (before that nothing is hidden).
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Refund' })).toBeNull());
    expect(screen.getByRole('button', { name: /Print 58mm Bill/ })).toBeTruthy();
  });

  it('shows the server’s credit note after the refund, ready to print on A4', async () => {
    signInAs('manager', ['order.take', 'payment.take', 'payment.refund']);
    const onRefunded = vi.fn();
    mount(
      backEnd(() => issued(472.5)),
      onRefunded,
    );
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Refund' }));
    const dialog = within(screen.getByRole('dialog', { name: 'Refund' }));
    expect(dialog.getByText('Ravi')).toBeTruthy();
    await user.type(dialog.getByLabelText('Refund reason'), 'Wrong order');
    await user.click(dialog.getByRole('button', { name: 'Confirm Refund' }));
    const done = await screen.findByTestId('refund-done');
    expect(done.textContent).toContain('Refunded ₹472.50 — Credit Note CN-2627-000002');
    expect(within(done).getByRole('button', { name: 'Print Credit Note (A4)' })).toBeTruthy();
    expect(onRefunded).toHaveBeenCalled();
  });
});
