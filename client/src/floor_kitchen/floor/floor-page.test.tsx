import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import type { DiningTable, Reservation, WaitlistEntry } from '@/data/tables/table-service';
import { FloorPage, type FloorTables } from './floor-page';

function table(id: number, status = 'available'): DiningTable {
  return {
    id,
    table_number: `T-${String(id).padStart(2, '0')}`,
    capacity: 4,
    area_name: id > 10 ? 'Rooftop' : 'Main Dining Hall',
    status,
    pos_x: 50,
    pos_y: 50,
    width: 100,
    height: 100,
    shape: 'rect',
  };
}

const party: WaitlistEntry = {
  id: 77,
  customer_name: 'Meera Joshi',
  customer_phone: '+91 90000 12345',
  party_size: 3,
  estimated_wait_min: 10,
  status: 'waiting',
  created_at: '2026-08-13T12:00:00Z',
};

function fakeService(over: Partial<FloorTables> = {}) {
  const tables = Array.from({ length: 12 }, (_, i) =>
    table(i + 1, i === 2 ? 'reserved' : 'available'),
  );
  const service = {
    getTables: vi.fn(async () => tables),
    getReservations: vi.fn(async (): Promise<Reservation[]> => []),
    createReservation: vi.fn(
      async (f: Partial<Reservation>): Promise<Reservation> =>
        ({
          ...f,
          id: Date.now(),
          business_id: 1,
          location_id: 1,
          status: 'confirmed',
        }) as Reservation,
    ),
    getWaitlist: vi.fn(async () => [party]),
    addToWaitlist: vi.fn(async () => true),
    updateWaitlistStatus: vi.fn(async () => true),
    ...over,
  };
  return service;
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);
// Dialogs and role queries in jsdom are slow on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

describe('floor view', () => {
  it('pages, filters and searches the tables', async () => {
    const user = userEvent.setup({ delay: null });
    render(<FloorPage pageId="floor_map" service={fakeService()} />);
    expect(await screen.findByText('Showing 1 to 10 of 12 Tables')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Refresh Floor \(00:00\)/ })).toBeEnabled();
    await user.click(screen.getByRole('button', { name: 'Next page' }));
    expect(screen.getByText('Showing 11 to 12 of 12 Tables')).toBeInTheDocument();
    expect(screen.getByText('T-12')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Reserved' }));
    expect(screen.getByText('Showing 1 to 1 of 1 Tables')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'All' }));
    fireEvent.change(screen.getByPlaceholderText('Filter table number...'), {
      target: { value: 'roof' },
    });
    expect(screen.getByText('Showing 1 to 2 of 2 Tables')).toBeInTheDocument();
  });

  it('refreshes through the throttle with a forced load', async () => {
    const user = userEvent.setup({ delay: null });
    const service = fakeService();
    render(<FloorPage pageId="floor_map" service={service} />);
    await user.click(await screen.findByRole('button', { name: /Refresh Floor/ }));
    await waitFor(() => expect(service.getTables).toHaveBeenLastCalledWith(true));
    expect(screen.getByRole('button', { name: /Refresh Floor \(05:00\)/ })).toBeDisabled();
  });
});

describe('reservations view', () => {
  afterEach(() => setDemoMode(false));

  it.each([
    ['reservations', 'Rohan Malhotra'],
    ['waitlist', 'Vikram Singh'],
  ])('shows no sample rows on the %s page of a real outlet', async (pageId, sample) => {
    const service = fakeService({ getWaitlist: vi.fn(async () => []) });
    render(<FloorPage pageId={pageId} service={service} />);
    await waitFor(() => expect(service.getWaitlist).toHaveBeenCalled());
    await waitFor(() => expect(screen.queryByText(sample)).not.toBeInTheDocument());
  });

  it('shows the sample bookings in the demo while it has none and books through the service', async () => {
    setDemoMode(true);
    const user = userEvent.setup({ delay: null });
    const service = fakeService();
    render(<FloorPage pageId="reservations" service={service} />);
    expect(await screen.findByText('Rohan Malhotra')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: /Book Table Reservation/ }));
    const dialog = await screen.findByRole('dialog');
    await user.click(within(dialog).getByRole('button', { name: 'Save Reservation' }));
    expect(service.createReservation).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeInTheDocument();

    fireEvent.change(within(dialog).getByLabelText('Customer Name'), {
      target: { value: 'Dev Patel' },
    });
    const guests = within(dialog).getByLabelText('Guest Count');
    fireEvent.change(guests, { target: { value: '0' } });
    await user.click(within(dialog).getByRole('button', { name: 'Save Reservation' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(service.createReservation).toHaveBeenCalledWith(
      expect.objectContaining({ customer_name: 'Dev Patel', guest_count: 2, table_id: 4 }),
    );
    const row = screen.getByText('Dev Patel').closest('[role="row"]') as HTMLElement;
    expect(within(row).getByText('T-04')).toBeInTheDocument();
    expect(within(row).getByText('2 People')).toBeInTheDocument();

    // The next booking starts empty but keeps the guest count and table.
    await user.click(screen.getByRole('button', { name: /Book Table Reservation/ }));
    const again = await screen.findByRole('dialog');
    expect(within(again).getByLabelText('Customer Name')).toHaveValue('');
    expect(within(again).getByLabelText('Guest Count')).toHaveValue(0);
    fireEvent.change(within(again).getByLabelText('Customer Name'), {
      target: { value: 'Isha Rao' },
    });
    await user.click(within(again).getByRole('button', { name: 'Save Reservation' }));
    await waitFor(() => expect(service.createReservation).toHaveBeenCalledTimes(2));
    expect(vi.mocked(service.createReservation).mock.calls[1][0]).toMatchObject({
      guest_count: 2,
      table_id: 4,
      customer_phone: '+91 90000 00000',
    });
  });
});

describe('waitlist view', () => {
  afterEach(() => setDemoMode(false));

  it('marks a party seated or reports that it could not', async () => {
    const user = userEvent.setup({ delay: null });
    const service = fakeService({ updateWaitlistStatus: vi.fn(async () => false) });
    render(<FloorPage pageId="waitlist" service={service} />);
    await user.click(await screen.findByRole('button', { name: 'Mark Meera Joshi left' }));
    expect(service.updateWaitlistStatus).toHaveBeenCalledWith(77, 'cancelled');
    expect(await screen.findByRole('alert')).toHaveTextContent('Meera Joshi could not be updated');
    expect(screen.getByText('Meera Joshi')).toBeInTheDocument();

    vi.mocked(service.updateWaitlistStatus).mockResolvedValue(true);
    await user.click(screen.getByRole('button', { name: 'Mark Meera Joshi seated' }));
    expect(service.updateWaitlistStatus).toHaveBeenLastCalledWith(77, 'seated');
    await waitFor(() => expect(screen.queryByText('Meera Joshi')).not.toBeInTheDocument());
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('shows the sample queue in the demo while it has none and seats it locally', async () => {
    setDemoMode(true);
    const user = userEvent.setup({ delay: null });
    const service = fakeService({ getWaitlist: vi.fn(async () => []) });
    render(<FloorPage pageId="waitlist" service={service} />);
    await user.click(await screen.findByRole('button', { name: 'Mark Vikram Singh seated' }));
    await waitFor(() => expect(screen.queryByText('Vikram Singh')).not.toBeInTheDocument());
    expect(screen.getByText('Sneha Kapoor')).toBeInTheDocument();
    expect(service.updateWaitlistStatus).not.toHaveBeenCalled();
  });

  it('keeps the walk-in form filled when the back end refuses the party', async () => {
    const user = userEvent.setup({ delay: null });
    const service = fakeService({ addToWaitlist: vi.fn(async () => false) });
    render(<FloorPage pageId="waitlist" service={service} />);
    await user.click(await screen.findByRole('button', { name: /Add to Waitlist/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Customer Name'), {
      target: { value: 'Kabir Das' },
    });
    await user.click(within(dialog).getByRole('button', { name: 'Add to Waitlist' }));
    expect(await within(dialog).findByRole('alert')).toBeInTheDocument();
    expect(within(dialog).getByLabelText('Customer Name')).toHaveValue('Kabir Das');
    expect(service.addToWaitlist).toHaveBeenCalledWith({
      customer_name: 'Kabir Das',
      customer_phone: '',
      party_size: 2,
      estimated_wait_min: 15,
    });
  });
});
