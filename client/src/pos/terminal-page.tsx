import type { PageProps } from '@/core/page-registry';
import PosTerminal from './pos-terminal';

/** The terminal as a shell page: a placed order switches to the Orders Log. */
export default function TerminalPage({ setPage }: PageProps) {
  return <PosTerminal onOrderPlaced={() => setPage('orders_list')} />;
}
