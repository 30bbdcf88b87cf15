import { apiClient } from '@/core/api-client';
import { isDemoMode, ScopedValue } from '@/core/data-scope';
import { anyList, nonEmptyList, readThrough, type ReadSource } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import { isRecord, listAnswer, type Raw } from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '../outbox/outbox';
import {
  generatedInvoice,
  gstr1FromAnswer,
  normalizeBankAccount,
  normalizeCreditNote,
  normalizeExpense,
  normalizeInsights,
  normalizeInvoice,
  normalizeLedger,
  taxTables,
  utcToday,
} from './finance-mapping';
import {
  builtInTaxGroups,
  builtInTaxRates,
  sampleExpenses,
  sampleGstr1Report,
  sampleInsights,
} from './finance-samples';
import type {
  BankAccount,
  CreditNote,
  Expense,
  ExpenseCategory,
  ExpenseFields,
  FinanceInvoice,
  Gstr1Report,
  Ledger,
  RefundRequest,
  SalesInsights,
  TaxGroup,
  TaxRate,
  WriteResult,
} from './finance-types';
import { FinanceWrites } from './finance-writes';
import { terminalShiftId } from '../shifts/terminal-shift';

export type * from './finance-types';
export * from './finance-mapping';

/** The categories an expense is filed under, as the server numbers them. */
export const EXPENSE_CATEGORIES: ExpenseCategory[] = [
  { id: 1, name: 'Raw Material & Ingredients' },
  { id: 2, name: 'Utilities (Electricity & Gas)' },
  { id: 3, name: 'Packaging & Disposables' },
  { id: 4, name: 'Rent' },
  { id: 5, name: 'Salaries & Wages' },
  { id: 6, name: 'Repairs & Maintenance' },
  { id: 7, name: 'Marketing' },
  { id: 8, name: 'Other' },
];

const LEDGERS_KEY = 'finance_ledgers_list';
const BANKS_KEY = 'finance_banks_list';
const NO_BOOKS = { ok: false, error: 'The demo keeps no books; sign in to an outlet.' } as const;

const INVALIDATED = [
  'invoices_*',
  'expenses_*',
  'tax_*',
  'invoices_list',
  'expenses_list',
  'tax_rates_data',
  'finance_insights_*',
];

interface Held {
  invoices: FinanceInvoice[];
  expenses: Expense[];
}

/** A read's value and whether it is the server's, offline data, or the demo's own. */
export interface Read<T> {
  value: T;
  source: ReadSource;
}

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

/**
 * Tax invoices, payments, expenses, tax rates, the monthly GSTR-1 summary and return file,
 * ledgers, bank accounts and sales insights.
 *
 * Every figure of a live outlet is the server's: the samples belong to the demo alone. Expense,
 * ledger and bank-account writes go through the outbox: the local list changes first, and a
 * write answers the stored record, the local one while the server cannot take it (it is sent
 * when the server is back), or the server's refusal text, which screens show as given. A demo
 * session sends nothing; its writes change the samples in memory.
 */
export class FinanceService {
  private readonly held = new ScopedValue<Held>((demo) => ({
    invoices: [],
    expenses: demo ? sampleExpenses() : [],
  }));

  private readonly expenseWrites: FinanceWrites<Expense>;
  private readonly ledgerWrites: FinanceWrites<Ledger>;
  private readonly bankWrites: FinanceWrites<BankAccount>;
  private readonly refundWrites: FinanceWrites<CreditNote>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    private readonly outbox: Outbox = memoryOutbox(api),
  ) {
    this.expenseWrites = new FinanceWrites<Expense>(
      outbox,
      'expense',
      () => void this.invalidate(),
    );
    this.ledgerWrites = new FinanceWrites<Ledger>(
      outbox,
      'ledger',
      () => void this.cache.invalidate(LEDGERS_KEY),
    );
    this.bankWrites = new FinanceWrites<BankAccount>(
      outbox,
      'bank_account',
      () => void this.cache.invalidate(BANKS_KEY),
    );
    this.refundWrites = new FinanceWrites<CreditNote>(
      outbox,
      'credit_note',
      () => void this.invalidate(),
    );
  }

  private get state(): Held {
    return this.held.get();
  }

  private async invalidate(): Promise<void> {
    for (const pattern of INVALIDATED) await this.cache.invalidate(pattern);
  }

  // ---- invoices and payments -------------------------------------------------------------

  async getInvoices(force = false): Promise<FinanceInvoice[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: 'invoices_list',
      ttlSeconds: 120,
      force,
      path: '/v2/invoices',
      fromCache: (cached) => nonEmptyList<FinanceInvoice>(cached),
      map: (data) => listAnswer(data, 'invoices')?.map((r) => normalizeInvoice(r)),
      fallback: () => this.state.invoices,
      failure: 'Failed to fetch invoices, using what is held:',
    });
    this.state.invoices = outcome.value;
    return outcome.value;
  }

  /**
   * The credit notes of an order, read fresh from the server, with the refunds of it still
   * waiting in the outbox (their notes have no number yet) in front; none in the demo. While
   * the server cannot be reached only the waiting ones are listed.
   */
  async getCreditNotes(orderId: number): Promise<CreditNote[]> {
    if (isDemoMode()) return [];
    const result = await this.api.get('/v2/credit-notes');
    const served = result.success
      ? (listAnswer(result.data, 'credit_notes') ?? []).map(normalizeCreditNote)
      : [];
    return (await this.refundWrites.withQueued(served)).filter((n) => n.order_id === orderId);
  }

  /**
   * Refunds a paid order through the outbox, counted in the register shift this terminal
   * opened. The note the server issued; the expected note (with no number) while the refund
   * waits in the outbox; or the server's refusal text (more than was paid, a closed shift, an
   * order not paid), which the screen shows as given.
   */
  async refundOrder(request: RefundRequest): Promise<WriteResult<CreditNote>> {
    if (isDemoMode()) return NO_BOOKS;
    const body: Raw = { reason: request.reason };
    if (request.lines?.length) body.lines = request.lines;
    const shift = terminalShiftId();
    if (shift !== undefined) body.shift_id = shift;
    const local: CreditNote = { ...request.expected, id: this.refundWrites.localId() };
    const path = `/v2/orders/${request.orderId}/refund`;
    const result = await this.refundWrites.create(
      path,
      body,
      local,
      `Refund ₹${local.total_amount.toFixed(2)} for ${local.order_number}`,
      (data) => normalizeCreditNote(isRecord(data) ? data.credit_note : data),
    );
    // The refund the server took is the fix of its refused attempts: retrying one of them from
    // the outbox later could refund the order a second time.
    if (result.ok && result.value !== local) {
      for (const e of this.outbox.refused) {
        if (e.kind === 'create_credit_note' && e.path === path) await this.outbox.dismiss(e.key);
      }
    }
    await this.invalidate();
    return result;
  }

  async generateInvoice(
    orderId: number,
    method = 'upi',
    customerGstin?: string,
  ): Promise<FinanceInvoice> {
    if (!orderId || orderId <= 0) {
      throw new Error('Valid order_id is required to generate GST tax invoice.');
    }
    let data: unknown = {};
    if (!isDemoMode()) {
      const result = await this.api.post('/v2/invoices', {
        order_id: orderId,
        payment_method: method,
        customer_gstin: customerGstin,
      });
      if (result.success) data = result.data;
    }
    const invoice = generatedInvoice(orderId, method, data);
    this.state.invoices = [invoice, ...this.state.invoices];
    await this.invalidate();
    return invoice;
  }

  async processPayment(
    orderId: number,
    amount: number,
    methodId = 1,
    reference?: string,
  ): Promise<boolean> {
    let success = false;
    if (!isDemoMode()) {
      const result = await this.api.post(
        '/v2/payments',
        {
          order_id: orderId,
          payment_method_id: methodId,
          amount,
          transaction_reference: reference ?? `TXN-${Date.now()}`,
        },
        { headers: { 'Idempotency-Key': newKey() } },
      );
      success = result.success;
    }
    await this.invalidate();
    return success;
  }

  // ---- expenses ---------------------------------------------------------------------------

  async getExpenses(force = false): Promise<Expense[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: 'expenses_list',
      ttlSeconds: 300,
      force,
      path: '/v2/finance/expenses',
      fromCache: (cached) => anyList<Expense>(cached),
      map: (data) => listAnswer(data, 'expenses')?.map((r) => normalizeExpense(r)),
      fallback: () => this.state.expenses,
      failure: 'Failed to fetch expenses, using what is held:',
    });
    this.state.expenses = await this.expenseWrites.withQueued(outcome.value);
    return this.state.expenses;
  }

  getExpenseCategories(): ExpenseCategory[] {
    return EXPENSE_CATEGORIES.map((c) => ({ ...c }));
  }

  /** Stores an expense; the server's refusal (a negative amount, a future date) as its text. */
  async createExpense(fields: ExpenseFields): Promise<WriteResult<Expense>> {
    const body: Raw = {
      amount: fields.amount,
      category_id: fields.category_id ?? 1,
      expense_date: fields.expense_date ?? utcToday(),
      notes: fields.notes ?? '',
    };
    const category = EXPENSE_CATEGORIES.find((c) => c.id === body.category_id);
    const local = normalizeExpense({
      ...body,
      id: isDemoMode() ? Date.now() : this.expenseWrites.localId(),
      category_name: category?.name,
    });
    this.state.expenses = [local, ...this.state.expenses];
    if (isDemoMode()) return { ok: true, value: local };
    const result = await this.expenseWrites.create(
      '/v2/finance/expenses',
      body,
      local,
      `Expense ₹${local.amount} (${local.category_name}, ${local.expense_date})`,
      (data) => normalizeExpense(data),
    );
    // The local record, or the server's in its place; nothing when the server refused it.
    const rest = this.state.expenses.filter((e) => e !== local);
    this.state.expenses = result.ok ? [result.value, ...rest] : rest;
    await this.invalidate();
    return result;
  }

  async deleteExpense(id: number): Promise<WriteResult<boolean>> {
    if (!isDemoMode()) {
      const result = await this.expenseWrites.remove(
        this.state.expenses,
        id,
        '/v2/finance/expenses/{id}',
        `Delete expense ${id}`,
      );
      if (!result.ok) return result;
      await this.invalidate();
    }
    this.state.expenses = this.state.expenses.filter((e) => e.id !== id);
    return { ok: true, value: true };
  }

  // ---- tax -------------------------------------------------------------------------------

  async getTaxRates(force = false): Promise<{ rates: TaxRate[]; groups: TaxGroup[] }> {
    const builtIn = { rates: builtInTaxRates(), groups: builtInTaxGroups() };
    const outcome = await readThrough(this.api, this.cache, {
      key: 'tax_rates_data',
      ttlSeconds: 1800,
      force,
      path: '/v2/tax/rates',
      fromCache: (cached) =>
        isRecord(cached) && Array.isArray(cached.rates) && Array.isArray(cached.groups)
          ? (cached as { rates: TaxRate[]; groups: TaxGroup[] })
          : undefined,
      map: (data) => taxTables(data, builtIn),
      fallback: () => builtIn,
      failure: 'Failed to fetch tax rates, using the built-in ones:',
    });
    return outcome.value;
  }

  /**
   * The GSTR-1 summary of `period`, kept for 600 s. Live, every figure is the server's (a 0
   * stays 0) and a period the server cannot answer is null: no invented figure is shown. The
   * sample report is the demo's.
   */
  async getGstr1Report(period = '2026-08'): Promise<Read<Gstr1Report | null>> {
    const outcome = await readThrough<Gstr1Report | null>(this.api, this.cache, {
      key: `gstr1_report_${period}`,
      ttlSeconds: 600,
      path: `/v2/tax/gstr1-report?period_month=${encodeURIComponent(period)}`,
      fromCache: (cached) =>
        isRecord(cached) && typeof cached.month === 'string'
          ? (cached as unknown as Gstr1Report)
          : undefined,
      map: (data) => gstr1FromAnswer(data, period),
      fallback: () => (isDemoMode() ? sampleGstr1Report(period) : null),
      failure: 'Failed to fetch the GSTR-1 report:',
    });
    return { value: outcome.value, source: outcome.source };
  }

  /**
   * The return file of `period` that the GST portal's offline tool imports, as the server
   * writes it (JSON text); the server's refusal otherwise. The demo has none.
   */
  async getGstr1ReturnFile(period: string): Promise<WriteResult<string>> {
    if (isDemoMode()) return { ok: false, error: 'The demo has no return file to file.' };
    const result = await this.api.get(
      `/v2/tax/gstr1-return?period_month=${encodeURIComponent(period)}`,
    );
    if (!result.success) return { ok: false, error: result.message || `HTTP ${result.status}` };
    return { ok: true, value: JSON.stringify(result.data, null, 2) };
  }

  // ---- ledgers and bank accounts ---------------------------------------------------------

  async getLedgers(force = false): Promise<Ledger[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: LEDGERS_KEY,
      ttlSeconds: 300,
      force,
      path: '/v2/finance/ledgers',
      fromCache: (cached) => nonEmptyList<Ledger>(cached),
      map: (data) => listAnswer(data, 'ledgers')?.map(normalizeLedger),
      fallback: () => [],
      failure: 'Failed to fetch ledgers:',
    });
    return this.ledgerWrites.withQueued(outcome.value);
  }

  async createLedger(record: Partial<Ledger>): Promise<WriteResult<Ledger>> {
    if (isDemoMode()) return NO_BOOKS;
    const local = normalizeLedger({ ...record, id: this.ledgerWrites.localId() });
    const result = await this.ledgerWrites.create(
      '/v2/finance/ledgers',
      { ...record },
      local,
      `Ledger ${local.name}`,
      normalizeLedger,
    );
    await this.cache.invalidate(LEDGERS_KEY);
    return result;
  }

  async getBankAccounts(force = false): Promise<BankAccount[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: BANKS_KEY,
      ttlSeconds: 300,
      force,
      path: '/v2/finance/bank-accounts',
      fromCache: (cached) => nonEmptyList<BankAccount>(cached),
      map: (data) => listAnswer(data, 'bank_accounts')?.map(normalizeBankAccount),
      fallback: () => [],
      failure: 'Failed to fetch bank accounts:',
    });
    return this.bankWrites.withQueued(outcome.value);
  }

  async createBankAccount(record: Partial<BankAccount>): Promise<WriteResult<BankAccount>> {
    if (isDemoMode()) return NO_BOOKS;
    // Listed like the server lists accounts: only the last four digits of the number.
    const local = normalizeBankAccount({
      ...record,
      id: this.bankWrites.localId(),
      account_number: `XXXX${String(record.account_number ?? '')
        .replace(/\s/g, '')
        .slice(-4)}`,
    });
    const result = await this.bankWrites.create(
      '/v2/finance/bank-accounts',
      { ...record },
      local,
      `Bank account ${local.bank_name} ${local.account_number}`,
      normalizeBankAccount,
    );
    await this.cache.invalidate(BANKS_KEY);
    return result;
  }

  // ---- insights --------------------------------------------------------------------------

  /**
   * Sales figures and the profit and loss of business days `from` through `to` ("YYYY-MM-DD"),
   * computed by the server; null when it cannot answer. The demo shows made-up figures.
   */
  async getInsights(from: string, to: string, force = false): Promise<Read<SalesInsights | null>> {
    const outcome = await readThrough<SalesInsights | null>(this.api, this.cache, {
      key: `finance_insights_${from}_${to}`,
      ttlSeconds: 120,
      force,
      path: `/v2/finance/insights?from=${from}&to=${to}`,
      fromCache: (cached) => (isRecord(cached) ? normalizeInsights(cached) : undefined),
      map: normalizeInsights,
      fallback: () =>
        isDemoMode()
          ? sampleInsights(
              from,
              to,
              this.state.expenses.reduce((s, e) => s + e.amount, 0),
            )
          : null,
      failure: 'Failed to fetch sales insights:',
    });
    return { value: outcome.value, source: outcome.source };
  }
}

export const financeService = new FinanceService(
  withOutboxNudge(apiClient, sharedOutbox),
  tenantCache,
  sharedOutbox,
);
