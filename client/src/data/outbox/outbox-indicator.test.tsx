import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { Outbox } from './outbox';
import { OutboxIndicator } from './outbox-indicator';
import { MemoryOutboxStore } from './outbox-store';
import { FakeApi, fail, offline, ok } from '../test-fakes';

const write = (path: string, label: string) =>
  ({ kind: 'status', method: 'PUT', path, body: { status: 'served' }, label }) as const;

describe('OutboxIndicator', () => {
  it('shows the unsynced count, syncs on demand and lists refusals until dismissed', async () => {
    let up = false;
    const api = new FakeApi()
      .on('PUT', '/v2/orders/1/status', () => (up ? ok({}) : offline))
      .on('PUT', '/v2/orders/2/status', () => (up ? fail(409, 'Order already closed') : offline));
    const outbox = new Outbox(api, new MemoryOutboxStore());
    const { container } = render(<OutboxIndicator outbox={outbox} />);
    expect(container).toBeEmptyDOMElement();

    await act(async () => {
      await outbox.enqueue(write('/v2/orders/1/status', 'Status of ORD-1 → served'));
      await outbox.enqueue(write('/v2/orders/2/status', 'Status of ORD-2 → served'));
    });
    expect(screen.getByText('2 unsynced')).toBeInTheDocument();
    expect(screen.getByText('Saved offline — will send when the server answers')).toBeVisible();

    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Sync now' }));
    expect(screen.getByText('2 unsynced')).toBeInTheDocument();

    up = true;
    await user.click(screen.getByRole('button', { name: 'Sync now' }));
    expect(await screen.findByText('1 refused')).toBeInTheDocument();
    expect(screen.queryByText(/unsynced/)).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Show unsynced changes' }));
    const refused = screen.getByRole('region', { name: 'Refused by the server' });
    expect(within(refused).getByText('Status of ORD-2 → served')).toBeInTheDocument();
    expect(within(refused).getByText('Order already closed')).toBeInTheDocument();
    await user.click(within(refused).getByRole('button', { name: 'Dismiss' }));
    expect(container).toBeEmptyDOMElement();
  });
});
