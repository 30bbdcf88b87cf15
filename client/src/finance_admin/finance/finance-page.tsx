import { Plus } from 'lucide-react';
import { useState } from 'react';
import { todayBusinessDate } from '@/core/outlet-clock';
import type { PageProps } from '@/core/page-registry';
import { financeService, type FinanceService } from '@/data/finance/finance-service';
import { Button } from '@/ui';
import type { ChartLoader } from './chart';
import { ExpenseTab } from './expense-tab';
import { GstTab } from './gst-tab';
import { InsightsTab } from './insights-tab';
import { ShiftsTab } from './shifts/shifts-tab';

export type FinanceTabId = 'gst' | 'shifts' | 'insights' | 'expenses';

const TAB_OF_PAGE: Record<string, FinanceTabId> = {
  gstr1_report: 'gst',
  gst: 'gst',
  shifts: 'shifts',
  ai_insights: 'insights',
  ai: 'insights',
  expense_logs: 'expenses',
  pnl: 'expenses',
};

/** The tab a page id selects; undefined for an id that selects none (the tab stays). */
export function financeTabOf(pageId: string): FinanceTabId | undefined {
  return TAB_OF_PAGE[pageId];
}

/** "Finance, Analytics & AI": one tab per page of the module. */
export function FinancePage({
  pageId,
  service = financeService,
  chartLoader,
  today = todayBusinessDate(),
}: Pick<PageProps, 'pageId'> & {
  service?: FinanceService;
  chartLoader?: ChartLoader;
  /** The outlet's business date, "YYYY-MM-DD". */
  today?: string;
}) {
  const [tab, setTab] = useState<FinanceTabId>(financeTabOf(pageId) ?? 'gst');
  const [shownPage, setShownPage] = useState(pageId);
  const [month, setMonth] = useState(today.slice(0, 7));
  const [adding, setAdding] = useState(false);
  if (shownPage !== pageId) {
    setShownPage(pageId);
    const next = financeTabOf(pageId);
    if (next) setTab(next);
  }

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Finance, GST &amp; Cash Register Center</h1>
          <p className="text-sm text-muted-foreground">
            GST/GSTR-1 filing, Cash Register shifts, P&amp;L expenses, and Gemini AI sales
            intelligence
          </p>
        </div>
        {tab === 'expenses' && (
          <Button variant="module" onClick={() => setAdding(true)}>
            <Plus /> Add Expense Entry
          </Button>
        )}
      </div>
      {tab === 'gst' && <GstTab service={service} />}
      {tab === 'shifts' && <ShiftsTab />}
      {tab === 'insights' && (
        <InsightsTab
          service={service}
          month={month}
          onMonth={setMonth}
          today={today}
          chartLoader={chartLoader}
        />
      )}
      {tab === 'expenses' && (
        <ExpenseTab
          service={service}
          month={month}
          onMonth={setMonth}
          adding={adding}
          onAdding={setAdding}
          today={today}
        />
      )}
    </div>
  );
}

export default function FinanceModulePage(props: PageProps) {
  return <FinancePage pageId={props.pageId} />;
}
