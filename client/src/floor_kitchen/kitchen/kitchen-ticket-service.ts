import { apiClient } from '@/core/api-client';
import { ScopedValue } from '@/core/data-scope';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import { type DataApi, type DataCache } from '@/data/deps';
import { firstUsable, isRecord, numberOr, textOr, toNumber, type Raw } from '@/data/normalize';
import {
  entryScope,
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '@/data/outbox/outbox';
import { OutboxWriter } from '@/data/outbox/outbox-writer';

export interface KitchenTicketItem {
  id: number;
  name: string;
  quantity: number;
  notes: string;
  /** Add-on names the kitchen must add ("Extra Cheese"); absent when none. */
  addons?: string[];
}

export interface KitchenTicket {
  id: number;
  /** The number the back end issued, shown as given ("" when it sent none). */
  ticket_number: string;
  order_id: number;
  table_number: string;
  order_type: string;
  station_name: string;
  /** "pending", "in_prep" or "ready", or another status as the back end sent it. */
  status: string;
  items: KitchenTicketItem[];
  created_at: string;
}

const TICKETS_KEY = 'kitchen_tickets';
const TICKETS_TTL_SECONDS = 30;
const STATUS_WRITE = 'kitchen_ticket_status';

/** The back end's ticket status as the client names it. */
export function fromServerStatus(status: unknown): string {
  if (status === 'preparing') return 'in_prep';
  return textOr('pending', status);
}

/** The client's ticket status as the back end names it; unknown ones restart the ticket. */
export function toServerStatus(status: string): string {
  switch (status) {
    case 'in_prep':
      return 'preparing';
    case 'ready':
      return 'ready';
    case 'completed':
    case 'delivered':
      return 'completed';
    default:
      return 'new';
  }
}

function addonNames(raw: unknown): string[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .map((a) => (typeof a === 'string' ? a : isRecord(a) ? textOr('', a.name) : ''))
    .filter((name) => name !== '');
}

function normalizeItem(raw: unknown): KitchenTicketItem {
  const item: Raw = isRecord(raw) ? raw : {};
  const normalized: KitchenTicketItem = {
    id: numberOr(1, item.id),
    name: textOr('', item.item_name, item.name),
    quantity: numberOr(1, item.quantity),
    notes: textOr('', item.notes, item.cooking_instructions),
  };
  const addons = addonNames(item.addons);
  if (addons.length > 0) normalized.addons = addons;
  return normalized;
}

export function normalizeTicket(raw: unknown): KitchenTicket {
  const t: Raw = isRecord(raw) ? raw : {};
  const id = toNumber(t.id);
  return {
    id,
    ticket_number: textOr('', t.ticket_number),
    order_id: toNumber(t.order_id),
    table_number: textOr('', t.table_number, t.table_name),
    order_type: textOr('dine_in', t.order_type),
    station_name: textOr('Main Kitchen', t.station_name),
    status: fromServerStatus(t.status),
    items: Array.isArray(t.items) ? t.items.map(normalizeItem) : [],
    created_at: textOr(new Date().toISOString(), t.created_at),
  };
}

/**
 * The list in an answer: the data when it is an array, else `kitchen_tickets`, else `tickets`;
 * undefined when there is none (an empty list is an empty wall).
 */
function ticketAnswer(data: unknown): unknown[] | undefined {
  if (Array.isArray(data)) return data;
  if (!isRecord(data)) return undefined;
  const list = firstUsable(data.kitchen_tickets, data.tickets);
  return Array.isArray(list) ? list : undefined;
}

function minutesBefore(start: number, minutes: number): string {
  return new Date(start - minutes * 60_000).toISOString();
}

export function sampleTickets(start = Date.now()): KitchenTicket[] {
  return [
    {
      id: 1,
      ticket_number: 'KKT-101',
      order_id: 1001,
      table_number: 'T-01',
      order_type: 'Dine-In',
      station_name: 'Hot Kitchen & Pizza',
      status: 'in_prep',
      items: [
        { id: 1, name: 'Paneer Tikka Pizza', quantity: 1, notes: 'Extra cheese, well done' },
        { id: 2, name: 'Garlic Breadsticks', quantity: 2, notes: 'Less butter' },
      ],
      created_at: minutesBefore(start, 12),
    },
    {
      id: 2,
      ticket_number: 'KKT-102',
      order_id: 1002,
      table_number: '',
      order_type: 'Takeaway',
      station_name: 'Hot Kitchen',
      status: 'pending',
      items: [
        { id: 1, name: 'Butter Chicken', quantity: 1, notes: '' },
        { id: 2, name: 'Jeera Rice', quantity: 1, notes: '' },
      ],
      created_at: minutesBefore(start, 4),
    },
  ];
}

/**
 * Kitchen order tickets of the outlet, cached briefly; falls back to its last list. Sample
 * tickets show only in the demo, never on a real outlet's wall. Status changes go through the
 * outbox: the wall shows them at once and keeps showing them, over whatever the back end
 * answers, until the back end has taken them.
 */
export class KitchenTicketService {
  private readonly scoped: ScopedValue<KitchenTicket[]>;
  private readonly writer: OutboxWriter<KitchenTicket>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    private readonly outbox: Outbox = memoryOutbox(api),
    start = Date.now(),
  ) {
    this.scoped = new ScopedValue((demo) => (demo ? sampleTickets(start) : []));
    this.writer = new OutboxWriter<KitchenTicket>(outbox, 'kitchen_ticket');
  }

  private get tickets(): KitchenTicket[] {
    return this.scoped.get();
  }

  private set tickets(tickets: KitchenTicket[]) {
    this.scoped.set(tickets);
  }

  async getTickets(force = false): Promise<KitchenTicket[]> {
    const read = await readThrough(this.api, this.cache, {
      key: TICKETS_KEY,
      ttlSeconds: TICKETS_TTL_SECONDS,
      force,
      path: '/v2/kitchen/tickets',
      fromCache: (cached) => anyList<KitchenTicket>(cached),
      map: (data) => ticketAnswer(data)?.map(normalizeTicket),
      fallback: () => this.tickets,
      failure: 'Failed to fetch kitchen tickets from API, using fallback:',
    });
    await this.writer.restored;
    this.tickets = this.withUnsentStatuses(read.value);
    return this.tickets;
  }

  /**
   * Shows the status at once and sends it through the outbox. True when the back end took it
   * or it waits to be sent (the kitchen keeps working while the back end is away); false when
   * the back end refused it, after which the wall shows the back end's status again.
   */
  async updateTicketStatus(id: number, status: string): Promise<boolean> {
    await this.writer.restored;
    const ticket = this.tickets.find((t) => t.id === id);
    if (ticket) ticket.status = status;
    const outcome = await this.writer.write({
      kind: STATUS_WRITE,
      method: 'PUT',
      path: '/v2/kitchen/tickets/{id}/status',
      body: { status: toServerStatus(status) },
      id,
      label: `Kitchen ticket ${ticket?.ticket_number || id} → ${status}`,
      meta: { status },
    });
    await this.invalidateCache();
    return outcome.state !== 'refused';
  }

  /** The tickets with the statuses still waiting in the outbox laid over them, newest last. */
  private withUnsentStatuses(tickets: KitchenTicket[]): KitchenTicket[] {
    const scope = this.outbox.scope();
    const unsent = new Map<number, string>();
    for (const entry of this.outbox.pending) {
      const status = entry.meta?.status;
      if (entry.kind !== STATUS_WRITE || !entry.ref || typeof status !== 'string') continue;
      if (entryScope(entry) === scope) unsent.set(entry.ref.id, status);
    }
    if (unsent.size === 0) return tickets;
    return tickets.map((t) => (unsent.has(t.id) ? { ...t, status: unsent.get(t.id)! } : t));
  }

  async invalidateCache(): Promise<void> {
    await this.cache.invalidate('kitchen_*');
    await this.cache.invalidate(TICKETS_KEY);
  }
}

export const kitchenTicketService = new KitchenTicketService(
  withOutboxNudge(apiClient, sharedOutbox),
  tenantCache,
  sharedOutbox,
);
