import { Trash2 } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { formatRupees } from '@/core/money';
import {
  monthRange,
  type Expense,
  type FinanceService,
  type ProfitAndLoss,
} from '@/data/finance/finance-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
  FormDialog,
  Input,
  KeyFigure,
  LabeledInput,
  LabeledSelect,
} from '@/ui';
import { BooksView } from './books-view';
import { inr } from './finance-format';

/** The dialog's categories, filed under the server's category of the same kind. */
export const EXPENSE_CHOICES = [
  { label: 'Raw Material Ingredients', categoryId: 1 },
  { label: 'Commercial Electricity & Utilities', categoryId: 2 },
  { label: 'Staff Salaries & Payroll', categoryId: 5 },
  { label: 'Marketing & Ads', categoryId: 7 },
  { label: 'Rent & Premises', categoryId: 4 },
] as const;

/**
 * The expense log and the month's profit and loss, both from the server: expenses are stored
 * through the service, and revenue, food cost and margin are the server's figures for the month.
 */
export function ExpenseTab({
  service,
  month,
  onMonth,
  adding,
  onAdding,
  today,
}: {
  service: FinanceService;
  month: string;
  onMonth: (month: string) => void;
  adding: boolean;
  onAdding: (open: boolean) => void;
  today: string;
}) {
  const [expenses, setExpenses] = useState<Expense[]>([]);
  const [pnl, setPnl] = useState<ProfitAndLoss | null>(null);
  const [error, setError] = useState('');
  const run = useRef(0);

  const load = useCallback(
    async (force = false) => {
      const mine = ++run.current;
      const { from, to } = monthRange(month);
      const [list, insights] = await Promise.all([
        service.getExpenses(force),
        service.getInsights(from, to, force),
      ]);
      if (mine !== run.current) return;
      setExpenses([...list]);
      setPnl(insights.value?.pnl ?? null);
    },
    [service, month],
  );

  useEffect(() => {
    void load();
  }, [load]);

  async function remove(expense: Expense) {
    setError('');
    const result = await service.deleteExpense(expense.id);
    if (!result.ok) setError(result.error);
    await load(true);
  }

  return (
    <div className="grid gap-4">
      <Card>
        <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-3">
          <div>
            <CardTitle>Profit &amp; Loss</CardTitle>
            <CardDescription>
              Revenue net of GST and refunds, food cost from recipes, and logged expenses
            </CardDescription>
          </div>
          <Input
            type="month"
            aria-label="P&L month"
            className="w-40"
            value={month}
            onChange={(e) => e.target.value && onMonth(e.target.value)}
          />
        </CardHeader>
        <CardContent>
          {pnl ? (
            <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
              <KeyFigure label="Revenue" value={inr(pnl.revenue)} />
              <KeyFigure label="Food Cost" value={inr(pnl.food_cost)} />
              <KeyFigure label="Expenses" value={inr(pnl.expenses)} />
              <KeyFigure label="Margin" value={`${inr(pnl.margin)} (${pnl.margin_percent}%)`} />
            </div>
          ) : (
            <p className="text-sm text-muted-foreground">
              The server could not give this month&apos;s figures.
            </p>
          )}
          {pnl !== null && pnl.uncosted_quantity > 0 && (
            <p className="mt-2 text-xs text-muted-foreground">
              {pnl.uncosted_quantity} portions sold of dishes without a recipe carry no food cost.
            </p>
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Monthly Operational Expenses &amp; P&amp;L Ledger</CardTitle>
          <CardDescription>
            Matching schema.sql database tables expense_categories and expenses
          </CardDescription>
        </CardHeader>
        <CardContent>
          {error && (
            <p role="alert" className="mb-2 text-sm text-destructive">
              {error}
            </p>
          )}
          <DataList
            columns="2fr 3fr 1fr 1fr 1fr 3rem"
            header={['Expense Category', 'Description / Notes', 'Date', 'Amount', 'Status', '']}
          >
            {expenses.map((e) => (
              <DataRow key={e.id}>
                <DataCell>{e.category_name}</DataCell>
                <DataCell>{e.notes ?? ''}</DataCell>
                <DataCell>{e.expense_date}</DataCell>
                <DataCell>{formatRupees(e.amount)}</DataCell>
                <DataCell>
                  <Badge variant="success">Paid</Badge>
                </DataCell>
                <DataCell>
                  <Button
                    variant="ghost"
                    size="icon"
                    aria-label={`Delete expense ${e.id}`}
                    onClick={() => void remove(e)}
                  >
                    <Trash2 />
                  </Button>
                </DataCell>
              </DataRow>
            ))}
          </DataList>
          {expenses.length === 0 && (
            <p className="p-3 text-sm text-muted-foreground">No expenses logged yet.</p>
          )}
        </CardContent>
      </Card>

      <BooksView service={service} />

      <ExpenseDialog
        open={adding}
        onOpenChange={onAdding}
        service={service}
        today={today}
        onSaved={() => void load(true)}
      />
    </div>
  );
}

function ExpenseDialog({
  open,
  onOpenChange,
  service,
  today,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  service: FinanceService;
  today: string;
  onSaved: () => void;
}) {
  const [choice, setChoice] = useState<string>(EXPENSE_CHOICES[0].label);
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');
  const [date, setDate] = useState(today);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  async function save() {
    if (amount.trim() === '') return;
    setBusy(true);
    setError('');
    const parsed = Number.parseFloat(amount);
    const result = await service.createExpense({
      amount: Number.isFinite(parsed) ? parsed : 0,
      category_id: EXPENSE_CHOICES.find((c) => c.label === choice)?.categoryId ?? 1,
      expense_date: date || today,
      notes: notes.trim() || 'Operational expense',
    });
    setBusy(false);
    if (!result.ok) {
      setError(result.error);
      return;
    }
    setAmount('');
    setNotes('');
    onOpenChange(false);
    onSaved();
  }

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) setError('');
        onOpenChange(next);
      }}
      title="Log Operational Expense"
      description="Record monthly business expense entry in P&L ledger"
      submitLabel="Save Expense Entry"
      onSubmit={() => void save()}
      busy={busy}
      error={error}
    >
      <LabeledSelect
        id="expense-category"
        label="Expense Category"
        value={choice}
        onChange={(e) => setChoice(e.target.value)}
      >
        {EXPENSE_CHOICES.map((c) => (
          <option key={c.label} value={c.label}>
            {c.label}
          </option>
        ))}
      </LabeledSelect>
      <LabeledInput
        id="expense-amount"
        label="Amount (₹)"
        type="number"
        placeholder="45000"
        value={amount}
        onChange={(e) => setAmount(e.target.value)}
      />
      <LabeledInput
        id="expense-notes"
        label="Notes / Description"
        placeholder="Supplier invoice reference or note..."
        value={notes}
        onChange={(e) => setNotes(e.target.value)}
      />
      <LabeledInput
        id="expense-date"
        label="Expense Date"
        type="date"
        value={date}
        onChange={(e) => setDate(e.target.value)}
      />
    </FormDialog>
  );
}
