import { Sparkles } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  monthRange,
  projectedRevenue,
  type DishFigure,
  type FinanceService,
  type SalesInsights,
} from '@/data/finance/finance-service';
import {
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
  Input,
  KeyFigure,
} from '@/ui';
import { BarChart, type ChartLoader } from './chart';
import { inr } from './finance-format';

const METHOD_LABELS: Record<string, string> = { cash: 'Cash', upi: 'UPI', card: 'Card' };

/** Sales insights of a month, computed by the server from the outlet's paid orders. */
export function InsightsTab({
  service,
  month,
  onMonth,
  today,
  chartLoader,
}: {
  service: FinanceService;
  month: string;
  onMonth: (month: string) => void;
  today: string;
  chartLoader?: ChartLoader;
}) {
  const [insights, setInsights] = useState<SalesInsights | null>(null);
  const [loaded, setLoaded] = useState(false);
  const run = useRef(0);

  const load = useCallback(async () => {
    const mine = ++run.current;
    const { from, to } = monthRange(month);
    const read = await service.getInsights(from, to);
    if (mine !== run.current) return;
    setInsights(read.value);
    setLoaded(true);
  }, [service, month]);

  useEffect(() => {
    void load();
  }, [load]);

  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-3">
        <div>
          <CardTitle className="flex items-center gap-2">
            <Sparkles className="size-5" /> Gemini AI Executive Sales Intelligence
          </CardTitle>
          <CardDescription>
            Revenue, order timing, best sellers and payment mix from this outlet&apos;s paid orders
          </CardDescription>
        </div>
        <Input
          type="month"
          aria-label="Insights month"
          className="w-40"
          value={month}
          onChange={(e) => e.target.value && onMonth(e.target.value)}
        />
      </CardHeader>
      <CardContent>
        {loaded && !insights && (
          <p className="text-sm text-muted-foreground">
            The server could not give this month&apos;s figures.
          </p>
        )}
        {insights && <InsightsView insights={insights} today={today} loader={chartLoader} />}
      </CardContent>
    </Card>
  );
}

function InsightsView({
  insights,
  today,
  loader,
}: {
  insights: SalesInsights;
  today: string;
  loader?: ChartLoader;
}) {
  const days = useMemo(
    () => ({
      labels: insights.revenue_by_day.map((d) => d.date.slice(8)),
      values: insights.revenue_by_day.map((d) => d.revenue),
    }),
    [insights],
  );
  const hours = useMemo(
    () => ({
      labels: insights.orders_by_hour.map((h) => String(h.hour).padStart(2, '0')),
      values: insights.orders_by_hour.map((h) => h.orders),
    }),
    [insights],
  );
  return (
    <div className="grid gap-4">
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        <KeyFigure
          label="Projected Monthly Revenue"
          value={inr(projectedRevenue(insights.revenue_by_day, today))}
        />
        <KeyFigure label="Revenue So Far" value={inr(insights.revenue)} />
        <KeyFigure label="Average Order Value (AOV)" value={inr(insights.average_order_value)} />
        <KeyFigure label="Food Cost Percentage" value={`${insights.pnl.food_cost_percent}%`} />
      </div>
      <p className="text-sm text-muted-foreground">
        {insights.order_count} paid orders from {insights.from} to {insights.to}.
      </p>
      <div className="grid gap-4 lg:grid-cols-2">
        <section>
          <h3 className="mb-2 font-semibold">Revenue by Day</h3>
          <BarChart
            label="Revenue by day"
            labels={days.labels}
            values={days.values}
            loader={loader}
            format={inr}
          />
        </section>
        <section>
          <h3 className="mb-2 font-semibold">Orders by Hour of Day</h3>
          <BarChart
            label="Orders by hour of day"
            labels={hours.labels}
            values={hours.values}
            loader={loader}
          />
        </section>
      </div>
      <div className="grid gap-4 lg:grid-cols-3">
        <DishTable title="Top Dishes by Revenue" dishes={insights.top_dishes_by_revenue} />
        <DishTable title="Top Dishes by Count" dishes={insights.top_dishes_by_count} />
        <section>
          <h3 className="mb-2 font-semibold">Payment Mix</h3>
          <DataList columns="1fr 1fr 4rem" header={['Tender', 'Amount', 'Count']}>
            {insights.payment_mix.map((p) => (
              <DataRow key={p.method}>
                <DataCell>{METHOD_LABELS[p.method] ?? p.method}</DataCell>
                <DataCell>{inr(p.amount)}</DataCell>
                <DataCell>{p.count}</DataCell>
              </DataRow>
            ))}
          </DataList>
        </section>
      </div>
    </div>
  );
}

function DishTable({ title, dishes }: { title: string; dishes: DishFigure[] }) {
  return (
    <section>
      <h3 className="mb-2 font-semibold">{title}</h3>
      <DataList columns="2fr 4rem 1fr" header={['Dish', 'Qty', 'Revenue']}>
        {dishes.map((d) => (
          <DataRow key={d.menu_item_id}>
            <DataCell>{d.name}</DataCell>
            <DataCell>{d.quantity}</DataCell>
            <DataCell>{inr(d.revenue)}</DataCell>
          </DataRow>
        ))}
      </DataList>
    </section>
  );
}
