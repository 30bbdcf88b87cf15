import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FakeApi, memoryCache, ok } from '@/data/test-fakes';
import { KitchenDisplay } from './kitchen-display';
import { KitchenTicketService } from './kitchen-ticket-service';

afterEach(cleanup);

const backEnd = [
  {
    id: 31,
    ticket_number: 'KOT-000031',
    order_id: 5,
    table_number: 'T-02',
    order_type: 'dine_in',
    status: 'preparing',
    created_at: '2026-08-13T09:05:00Z',
    items: [
      { id: 1, item_name: 'Masala Dosa', quantity: 2, cooking_instructions: 'Crispy' },
      {
        id: 2,
        item_name: 'Arancini',
        quantity: 1,
        notes: 'No Onion / Garlic',
        addons: [{ id: 3, name: 'Truffle Oil', price: 30 }],
      },
    ],
  },
  { id: 32, order_id: 6, order_type: 'takeaway', status: 'new', items: [] },
];

function cards() {
  return screen.getAllByTestId('kitchen-ticket');
}

describe('KitchenDisplay', () => {
  it('colours the cards by status and stores a bump as ready', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/kitchen/tickets', ok(backEnd))
      .on('PUT', '/v2/kitchen/tickets/31/status', ok({}));
    render(<KitchenDisplay source={new KitchenTicketService(api, memoryCache())} />);
    await screen.findByText('KOT-000031');
    const [cooking, fresh] = cards();
    expect(cooking).toHaveClass('border-t-amber-500');
    expect(fresh).toHaveClass('border-t-blue-500');
    expect(screen.getByText('DINE_IN (T-02)')).toBeInTheDocument();
    expect(screen.getByText('TAKEAWAY')).toBeInTheDocument();
    // The wall shows the number the back end issued and never makes one up.
    expect(screen.getByText('No ticket number')).toBeInTheDocument();
    expect(screen.queryByText(/KKT-/)).toBeNull();
    expect(screen.getAllByText('Main Kitchen')).toHaveLength(2);
    expect(screen.getByText('2x Masala Dosa')).toBeInTheDocument();
    expect(screen.getByText('Note: Crispy')).toBeInTheDocument();
    expect(screen.getByText('+ Truffle Oil')).toBeInTheDocument();
    expect(screen.getByText('Note: No Onion / Garlic')).toBeInTheDocument();
    // Taken at 09:05 UTC: the wall shows the outlet's clock (India), not the terminal's.
    expect(cooking).toHaveTextContent('14:35');

    fireEvent.click(screen.getAllByRole('button', { name: 'Bump Ready' })[0]);
    await waitFor(() => expect(api.callsTo('PUT')).toHaveLength(1));
    expect(api.callsTo('PUT')[0]).toMatchObject({
      path: '/v2/kitchen/tickets/31/status',
      body: { status: 'ready' },
    });
    expect(cards()[0]).toHaveClass('border-t-emerald-500');
    fireEvent.click(screen.getByRole('button', { name: 'Marked Ready' }));
    expect(api.callsTo('PUT')).toHaveLength(1);
  });

  it('shows the cleared message only until the first load answers', async () => {
    let answer: (value: unknown) => void = () => {};
    const pending = new Promise((resolve) => (answer = resolve));
    const api = new FakeApi();
    const get = async () => {
      await pending;
      return ok([]);
    };
    const slow = Object.assign(api, { get: get as FakeApi['get'] });
    render(<KitchenDisplay source={new KitchenTicketService(slow, memoryCache())} />);
    expect(screen.getByText('All kitchen tickets cleared!')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Refresh KDS Tickets' })).toBeDisabled();
    await act(async () => answer(undefined));
    // An empty answer is an empty wall: no sample ticket ever shows for a real kitchen.
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Refresh KDS Tickets' })).toBeEnabled(),
    );
    expect(screen.getByText('All kitchen tickets cleared!')).toBeInTheDocument();
    expect(screen.queryByText('KKT-101')).not.toBeInTheDocument();
  });

  it('answers a refresh within the cache lifetime without a request', async () => {
    const api = new FakeApi().on('GET', '/v2/kitchen/tickets', ok(backEnd));
    render(<KitchenDisplay source={new KitchenTicketService(api, memoryCache())} />);
    const button = await screen.findByRole('button', { name: 'Refresh KDS Tickets' });
    await waitFor(() => expect(button).toBeEnabled());
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(button).toBeEnabled());
    expect(api.callsTo('GET')).toHaveLength(1);
  });
});
