import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { AuthProvider } from '@/core/session';
import { signInAs } from '@/core/test-sign-in';
import { fail, FakeApi, memoryCache, ok } from '@/data/test-fakes';
import { auditCsv, documentStatus, gstinProblem, hoursProblem } from './admin-checks';
import { AdminPage } from './admin-page';
import { AdminService } from './admin-service';
import { AuditView } from './audit-view';

vi.setConfig({ testTimeout: 20_000 });

const staffRow = {
  id: 7,
  name: 'Kavya Rao',
  phone: '+91 90000 11111',
  email: '',
  role: 'cashier',
  role_label: 'POS Cashier',
  outlet_ids: [1],
  active: true,
  has_pin: true,
};

function mount(pageId: string, api = new FakeApi()) {
  const service = new AdminService(api, memoryCache());
  const noop = () => {};
  render(<AdminPage moduleId="admin_mgmt" pageId={pageId} setPage={noop} service={service} />);
  return { api, user: userEvent.setup({ delay: null }) };
}

const dialog = () => screen.getByRole('dialog');
const type = (label: string, value: string) =>
  fireEvent.change(within(dialog()).getByLabelText(label), { target: { value } });

afterEach(() => {
  cleanup();
  setDemoMode(false);
  localStorage.clear();
});

describe('Staff & PIN Roles', () => {
  it('lists the server’s staff with the PIN masked, and adds a cashier with a PIN', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/staff', ok([staffRow]))
      .on('POST', '/v2/staff', (call) => ok({ ...staffRow, id: 8, ...(call.body as object) }, 201));
    const { user } = mount('user_management', api);
    const row = await screen.findByRole('row', { name: 'Kavya Rao' });
    expect(within(row).getByText('••••')).toBeInTheDocument();
    expect(within(row).getByText('POS Cashier')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Add Staff Member' }));
    expect(within(dialog()).getByLabelText('Role')).toHaveValue('cashier');
    // A save with no name does nothing and keeps the dialog open.
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    expect(api.callsTo('POST')).toHaveLength(0);

    type('Staff Full Name', 'Imran Shaikh');
    type('4-Digit Login PIN', '12');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    expect(within(dialog()).getByRole('alert')).toHaveTextContent('PIN must be 4 to 6 digits');
    expect(api.callsTo('POST')).toHaveLength(0);

    type('4-Digit Login PIN', '48a21');
    expect(within(dialog()).getByLabelText('4-Digit Login PIN')).toHaveValue('4821');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(api.callsTo('POST', '/v2/staff')[0].body).toEqual({
      name: 'Imran Shaikh',
      role: 'cashier',
      pin: '4821',
    });
    expect(api.callsTo('GET', '/v2/staff')).toHaveLength(2);
  });

  it('shows the server’s refusal in the dialog, and deactivates a member', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/staff', ok([staffRow]))
      .on('POST', '/v2/staff', fail(400, 'That PIN is already used at this outlet'))
      .on('PUT', '/v2/staff/7', ok({ ...staffRow, active: false }));
    const { user } = mount('user_management', api);
    await screen.findByRole('row', { name: 'Kavya Rao' });
    await user.click(screen.getByRole('button', { name: 'Add Staff Member' }));
    type('Staff Full Name', 'Imran Shaikh');
    type('4-Digit Login PIN', '1234');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    expect(await within(dialog()).findByRole('alert')).toHaveTextContent(
      'That PIN is already used at this outlet',
    );
    await user.click(within(dialog()).getByRole('button', { name: 'Cancel' }));

    await user.click(screen.getByRole('button', { name: 'Deactivate' }));
    await waitFor(() => expect(api.callsTo('PUT', '/v2/staff/7')).toHaveLength(1));
    expect(api.callsTo('PUT', '/v2/staff/7')[0].body).toEqual({ active: false });
  });

  it('sends a new PIN on edit only when one was typed', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/staff', ok([staffRow]))
      .on('PUT', '/v2/staff/7', ok(staffRow));
    const { user } = mount('user_management', api);
    await screen.findByRole('row', { name: 'Kavya Rao' });
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    expect(within(dialog()).getByLabelText('4-Digit Login PIN')).toHaveValue('');
    fireEvent.change(within(dialog()).getByLabelText('Role'), { target: { value: 'manager' } });
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    await waitFor(() => expect(api.callsTo('PUT')).toHaveLength(1));
    expect(api.callsTo('PUT')[0].body).toEqual({
      name: 'Kavya Rao',
      role: 'manager',
      phone: '+91 90000 11111',
    });
  });
});

describe('the demo', () => {
  it.each([
    ['user_management', 'Staff Members & 4-Digit Quick PIN Logins', 4, 'Add Staff Member'],
    ['location_settings', 'Restaurant Outlets & GSTIN Tax Info', 3, 'Add Outlet Branch'],
    ['receipt_printer', 'Thermal Printers Setup (KOT & Billing)', 3, null],
    ['operating_hours', 'Weekly Operating Hours & Shift Schedule', 7, null],
    ['documents', 'FSSAI & Regulatory Compliance Certificates', 3, null],
    ['system_audit', 'Manager Audit Trail & Order Voids Log', 3, null],
  ])('shows %s from its samples without asking a server', async (pageId, title, rows, add) => {
    setDemoMode(true);
    const { api } = mount(pageId);
    expect(await screen.findByText(title)).toBeInTheDocument();
    await waitFor(() => expect(screen.getAllByRole('row')).toHaveLength(rows + 1));
    expect(screen.getByText('Restaurant Admin & Staff Controls')).toBeInTheDocument();
    if (add) expect(screen.getByRole('button', { name: add })).toBeInTheDocument();
    else expect(screen.queryByRole('button', { name: /^Add (Staff|Outlet)/ })).toBeNull();
    expect(api.calls).toHaveLength(0);
  });

  it('adds a member in the demo, masked like the others', async () => {
    setDemoMode(true);
    const { user } = mount('user_management');
    await screen.findByRole('row', { name: 'Arjun Mehta' });
    await user.click(screen.getByRole('button', { name: 'Add Staff Member' }));
    type('Staff Full Name', 'Neha Joshi');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Staff' }));
    const row = await screen.findByRole('row', { name: 'Neha Joshi' });
    expect(within(row).getByText('••••')).toBeInTheDocument();
    expect(screen.getAllByText('••••')).toHaveLength(5);
  });

  it('lists the manager audit trail newest first and filters it by type', async () => {
    setDemoMode(true);
    mount('system_audit');
    const rows = await screen.findAllByRole('row');
    expect(rows.slice(1).map((r) => r.getAttribute('aria-label'))).toEqual([
      'Order Void 2026-08-13 22:40:12',
      'Manual Price Override 2026-08-13 21:15:00',
      'Cash Register Drop 2026-08-13 18:00:00',
    ]);
    fireEvent.change(screen.getByLabelText('Action Type'), { target: { value: 'Order Void' } });
    await waitFor(() => expect(screen.getAllByRole('row')).toHaveLength(2));
  });
});

describe('Store Outlets & GSTIN', () => {
  it.each([
    ['27AABCZ1234M1Z', '27', 'gstin: is not a GSTIN'],
    ['27AABCZ1234M0Z5', '27', 'gstin: is not a GSTIN'],
    ['99AABCZ1234M1Z5', '', 'gstin: is not a GSTIN'],
    ['29AABCZ1234M1Z5', '27', 'gstin: belongs to state code 29, not 27'],
    ['27aabcz1234m1z5', '27', ''],
    ['', '27', ''],
  ])('checks the GSTIN %s for state %s', (gstin, state, problem) => {
    expect(gstinProblem(gstin, state)).toBe(problem);
  });

  it('refuses a bad FSSAI number before sending, then sends the outlet', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/outlets', ok([]))
      .on('POST', '/v2/outlets', (call) => ok({ id: 4, ...(call.body as object) }, 201));
    const { user } = mount('location_settings', api);
    expect(await screen.findByText('No outlets yet.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Add Outlet Branch' }));
    expect(within(dialog()).getByLabelText('City')).toHaveValue('Pune');
    type('Outlet Branch Name', 'Baner High Street');
    type('GSTIN Number', '27aabcz1234m1z5');
    type('FSSAI Number', '1152199900012');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Outlet' }));
    expect(within(dialog()).getByRole('alert')).toHaveTextContent(
      'fssai_number: must be 14 digits',
    );
    type('FSSAI Number', '11521999000123');
    await user.click(within(dialog()).getByRole('button', { name: 'Save Outlet' }));
    await waitFor(() => expect(api.callsTo('POST')).toHaveLength(1));
    expect(api.callsTo('POST')[0].body).toMatchObject({
      name: 'Baner High Street',
      city: 'Pune',
      state_code: '27',
      gstin: '27AABCZ1234M1Z5',
      fssai_number: '11521999000123',
      timezone: 'Asia/Kolkata',
    });
    expect(api.callsTo('POST')[0].headers?.['Idempotency-Key']).toBeTruthy();
  });
});

describe('Operating hours', () => {
  it.each([
    [
      'a split day',
      [
        ['11:00', '15:00'],
        ['19:00', '23:30'],
      ],
      '',
    ],
    [
      'the last slot past midnight',
      [
        ['11:00', '15:00'],
        ['19:00', '01:00'],
      ],
      '',
    ],
    [
      'overlapping slots',
      [
        ['11:00', '16:00'],
        ['15:00', '23:00'],
      ],
      'Monday: slots may not overlap',
    ],
    [
      'an early slot past midnight',
      [
        ['19:00', '01:00'],
        ['11:00', '15:00'],
      ],
      'Monday: only the last slot may close after midnight',
    ],
    ['an empty slot', [['', '']], 'Monday: give every slot an opening and a closing time'],
  ])('checks %s', (_name, slots, problem) => {
    const day = {
      weekday: 'Monday',
      closed: false,
      slots: slots.map(([open, close]) => ({ open, close })),
    };
    expect(hoursProblem([day])).toBe(problem);
  });

  it('shows split shifts and saves the week', async () => {
    const days = [
      {
        weekday: 'Monday',
        closed: false,
        slots: [
          { open: '11:00', close: '15:00' },
          { open: '19:00', close: '23:30' },
        ],
      },
      { weekday: 'Tuesday', closed: true, slots: [] },
    ];
    const api = new FakeApi()
      .on('GET', '/v2/operating-hours', ok({ days }))
      .on('PUT', '/v2/operating-hours', (call) => ok(call.body));
    const { user } = mount('operating_hours', api);
    const monday = await screen.findByRole('row', { name: 'Monday' });
    expect(monday).toHaveTextContent('11:00 AM / 07:00 PM');
    expect(monday).toHaveTextContent('03:00 PM / 11:30 PM');
    expect(screen.getByRole('row', { name: 'Tuesday' })).toHaveTextContent('Closed');
    // Days the server left out are closed.
    expect(screen.getByRole('row', { name: 'Sunday' })).toHaveTextContent('Closed');

    await user.click(screen.getByRole('button', { name: 'Edit Hours' }));
    fireEvent.change(within(dialog()).getByLabelText('Monday opens (shift 2)'), {
      target: { value: '14:00' },
    });
    await user.click(within(dialog()).getByRole('button', { name: 'Save Hours' }));
    expect(within(dialog()).getByRole('alert')).toHaveTextContent('Monday: slots may not overlap');
    fireEvent.change(within(dialog()).getByLabelText('Monday opens (shift 2)'), {
      target: { value: '18:30' },
    });
    await user.click(within(dialog()).getByRole('button', { name: 'Save Hours' }));
    await waitFor(() => expect(api.callsTo('PUT')).toHaveLength(1));
    const sent = (api.callsTo('PUT')[0].body as { days: { weekday: string; slots: unknown[] }[] })
      .days;
    expect(sent).toHaveLength(7);
    expect(sent[0].slots).toEqual([
      { open: '11:00', close: '15:00' },
      { open: '18:30', close: '23:30' },
    ]);
  });
});

describe('Licence documents', () => {
  it.each([
    ['2026-12-31', '2026-12-16', 'expiring_soon', 'Expires in 15 days'],
    ['2026-12-17', '2026-12-16', 'expiring_soon', 'Expires in 1 day'],
    ['2026-12-16', '2026-12-16', 'expiring_soon', 'Expires in 0 days'],
    ['2026-12-15', '2026-12-16', 'expired', 'Expired'],
    ['2027-01-16', '2026-12-16', 'valid', 'Valid'],
  ])('a document expiring %s is, on %s, %s', (expiry, today, status, text) => {
    expect(documentStatus(expiry, today)).toMatchObject({ status, status_text: text });
  });

  it('shows the server’s status text', async () => {
    const api = new FakeApi().on(
      'GET',
      '/v2/compliance/documents',
      ok([
        {
          id: 1,
          doc_type: 'Fire NOC',
          doc_number: 'FN-1',
          issue_date: '2025-01-01',
          expiry_date: '2026-12-20',
          status: 'expiring_soon',
          status_text: 'Expires in 4 days',
          days_left: 4,
        },
      ]),
    );
    mount('documents', api);
    const row = await screen.findByRole('row', { name: 'Fire NOC' });
    expect(row).toHaveTextContent('Expires in 4 days');
  });
});

describe('Manager audit trail', () => {
  it('asks the server by type and dates, and exports what it shows as CSV', async () => {
    const api = new FakeApi().otherwise((call) =>
      call.path.startsWith('/v2/audit/manager')
        ? ok([
            {
              id: 9,
              action: 'Discount Override',
              user: 'Priya Sharma (Manager)',
              details: 'Approved 15% discount, "table 4"',
              timestamp: '2026-12-16 20:00:00',
            },
          ])
        : fail(404),
    );
    const saved: string[] = [];
    render(
      <AuditView
        service={new AdminService(api, memoryCache())}
        save={(_name, text) => saved.push(text)}
      />,
    );
    await screen.findByRole('row', { name: 'Discount Override 2026-12-16 20:00:00' });
    fireEvent.change(screen.getByLabelText('Action Type'), {
      target: { value: 'Discount Override' },
    });
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-12-01' } });
    await waitFor(() =>
      expect(api.calls.at(-1)?.path).toBe(
        '/v2/audit/manager?type=Discount+Override&from=2026-12-01',
      ),
    );
    await userEvent
      .setup({ delay: null })
      .click(screen.getByRole('button', { name: 'Export CSV' }));
    expect(saved).toEqual([
      'Timestamp,Action Type,User / Role,Details\r\n' +
        '2026-12-16 20:00:00,Discount Override,Priya Sharma (Manager),"Approved 15% discount, ""table 4"""\r\n',
    ]);
    expect(auditCsv([])).toBe('Timestamp,Action Type,User / Role,Details\r\n');
  });
});

describe('a role without the right', () => {
  it('offers a cashier neither adding nor editing staff', async () => {
    signInAs('cashier', ['order.take', 'staff.view'], {
      id: 7,
      name: 'Kavya Rao',
      role_label: 'POS Cashier',
    });
    const api = new FakeApi().on('GET', '/v2/staff', ok([staffRow]));
    render(
      <AuthProvider>
        <AdminPage
          moduleId="admin_mgmt"
          pageId="user_management"
          setPage={() => {}}
          service={new AdminService(api, memoryCache())}
        />
      </AuthProvider>,
    );
    const row = await screen.findByRole('row', { name: 'Kavya Rao' });
    await waitFor(() => expect(within(row).getByRole('button', { name: 'Edit' })).toBeDisabled());
    expect(within(row).getByRole('button', { name: 'Deactivate' })).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Add Staff Member' })).toBeNull();
  });
});
