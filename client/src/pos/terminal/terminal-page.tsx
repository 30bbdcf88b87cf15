import { useCallback } from 'react';
import type { PageProps } from '@/core/page-registry';
import PosTerminal from './pos-terminal';

/** The terminal as a shell page: a placed order switches to the Orders Log. */
export default function TerminalPage({ setPage }: PageProps) {
  const toOrders = useCallback(() => setPage('orders_list'), [setPage]);
  return <PosTerminal onOrderPlaced={toOrders} />;
}
