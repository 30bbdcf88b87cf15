import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { Outbox } from '../outbox/outbox';
import { MemoryOutboxStore } from '../outbox/outbox-store';
import { FakeApi, FakeBackEnd, fail, memoryCache, ok } from '../test-fakes';
import {
  FinanceService,
  generatedInvoice,
  gstr1File,
  monthRange,
  normalizeInsights,
  normalizeInvoice,
  profitAndLoss,
  projectedRevenue,
} from './finance-service';

const service = (api: FakeApi) => new FinanceService(api, memoryCache());

// The server's summary (server/src/api/gst.cc), a month with consumer sales only.
const serverReport = {
  gstr1_report: {
    month: '2026-12',
    total_b2b_sales: 0,
    total_b2c_sales: 2500,
    total_taxable_value: 2500,
    total_cgst: 62.5,
    total_sgst: 62.5,
    total_igst: 0,
    total_cess: 0,
    hsn_summary: [
      {
        hsn_sac_code: '996331',
        description: 'Restaurant & Catering Services',
        uqc: 'OTH',
        total_quantity: 3,
        total_value: 2625,
        taxable_value: 2500,
        integrated_tax: 0,
        central_tax: 62.5,
        state_tax: 62.5,
      },
    ],
  },
  documents_issued: [],
};

describe('finance mapping', () => {
  it('splits an invoice tax in two halves and fills what is absent', () => {
    expect(normalizeInvoice({ id: 4, tax_amount: 25, grand_total: 525 }, 0)).toMatchObject({
      cgst_amount: 12.5,
      sgst_amount: 12.5,
      igst_amount: 0,
      total_tax: 25,
      customer_name: 'Guest Customer',
      payment_status: 'paid',
      payment_method: 'upi',
      created_at: '1970-01-01T00:00:00.000Z',
    });
    expect(normalizeInvoice({ invoice_date: '2026-12-01', created_at: 'x' }).created_at).toBe(
      '2026-12-01',
    );
  });

  it.each([
    [
      { grand_total: 1050, invoice_id: 9 },
      { id: 9, subtotal: 1000, cgst_amount: 26.25, total_tax: 52.5 },
    ],
    [{}, { id: 77, subtotal: 500, cgst_amount: 12.5, total_tax: 25, grand_total: 525 }],
  ])('builds a generated invoice from %j', (data, expected) => {
    const invoice = generatedInvoice(12, 'card', data, 77);
    expect(invoice).toMatchObject({ ...expected, payment_method: 'card' });
    expect(invoice.invoice_number).toBe('INV/2026/12');
  });

  it('exports the summary with month first and hsn_summary last, indented by two', () => {
    // Members given out of order come back in the file's order.
    const { hsn_summary, month, ...figures } = serverReport.gstr1_report;
    const text = gstr1File({ hsn_summary, ...figures, month });
    const keys = Object.keys(JSON.parse(text) as object);
    expect(keys[0]).toBe('month');
    expect(keys.at(-1)).toBe('hsn_summary');
    expect(text.split('\n')[1]).toBe('  "month": "2026-12",');
  });

  it.each([
    // revenue, food cost, expenses → margin, margin %, food cost %
    [1200, 300, 200, 700, 58.33, 25],
    [0, 0, 100, -100, 0, 0],
    [1000, 333.33, 0, 666.67, 66.67, 33.33],
    [500, 100, 600, -200, -40, 20],
  ])('P&L of %d − %d − %d', (revenue, food, expenses, margin, marginPct, foodPct) => {
    expect(profitAndLoss(revenue, food, expenses)).toEqual({
      margin,
      margin_percent: marginPct,
      food_cost_percent: foodPct,
    });
  });

  it.each([
    ['2026-02', '2026-02-28'],
    ['2024-02', '2024-02-29'],
    ['2026-12', '2026-12-31'],
  ])('month %s ends on %s', (month, last) => {
    expect(monthRange(month)).toEqual({ from: `${month}-01`, to: last });
  });

  it.each([
    ['2026-12-02', 3000], // ₹300 over 2 days → ₹150 a day × 20 days
    ['2026-11-30', 0], // not started
    ['2027-01-05', 600], // over: the period's revenue
  ])('projects the month on %s', (today, expected) => {
    const days = Array.from({ length: 20 }, (_, i) => ({
      date: `2026-12-${String(i + 1).padStart(2, '0')}`,
      revenue: i === 0 ? 100 : i === 1 ? 200 : i === 19 ? 300 : 0,
      orders: 1,
    }));
    expect(projectedRevenue(days, today)).toBe(expected);
  });

  it('reads every hour of the day, zero where the server sent none', () => {
    const insights = normalizeInsights({ orders_by_hour: [{ hour: 13, orders: 2, revenue: 700 }] });
    expect(insights?.orders_by_hour).toHaveLength(24);
    expect(insights?.orders_by_hour[13]).toEqual({ hour: 13, orders: 2, revenue: 700 });
    expect(insights?.orders_by_hour[0]).toEqual({ hour: 0, orders: 0, revenue: 0 });
    expect(normalizeInsights([])).toBeUndefined();
  });
});

describe('FinanceService', () => {
  afterEach(() => setDemoMode(false));

  it('shows the server GSTR-1 figures live: a reported 0 stands, nothing is sampled', async () => {
    const api = new FakeApi().on(
      'GET',
      '/v2/tax/gstr1-report?period_month=2026-12',
      ok(serverReport),
    );
    const s = service(api);
    const read = await s.getGstr1Report('2026-12');
    expect(read.value).toEqual(serverReport.gstr1_report);
    // A missing figure is 0 too, and no HSN row is invented.
    api.on('GET', '/v2/tax/gstr1-report?period_month=2026-11', ok({ month: '2026-11' }));
    const sparse = (await s.getGstr1Report('2026-11')).value;
    expect(sparse?.total_b2c_sales).toBe(0);
    expect(sparse?.hsn_summary).toEqual([]);
    // The same period again within 600 s: served from the cache.
    await s.getGstr1Report('2026-12');
    expect(api.callsTo('GET', '/v2/tax/gstr1-report?period_month=2026-12')).toHaveLength(1);
  });

  it('gives no report live when the server fails, and asks again next time', async () => {
    const api = new FakeApi().on('GET', '/v2/tax/gstr1-report?period_month=2025-12', fail(500));
    const s = service(api);
    expect((await s.getGstr1Report('2025-12')).value).toBeNull();
    expect((await s.getGstr1Report('2025-12')).value).toBeNull();
    expect(api.callsTo('GET')).toHaveLength(2);
  });

  it('gives the sample report in the demo, for the requested month, without asking', async () => {
    setDemoMode(true);
    const api = new FakeApi();
    const report = (await service(api).getGstr1Report('2025-12')).value;
    expect(report?.month).toBe('2025-12');
    expect(report?.total_b2b_sales).toBe(125000);
    expect(report?.hsn_summary[0].hsn_sac_code).toBe('996331');
    expect(api.calls).toHaveLength(0);
    expect((await service(api).getGstr1ReturnFile('2025-12')).ok).toBe(false);
  });

  it('fetches the return file from the server as it wrote it', async () => {
    const file = { gstin: '27AAPFB1234C1Z9', fp: '122026', version: 'GST3.2.1' };
    const api = new FakeApi().on('GET', '/v2/tax/gstr1-return?period_month=2026-12', ok(file));
    const got = await service(api).getGstr1ReturnFile('2026-12');
    expect(got).toEqual({ ok: true, value: JSON.stringify(file, null, 2) });
  });

  it('stores expenses through the server and shows its refusals as given', async () => {
    const refusal = 'expense_date: is in the future';
    const api = new FakeApi()
      .on('GET', '/v2/finance/expenses', ok([]))
      .on('POST', '/v2/finance/expenses', (call) =>
        (call.body as { expense_date: string }).expense_date > '2026-12-17'
          ? fail(400, refusal)
          : ok(
              {
                id: 41,
                category_id: 2,
                category_name: 'Utilities (Electricity & Gas)',
                amount: 150,
                expense_date: '2026-12-10',
                notes: 'Gas',
              },
              201,
            ),
      )
      .on('DELETE', '/v2/finance/expenses/41', ok({ id: 41, deleted: true }));
    const s = service(api);
    await s.getExpenses();
    const refused = await s.createExpense({ amount: 150, expense_date: '2027-01-01' });
    expect(refused).toEqual({ ok: false, error: refusal });
    expect(await s.getExpenses()).toEqual([]);
    const made = await s.createExpense({ amount: 150, category_id: 2, expense_date: '2026-12-10' });
    expect(made.ok && made.value.id).toBe(41);
    expect(api.callsTo('POST')[1].headers?.['Idempotency-Key']).toBeTruthy();
    expect(api.callsTo('POST')[1].body).toMatchObject({ amount: 150, category_id: 2, notes: '' });
    expect((await s.deleteExpense(41)).ok).toBe(true);
  });

  it('keeps an expense and a ledger logged offline across a restart and sends each once', async () => {
    const server = new FakeBackEnd(501);
    const store = new MemoryOutboxStore();
    const start = () => {
      const outbox = new Outbox(server.api, store);
      return { outbox, finance: new FinanceService(server.api, memoryCache(), outbox) };
    };
    const first = start();
    const logged = await first.finance.createExpense({
      amount: 150,
      category_id: 2,
      expense_date: '2026-12-10',
      notes: 'Gas',
    });
    expect(logged).toMatchObject({ ok: true, value: { amount: 150, notes: 'Gas' } });
    await first.finance.createLedger({ code: 'EXP-01', name: 'Rent', type: 'expense' });

    const second = start();
    const expenses = async () =>
      (await second.finance.getExpenses(true)).map((e) => [e.id, e.notes]);
    const [[localId]] = await expenses();
    expect(await expenses()).toEqual([[localId, 'Gas']]);
    expect((await second.finance.getLedgers(true)).map((l) => l.name)).toEqual(['Rent']);

    // The first answer is lost on the way back: the resend with the same key is not done again.
    server.up = true;
    server.loseAnswers = 1;
    await second.outbox.flush();
    await second.outbox.flush();
    expect(server.writes()).toEqual(['POST /v2/finance/expenses', 'POST /v2/finance/ledgers']);
    const keys = server.api.callsTo('POST').map((c) => c.headers?.['Idempotency-Key']);
    expect(keys[0]).toBe(keys[1]);
    expect(second.outbox.pending).toHaveLength(0);
    expect(await expenses()).toEqual([[501, 'Gas']]);
  });

  it('asks the server for insights again after an expense changes them', async () => {
    const path = '/v2/finance/insights?from=2026-12-01&to=2026-12-31';
    const api = new FakeApi()
      .on('GET', path, ok({ revenue: 1200, pnl: { revenue: 1200, expenses: 0 } }))
      .on('POST', '/v2/finance/expenses', ok({ id: 1, amount: 50 }, 201));
    const s = service(api);
    expect((await s.getInsights('2026-12-01', '2026-12-31')).value?.revenue).toBe(1200);
    await s.getInsights('2026-12-01', '2026-12-31');
    expect(api.callsTo('GET', path)).toHaveLength(1);
    await s.createExpense({ amount: 50 });
    await s.getInsights('2026-12-01', '2026-12-31');
    expect(api.callsTo('GET', path)).toHaveLength(2);
  });

  it('lists and creates ledgers and bank accounts, refusals as the server words them', async () => {
    const api = new FakeApi()
      .on(
        'GET',
        '/v2/finance/ledgers',
        ok({ ledgers: [{ id: 1, business_id: 3, code: '5100', name: 'Gas', type: 'expense' }] }),
      )
      .on(
        'GET',
        '/v2/finance/bank-accounts',
        ok([{ id: 2, bank_name: 'HDFC', account_number: 'XXXX6789', ifsc: 'HDFC0001234' }]),
      )
      .on(
        'POST',
        '/v2/finance/bank-accounts',
        fail(400, 'ifsc: must be 4 letters, 0 and 6 letters or digits'),
      );
    const s = service(api);
    expect((await s.getLedgers())[0]).toEqual({
      id: 1,
      business_id: 3,
      code: '5100',
      name: 'Gas',
      type: 'expense',
    });
    expect((await s.getBankAccounts())[0].ifsc_code).toBe('HDFC0001234');
    expect(
      await s.createBankAccount({ bank_name: 'X', account_number: '1', ifsc_code: 'bad' }),
    ).toEqual({
      ok: false,
      error: 'ifsc: must be 4 letters, 0 and 6 letters or digits',
    });
  });

  it('refuses to invoice an order without a valid id', async () => {
    await expect(service(new FakeApi()).generateInvoice(0)).rejects.toThrow(
      'Valid order_id is required to generate GST tax invoice.',
    );
  });
});
