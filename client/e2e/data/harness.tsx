// Loads the real data services into a page for the end-to-end tests and renders the outbox
// indicator; the tests drive the services through `window.zm`.
import './harness-config';
import { createRoot } from 'react-dom/client';
import { apiClient } from '@/core/api-client';
import { customerService } from '@/data/customers/customer-service';
import { financeService } from '@/data/finance/finance-service';
import { menuService } from '@/data/menu/menu-service';
import { outbox } from '@/data/outbox/outbox';
import { OutboxIndicator } from '@/data/outbox/outbox-indicator';
import { orderService } from '@/data/orders/order-service';
import { tableService } from '@/data/tables/table-service';
import '@/index.css';

const harness = {
  apiClient,
  orderService,
  tableService,
  menuService,
  customerService,
  financeService,
  outbox,
};
export type Harness = typeof harness;

Object.assign(window, { zm: harness });
createRoot(document.getElementById('root')!).render(<OutboxIndicator />);
