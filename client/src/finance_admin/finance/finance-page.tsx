import type { PageProps } from '@/core/page-registry';
import { ShiftsTab } from './shifts/shifts-tab';

/** "Finance, Analytics & AI": one tab per page of the module. */
export default function FinancePage({ pageId }: Pick<PageProps, 'pageId'>) {
  if (pageId === 'shifts') return <ShiftsTab />;
  return <div className="p-6 text-muted-foreground">{pageId}</div>;
}
