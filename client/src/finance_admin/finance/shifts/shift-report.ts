import { formatRupees } from '@/core/money';
import { printHtml } from '@/core/print-html';
import { NOTE_DENOMINATIONS, type RegisterShift } from '@/data/shifts/shift-service';

const kMono = "font-family:'Courier New', Courier, monospace;";
const kDash = 'border-top:1px dashed #000;margin:4px 0;';

function escapeHtml(value: unknown): string {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const when = (iso: string | null) => (iso ? new Date(iso).toLocaleString('en-IN') : '—');

const TENDER_LABELS: Record<string, string> = { cash: 'CASH', upi: 'UPI', card: 'CARD' };

function line(label: string, value: string, strong = false): string {
  const weight = strong ? 'font-weight:900;' : '';
  return `<tr style="${weight}"><td>${escapeHtml(label)}</td><td style="text-align:right">${escapeHtml(value)}</td></tr>`;
}

function table(rows: string[]): string {
  return `<table style="width:100%;font-size:11px;border-collapse:collapse">${rows.join('')}</table>`;
}

/**
 * The X (mid-shift) or Z (close) report of a shift as an 80 mm slip: tender totals against the
 * payments, the cash drawer's reconciliation and, on a Z report, the count by denomination.
 * Every figure is the server's.
 */
export function shiftReportHtml(shift: RegisterShift): string {
  const r = shift.report;
  const z = r.kind === 'Z';
  const head = [
    line('REGISTER:', shift.register_name),
    line('SHIFT:', `#${shift.id}`),
    line('OPENED:', when(shift.opened_at)),
    line('OPENED BY:', shift.user_name),
  ];
  if (z)
    head.push(line('CLOSED:', when(shift.closed_at)), line('CLOSED BY:', shift.closed_by ?? ''));
  else head.push(line('AS OF:', when(r.as_of)));

  const tenders = r.tenders.map(
    (t) =>
      `<tr><td>${escapeHtml(TENDER_LABELS[t.method] ?? t.method.toUpperCase())}</td><td style="text-align:center">${t.payments}</td><td style="text-align:right">${formatRupees(t.sales)}</td><td style="text-align:right">${formatRupees(t.refunds)}</td><td style="text-align:right">${formatRupees(t.net)}</td></tr>`,
  );
  const totals = [
    line('TOTAL SALES:', formatRupees(r.total_sales)),
    line('TOTAL REFUNDS:', formatRupees(r.total_refunds)),
    line('NET SALES:', formatRupees(r.net_sales), true),
  ];
  const c = r.cash;
  const drawer = [
    line('OPENING FLOAT:', formatRupees(c.opening_float)),
    line('CASH TAKEN:', formatRupees(c.cash_taken)),
    line('CHANGE GIVEN:', '-' + formatRupees(c.change_given)),
    line('CASH REFUNDS:', '-' + formatRupees(c.refunds)),
    line('CASH DROPS:', '-' + formatRupees(c.drops)),
    line('PAY-OUTS:', '-' + formatRupees(c.payouts)),
    line('EXPECTED CASH:', formatRupees(c.expected), true),
  ];
  const closing: string[] = [];
  if (z && shift.count) {
    const count = shift.count;
    for (const d of NOTE_DENOMINATIONS) {
      closing.push(line(`₹${d} × ${count[d]}`, formatRupees(d * count[d])));
    }
    closing.push(line('COINS:', formatRupees(count.coins)));
    closing.push(line('COUNTED CASH:', formatRupees(shift.counted_cash ?? 0), true));
    const v = shift.variance ?? 0;
    closing.push(
      line(
        v < 0 ? 'VARIANCE (SHORT):' : v > 0 ? 'VARIANCE (OVER):' : 'VARIANCE:',
        formatRupees(v),
        true,
      ),
    );
  }
  const movements = shift.movements.map((m) =>
    line(`${m.kind === 'drop' ? 'DROP' : 'PAY-OUT'}: ${m.reason}`, formatRupees(m.amount)),
  );

  return `<div class="zelmora-shift-report" style="${kMono}width:72mm;margin:0 auto;padding:3mm;color:#000;background:#fff;font-size:12px;line-height:1.25;font-weight:bold;text-transform:uppercase">
<div style="text-align:center;font-size:16px;font-weight:900">${z ? 'Z REPORT — SHIFT CLOSE' : 'X REPORT — MID-SHIFT'}</div>
<div style="${kDash}"></div>
${table(head)}
<div style="${kDash}"></div>
<div>TENDER TOTALS</div>
<table style="width:100%;font-size:10px;border-collapse:collapse"><thead><tr style="border-bottom:1px dashed #000"><th style="text-align:left">TENDER</th><th>NO.</th><th style="text-align:right">SALES</th><th style="text-align:right">REFUNDS</th><th style="text-align:right">NET</th></tr></thead><tbody>${tenders.join('')}</tbody></table>
${table(totals)}
<div style="${kDash}"></div>
<div>CASH DRAWER</div>
${table(drawer)}
${closing.length ? `<div style="${kDash}"></div><div>DRAWER COUNT</div>${table(closing)}` : ''}
${movements.length ? `<div style="${kDash}"></div><div>DROPS &amp; PAY-OUTS</div>${table(movements)}` : ''}
<div style="${kDash}"></div>
<div style="text-align:center;font-size:9px">${z ? '*** END OF SHIFT ***' : '*** SHIFT STILL OPEN ***'}</div>
</div>`;
}

export function printShiftReport(shift: RegisterShift): Promise<void> {
  return printHtml(shiftReportHtml(shift), 'thermal_80mm');
}
