import { setDemoMode } from '@/core/data-scope';
import { describe, expect, it, vi } from 'vitest';
import { Outbox } from '@/data/outbox/outbox';
import { MemoryOutboxStore } from '@/data/outbox/outbox-store';
import { FakeApi, FakeBackEnd, fail, memoryCache, offline, ok } from '@/data/test-fakes';
import {
  KitchenTicketService,
  fromServerStatus,
  normalizeTicket,
  toServerStatus,
} from './kitchen-ticket-service';

describe('ticket status mapping', () => {
  it.each([
    ['preparing', 'in_prep'],
    ['ready', 'ready'],
    ['new', 'new'],
    [undefined, 'pending'],
    ['', 'pending'],
  ])('loads back-end %s as %s', (server, client) => {
    expect(fromServerStatus(server)).toBe(client);
  });

  it.each([
    ['in_prep', 'preparing'],
    ['ready', 'ready'],
    ['completed', 'completed'],
    ['delivered', 'completed'],
    ['pending', 'new'],
    ['whatever', 'new'],
  ])('sends client %s as %s', (client, server) => {
    expect(toServerStatus(client)).toBe(server);
  });
});

describe('normalizeTicket', () => {
  it('fills the defaults a bare back-end ticket lacks', () => {
    const t = normalizeTicket({
      id: '17',
      order_id: '900',
      table_name: 'T-09',
      items: [{ item_name: 'Dal Makhani', quantity: 0, cooking_instructions: 'No cream' }, {}],
    });
    expect(t).toMatchObject({
      id: 17,
      ticket_number: '',
      order_id: 900,
      table_number: 'T-09',
      order_type: 'dine_in',
      station_name: 'Main Kitchen',
      status: 'pending',
    });
    expect(t.items).toEqual([
      { id: 1, name: 'Dal Makhani', quantity: 1, notes: 'No cream' },
      { id: 1, name: '', quantity: 1, notes: '' },
    ]);
    expect(Number.isNaN(Date.parse(t.created_at))).toBe(false);
  });

  it('keeps what the back end sent', () => {
    const t = normalizeTicket({
      id: 3,
      ticket_number: 'KOT-000003',
      table_number: 'T-02',
      station_name: 'Tandoor',
      status: 'preparing',
      created_at: '2026-08-13T10:00:00Z',
      items: [{ id: 5, name: 'Naan', quantity: '3', notes: 'Butter', cooking_instructions: 'x' }],
    });
    expect(t).toMatchObject({
      ticket_number: 'KOT-000003',
      table_number: 'T-02',
      station_name: 'Tandoor',
      status: 'in_prep',
      created_at: '2026-08-13T10:00:00Z',
      items: [{ id: 5, name: 'Naan', quantity: 3, notes: 'Butter' }],
    });
  });
});

describe('KitchenTicketService', () => {
  const serverTicket = { id: 9, order_id: 50, status: 'new', items: [] };

  it.each([
    ['a list', [serverTicket]],
    ['kitchen_tickets', { kitchen_tickets: [serverTicket] }],
    ['tickets', { tickets: [serverTicket] }],
  ])('reads the tickets from %s and caches them', async (_, data) => {
    const api = new FakeApi().on('GET', '/v2/kitchen/tickets', ok(data));
    const service = new KitchenTicketService(api, memoryCache());
    expect((await service.getTickets()).map((t) => t.id)).toEqual([9]);
    await service.getTickets();
    expect(api.callsTo('GET')).toHaveLength(1);
    await service.getTickets(true);
    expect(api.callsTo('GET')).toHaveLength(2);
  });

  it('never puts a sample ticket on a real wall: empty, then the last list while the server is down, then empty again', async () => {
    let answer = fail(500);
    const api = new FakeApi().on('GET', '/v2/kitchen/tickets', () => answer);
    const service = new KitchenTicketService(api, memoryCache());
    expect(await service.getTickets()).toEqual([]);
    answer = ok([serverTicket]);
    await service.getTickets(true);
    answer = fail(502);
    expect((await service.getTickets(true)).map((t) => t.id)).toEqual([9]);
    answer = ok([]);
    expect(await service.getTickets(true)).toEqual([]);
  });

  it('shows the sample tickets in the demo only', async () => {
    setDemoMode(true);
    try {
      const service = new KitchenTicketService(new FakeApi(), memoryCache());
      expect((await service.getTickets()).map((t) => t.ticket_number)).toEqual([
        'KKT-101',
        'KKT-102',
      ]);
    } finally {
      setDemoMode(false);
    }
  });

  it('logs an unexpected error and falls back', async () => {
    const api = new FakeApi().on('GET', '/v2/kitchen/tickets', () => {
      throw new Error('boom');
    });
    const spy = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const service = new KitchenTicketService(api, memoryCache());
    expect(await service.getTickets()).toEqual([]);
    expect(spy).toHaveBeenCalledWith(
      'Failed to fetch kitchen tickets from API, using fallback:',
      expect.any(Error),
    );
    spy.mockRestore();
  });

  it('sends a status change with a key, drops the cached tickets and reports a refusal', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/kitchen/tickets', ok([serverTicket]))
      .on('PUT', '/v2/kitchen/tickets/9/status', ok({ ...serverTicket, status: 'completed' }))
      .on('PUT', '/v2/kitchen/tickets/404/status', fail(404, 'Kitchen ticket 404 not found'));
    const service = new KitchenTicketService(api, memoryCache());
    await service.getTickets();
    expect(await service.updateTicketStatus(9, 'delivered')).toBe(true);
    const [sent] = api.callsTo('PUT');
    expect(sent.body).toEqual({ status: 'completed' });
    expect(sent.headers?.['Idempotency-Key']).toMatch(/\S{8,}/);
    expect(await service.updateTicketStatus(404, 'pending')).toBe(false);
    expect(api.callsTo('PUT')[1].body).toEqual({ status: 'new' });
    await service.getTickets();
    expect(api.callsTo('GET')).toHaveLength(2);
  });

  it('keeps a bump on the wall while the server is away and across a restart, then sends it once', async () => {
    const server = new FakeBackEnd();
    let stored = 'new';
    server.api.on('GET', '/v2/kitchen/tickets', () =>
      server.up ? ok([{ ...serverTicket, status: stored }]) : offline,
    );
    const store = new MemoryOutboxStore();
    const cache = memoryCache();
    const open = () => {
      const outbox = new Outbox(server.api, store);
      return { outbox, service: new KitchenTicketService(server.api, cache, outbox) };
    };
    server.up = true;
    const first = open();
    await first.service.getTickets();
    server.up = false;

    expect(await first.service.updateTicketStatus(9, 'ready')).toBe(true);
    expect(first.outbox.pending.map((e) => e.kind)).toEqual(['kitchen_ticket_status']);
    expect((await first.service.getTickets(true)).map((t) => t.status)).toEqual(['ready']);

    // Restarted, with the server back but not yet sent the bump: its answer is older.
    server.up = true;
    const second = open();
    expect((await second.service.getTickets(true)).map((t) => t.status)).toEqual(['ready']);
    await second.outbox.flush();
    expect(server.writes()).toEqual(['PUT /v2/kitchen/tickets/9/status']);
    expect(server.accepted[0].body).toEqual({ status: 'ready' });
    stored = 'ready';
    expect((await second.service.getTickets(true)).map((t) => t.status)).toEqual(['ready']);
    expect(second.outbox.pending).toEqual([]);
  });

  it('shows the back end status again once a bump is refused', async () => {
    const api = new FakeApi()
      .on('GET', '/v2/kitchen/tickets', ok([{ ...serverTicket, status: 'cancelled' }]))
      .on('PUT', '/v2/kitchen/tickets/9/status', fail(409, 'Kitchen ticket 9 is cancelled'));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    const service = new KitchenTicketService(api, memoryCache(), outbox);
    await service.getTickets();
    expect(await service.updateTicketStatus(9, 'ready')).toBe(false);
    expect(outbox.refused.map((e) => e.refused?.message)).toEqual([
      'Kitchen ticket 9 is cancelled',
    ]);
    expect((await service.getTickets()).map((t) => t.status)).toEqual(['cancelled']);
  });
});
