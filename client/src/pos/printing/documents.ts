import { gstHalfOf } from '@/core/bill';
import { formatRupees, roundMoney } from '@/core/money';
import { outletDate, outletTime } from '@/core/outlet-clock';
import { stateWithCode } from '@/core/gst-states';
import { kSampleOutlet, type OutletProfile } from '@/core/outlet-profile';

export type PrintFormat = 'thermal_58mm' | 'thermal_80mm' | 'a4' | 'kot';

export interface PrintItem {
  item_name?: string;
  variant_name?: string | null;
  notes?: string | null;
  addons?: unknown;
  quantity?: unknown;
  unit_price?: unknown;
  total_price?: unknown;
}

/** An `Order` or an order built from an `OrderDetail`; every field may be missing. */
export interface PrintOrder {
  id?: number | string;
  order_number?: string;
  order_type?: string;
  table_number?: string | null;
  customer_name?: string | null;
  customer_phone?: string | null;
  customer_email?: string | null;
  guest_count?: unknown;
  /** The kitchen ticket number the back end issued, printed as given. */
  kot_number?: string | null;
  status?: string | null;
  payment_status?: string | null;
  created_at?: string | null;
  subtotal?: unknown;
  tax_amount?: unknown;
  tax_total?: unknown;
  discount_amount?: unknown;
  discount_total?: unknown;
  charge_total?: unknown;
  total_amount?: unknown;
  grand_total?: unknown;
  items?: PrintItem[] | null;
}

/** The registered buyer a B2B tax invoice is made out to. */
export interface InvoiceBuyer {
  name: string;
  gstin: string;
  /** The two-digit state code of the place of supply, e.g. "27". */
  placeOfSupply: string;
}

/** The taxes of an issued document in rupees: IGST across states, else CGST and SGST. */
export interface DocumentTaxes {
  cgst: number;
  sgst: number;
  igst: number;
}

export interface PrintRequest {
  order: PrintOrder;
  /** A registered buyer's invoice names them, their GSTIN and the place of supply. */
  buyer?: InvoiceBuyer | null;
  /** The issued invoice's taxes; without them the order's GST prints as CGST and SGST halves. */
  taxes?: DocumentTaxes | null;
  format?: PrintFormat;
  /**
   * The number the back end issued at settlement. Only a document with one is a tax invoice;
   * without it the order prints as a bill (proforma on A4).
   */
  invoiceNumber?: string | null;
  paymentMethod?: string;
  cashTendered?: number;
  changeAmount?: number;
  stationName?: string;
  /** Whose document it is and whose clock dates it; the sample outlet when absent. */
  outlet?: OutletProfile;
}

/** Escapes text for element content and quoted attribute values. */
export function escapeHtml(value: unknown): string {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** An amount from an order; missing or non-numeric values count as 0. */
export function amount(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

export function orderTotals(order: PrintOrder) {
  const tax = amount(order.tax_amount ?? order.tax_total);
  const half = gstHalfOf(tax);
  return {
    subtotal: amount(order.subtotal),
    discount: amount(order.discount_amount ?? order.discount_total),
    charge: amount(order.charge_total),
    total: amount(order.total_amount ?? order.grand_total),
    cgst: half,
    sgst: half,
  };
}

function createdAt(order: PrintOrder): Date {
  const d = order.created_at ? new Date(order.created_at) : new Date();
  return Number.isNaN(d.getTime()) ? new Date() : d;
}

function printDate(order: PrintOrder, outlet: OutletProfile): string {
  return outletDate(createdAt(order), outlet);
}

function printTime(order: PrintOrder, outlet: OutletProfile): string {
  return outletTime(createdAt(order), outlet);
}

/** The issued invoice number of a request, or null when the order prints as a bill. */
export function issuedInvoice(req: Pick<PrintRequest, 'invoiceNumber'>): string | null {
  const n = String(req.invoiceNumber ?? '').trim();
  return n === '' ? null : n;
}

function orderTypeLabel(order: PrintOrder): string {
  return String(order.order_type ?? '').replace('_', ' ');
}

export interface PrintedAddon {
  name: string;
  price: number;
}

/** The add-ons of a line with their prices per unit; names given as plain text cost nothing. */
export function addonsOf(item: PrintItem): PrintedAddon[] {
  if (!Array.isArray(item.addons)) return [];
  return item.addons.flatMap((a: unknown) => {
    if (typeof a === 'string') return a ? [{ name: a, price: 0 }] : [];
    if (!a || typeof a !== 'object') return [];
    const { name, price } = a as { name?: unknown; price?: unknown };
    return typeof name === 'string' && name !== '' ? [{ name, price: amount(price) }] : [];
  });
}

/** One printed row of a bill: the dish itself or one of its add-ons. */
export interface PrintedLine {
  name: string;
  addon: boolean;
  quantity: number;
  rate: number;
  amount: number;
}

/**
 * The rows an item prints as: the dish at its own rate, then each add-on at its price for as
 * many units, so that the rows of every item add up to the order's subtotal.
 */
export function printedLines(item: PrintItem): PrintedLine[] {
  const quantity = amount(item.quantity);
  const rate = amount(item.unit_price);
  const addons = addonsOf(item);
  const dish: PrintedLine = {
    name: String(item.item_name ?? ''),
    addon: false,
    quantity,
    rate,
    amount: roundMoney(rate * quantity),
  };
  if (addons.length === 0 && rate === 0) dish.amount = amount(item.total_price);
  return [
    dish,
    ...addons.map((a) => ({
      name: a.name,
      addon: true,
      quantity,
      rate: a.price,
      amount: roundMoney(a.price * quantity),
    })),
  ];
}

const money = (n: number) => escapeHtml(formatRupees(n));
// Whole rupees where the amount has no paise, so that narrow slips stay narrow.
const rupees = (n: number) => escapeHtml(Number.isInteger(n) ? n.toFixed(0) : n.toFixed(2));
const kDash = 'border-top:1px dashed #000;margin:4px 0;';
const kMono = "font-family:'Courier New', Courier, monospace;";

/** The payment status as printed: the order's own, else unpaid unless an invoice was issued. */
function paymentStatusText(o: PrintOrder, invoice: string | null): string {
  const status = o.payment_status || (invoice ? 'paid' : 'unpaid');
  return String(status).replace('_', ' ').toUpperCase();
}

/** "Karnataka (29)": the state where the outlet supplies its service. */
function placeOfSupply(outlet: OutletProfile): string {
  if (!outlet.state) return outlet.stateCode;
  return outlet.stateCode ? `${outlet.state} (${outlet.stateCode})` : outlet.state;
}

/** The outlet's identity lines: legal name, outlet, address with state, contact and licences. */
function identity(outlet: OutletProfile) {
  const state = outlet.state
    ? `State: ${outlet.state}${outlet.stateCode ? ` (${outlet.stateCode})` : ''}`
    : '';
  return {
    name: escapeHtml(outlet.legalName),
    outlet: escapeHtml(outlet.outletName),
    address: escapeHtml(outlet.address),
    state: escapeHtml(state),
    phone: outlet.phone ? `Ph: ${escapeHtml(outlet.phone)}` : '',
    licences: [
      outlet.gstin ? `GSTIN: ${escapeHtml(outlet.gstin)}` : '',
      outlet.fssai ? `FSSAI: ${escapeHtml(outlet.fssai)}` : '',
    ]
      .filter(Boolean)
      .join(' | '),
  };
}

/** Thermal customer bill; the narrow layout for "thermal_58mm", else the 80 mm layout. */
// A number that must read as one piece on a narrow slip: the line may wrap before it, never inside
// it (long invoice numbers such as "INV-2627-000001" otherwise break at a hyphen).
function unbroken(text: string): string {
  return `<span style="white-space:nowrap">${escapeHtml(text)}</span>`;
}

export function billHtml(req: PrintRequest, format: PrintFormat): string {
  const narrow = format === 'thermal_58mm';
  const v = <T>(n: T, w: T) => (narrow ? n : w);
  const o = req.order;
  const outlet = req.outlet ?? kSampleOutlet;
  const id = identity(outlet);
  const invoice = issuedInvoice(req);
  const t = orderTotals(o);
  const fs = v('9px', '11px');
  const small = v('8px', '10px');
  const sub = v('8px', '9px');
  const rows: string[] = [];
  rows.push(
    `<tr><td>${invoice ? `INVOICE: ${unbroken(invoice)}` : 'BILL'}</td><td style="text-align:right">ORD: ${unbroken(`#${o.order_number}`)}</td></tr>`,
    `<tr><td>DATE: ${escapeHtml(printDate(o, outlet))}</td><td style="text-align:right">TIME: ${escapeHtml(printTime(o, outlet))}</td></tr>`,
    `<tr><td>TYPE: ${escapeHtml(orderTypeLabel(o))}</td><td style="text-align:right">${o.table_number ? `TBL: ${escapeHtml(o.table_number)}` : ''}</td></tr>`,
  );
  if (o.customer_name) {
    const phone = o.customer_phone ? ` (${escapeHtml(o.customer_phone)})` : '';
    rows.push(
      `<tr><td colspan="2" style="font-size:${small}">CUST: ${escapeHtml(o.customer_name)}${phone}</td></tr>`,
    );
  }
  const items = (o.items ?? [])
    .map((it) => {
      const variant = it.variant_name
        ? `<div style="font-size:${sub};font-weight:normal">* ${escapeHtml(it.variant_name)}</div>`
        : '';
      const note = it.notes
        ? `<div style="font-size:${sub};font-style:italic;font-weight:normal">Note: ${escapeHtml(it.notes)}</div>`
        : '';
      return printedLines(it)
        .map((l) =>
          l.addon
            ? `<tr style="vertical-align:top;font-weight:normal"><td style="padding-left:6px">+ ${escapeHtml(l.name)}</td><td style="text-align:center">${escapeHtml(l.quantity)}</td><td style="text-align:right">${rupees(l.rate)}</td><td style="text-align:right">${rupees(l.amount)}</td></tr>`
            : `<tr style="vertical-align:top"><td>${escapeHtml(l.name)}${variant}${note}</td><td style="text-align:center">${escapeHtml(l.quantity)}</td><td style="text-align:right">${rupees(l.rate)}</td><td style="text-align:right;font-weight:900">${rupees(l.amount)}</td></tr>`,
        )
        .join('');
    })
    .join('');
  const totals = [
    ['SUBTOTAL:', money(t.subtotal)],
    ...(t.discount > 0 ? [['DISCOUNT:', '-' + money(t.discount)]] : []),
    ['CGST (2.5%):', money(t.cgst)],
    ['SGST (2.5%):', money(t.sgst)],
  ]
    .map(([l, a]) => `<tr><td>${l}</td><td style="text-align:right">${a}</td></tr>`)
    .join('');
  const tender = [
    `<tr><td>PAYMENT: ${escapeHtml(req.paymentMethod || paymentStatusText(o, invoice))}</td><td style="text-align:right">${o.status ? `STATUS: ${escapeHtml(o.status)}` : ''}</td></tr>`,
  ];
  if ((req.cashTendered ?? 0) > 0) {
    tender.push(
      `<tr><td>CASH TENDERED:</td><td style="text-align:right">${money(req.cashTendered ?? 0)}</td></tr>`,
    );
  }
  if ((req.changeAmount ?? 0) > 0) {
    tender.push(
      `<tr><td>CHANGE DUE:</td><td style="text-align:right">${money(req.changeAmount ?? 0)}</td></tr>`,
    );
  }
  return `<div class="zelmora-bill" style="${kMono}width:${v('48mm', '72mm')};margin:0 auto;padding:${v('1mm', '3mm')};color:#000;background:#fff;font-size:${v('10px', '12px')};line-height:1.25;font-weight:bold;text-transform:uppercase">
<div style="text-align:center">
<div style="font-size:${v('13px', '16px')};font-weight:900;letter-spacing:0.5px">${id.name}</div>
<div style="font-size:${small}">${id.outlet}</div>
<div style="font-size:${small};font-weight:normal">${id.address}</div>
<div style="font-size:${small};font-weight:normal">${id.state}</div>
<div style="font-size:${small};font-weight:normal">${id.phone}</div>
<div style="font-size:${v('8px', '9px')};font-weight:normal">${id.licences}</div>
<div style="font-size:${small};margin-top:2px">${invoice ? 'TAX INVOICE' : 'BILL — NOT A TAX INVOICE'}</div>
</div>
<div style="${kDash}"></div>
<table style="width:100%;font-size:${fs};border-collapse:collapse">${rows.join('')}</table>
<div style="${kDash}"></div>
<table style="width:100%;font-size:${fs};border-collapse:collapse">
<thead><tr style="border-bottom:1px dashed #000"><th style="text-align:left;width:${v('50%', '55%')}">ITEM</th><th style="text-align:center;width:15%">QTY</th><th style="text-align:right;width:15%">RATE</th><th style="text-align:right;width:${v('20%', '15%')}">AMT</th></tr></thead>
<tbody>${items}</tbody></table>
<div style="${kDash}"></div>
<table style="width:100%;font-size:${fs};border-collapse:collapse">${totals}</table>
<div style="border-top:2px dashed #000;border-bottom:2px dashed #000;padding:4px 0;display:flex;justify-content:space-between;font-size:${v('12px', '15px')};font-weight:900"><span>NET PAYABLE:</span><span>${money(t.total)}</span></div>
<table style="width:100%;font-size:${small};border-collapse:collapse">${tender.join('')}</table>
<div style="border-top:1px dashed #000;margin:5px 0"></div>
<div style="text-align:center;font-size:${sub}">*** THANK YOU! VISIT AGAIN ***<div style="font-size:7px;font-weight:normal">Powered by Zelmora POS</div></div>
</div>`;
}

/** Kitchen order ticket; carries no prices. */
export function kitchenTicketHtml(req: PrintRequest, format: PrintFormat): string {
  const narrow = format === 'thermal_58mm';
  const v = <T>(n: T, w: T) => (narrow ? n : w);
  const o = req.order;
  const outlet = req.outlet ?? kSampleOutlet;
  const id = identity(outlet);
  const station = req.stationName ?? 'HOT KITCHEN & GRILL';
  const banner = o.table_number
    ? `TABLE: ${escapeHtml(o.table_number)}`
    : `TYPE: ${escapeHtml(orderTypeLabel(o))}`;
  const covers = amount(o.guest_count) || 1;
  const meta = v('9px', '11px');
  const cust = o.customer_name
    ? `<tr><td colspan="2">CUST: ${escapeHtml(o.customer_name)}</td></tr>`
    : '';
  const items = (o.items ?? [])
    .map((it) => {
      const variant = it.variant_name
        ? `<div style="font-size:${v('9px', '11px')};font-weight:normal">* ${escapeHtml(it.variant_name)}</div>`
        : '';
      const addons = addonsOf(it)
        .map(
          (a) =>
            `<div style="font-size:${v('8px', '10px')};font-weight:normal">+ ${escapeHtml(a.name)}</div>`,
        )
        .join('');
      const note = it.notes
        ? `<div><span style="background:#000;color:#fff;padding:1px 3px;font-size:${v('9px', '11px')}">*** ${escapeHtml(it.notes)} ***</span></div>`
        : '';
      return `<tr style="border-bottom:1px dashed #666;vertical-align:top"><td style="text-align:center;font-size:${v('14px', '18px')}">[ ${escapeHtml(amount(it.quantity))} ]</td><td><div style="font-size:${v('11px', '14px')}">${escapeHtml(it.item_name)}</div>${variant}${addons}${note}</td></tr>`;
    })
    .join('');
  return `<div class="zelmora-kot" style="${kMono}width:${v('48mm', '72mm')};margin:0 auto;padding:${v('1mm', '3mm')};color:#000;background:#fff;font-size:${v('11px', '13px')};font-weight:900;text-transform:uppercase">
<div style="text-align:center;border-bottom:2px solid #000">
<div style="font-size:${meta};font-weight:normal">${id.name} — ${id.outlet}</div>
<div style="font-size:${meta};font-weight:normal">${id.address}</div>
<div style="font-size:${meta};font-weight:normal">${[id.phone, id.licences].filter(Boolean).join(' | ')}</div>
<div style="font-size:${v('13px', '16px')}">*** KITCHEN TICKET ***</div>
<div style="font-size:${meta};font-weight:normal">Station: ${escapeHtml(station)}</div>
</div>
<div style="font-size:${v('16px', '20px')};text-align:center;border-top:2px dashed #000;border-bottom:2px dashed #000;padding:4px 0;margin:4px 0">${banner}</div>
<table style="width:100%;font-size:${meta};border-collapse:collapse">
<tr><td>${o.kot_number ? `KOT #: ${escapeHtml(o.kot_number)}` : ''}</td><td style="text-align:right">ORD: #${escapeHtml(o.order_number)}</td></tr>
<tr><td>${escapeHtml(printDate(o, outlet))} ${escapeHtml(printTime(o, outlet))}</td><td style="text-align:right">COVERS: ${escapeHtml(covers)}</td></tr>
${cust}</table>
<table style="width:100%;border-collapse:collapse">
<thead><tr style="border-bottom:1px solid #000;font-size:${v('9px', '10px')}"><th style="width:25%;text-align:center">QTY</th><th style="width:75%;text-align:left">ITEM</th></tr></thead>
<tbody>${items}</tbody></table>
<div style="border-top:1px solid #000;font-size:8px;text-align:center;margin-top:4px">Please prepare and mark ready on KDS station</div>
</div>`;
}

/** A4 GST tax invoice; the charge is the order's `charge_total`. */
export function taxInvoiceHtml(req: PrintRequest): string {
  const o = req.order;
  const outlet = req.outlet ?? kSampleOutlet;
  const id = identity(outlet);
  const invoice = issuedInvoice(req);
  const t = orderTotals(o);
  const muted = 'color:#64748b';
  const mono = 'font-family:monospace';
  const covers = amount(o.guest_count) || 1;
  const buyer = req.buyer?.gstin ? req.buyer : null;
  const taxes = req.taxes ?? { cgst: t.cgst, sgst: t.sgst, igst: 0 };
  const party = buyer
    ? buyerLines(buyer, 'Billed To (Registered Buyer):')
    : [
        `<div style="font-size:10px;text-transform:uppercase;color:#475569">Billed To:</div>`,
        `<div style="font-size:13px;font-weight:bold">${escapeHtml(o.customer_name || 'Walk-in Customer')}</div>`,
        o.customer_phone
          ? `<div>Phone: <span style="${mono}">${escapeHtml(o.customer_phone)}</span></div>`
          : '',
        o.customer_email ? `<div>Email: ${escapeHtml(o.customer_email)}</div>` : '',
      ].join('');
  const supplyState = buyer ? stateWithCode(buyer.placeOfSupply) : placeOfSupply(outlet);
  const channel = [
    `<div style="font-size:10px;text-transform:uppercase;color:#475569">Dining &amp; Channel Info:</div>`,
    `<div>Channel: <b>${escapeHtml(String(o.order_type ?? '').toUpperCase())}</b></div>`,
    o.table_number ? `<div>Table Number: <b>${escapeHtml(o.table_number)}</b></div>` : '',
    `<div>Covers: ${escapeHtml(covers)} Guest(s)</div>`,
    `<div>Payment Status: <b>${escapeHtml(paymentStatusText(o, invoice))}</b></div>`,
  ].join('');
  const items = (o.items ?? []).flatMap((it, i) => {
    const variant = it.variant_name
      ? `<div style="font-size:10px;color:#0284c7">Portion: ${escapeHtml(it.variant_name)}</div>`
      : '';
    const note = it.notes
      ? `<div style="font-size:10px;font-style:italic;${muted}">Note: ${escapeHtml(it.notes)}</div>`
      : '';
    return printedLines(it).map((l): A4Line => ({
      index: l.addon ? '' : String(i + 1),
      name: l.addon
        ? `<span style="padding-left:10px">+ ${escapeHtml(l.name)}</span>`
        : `<b>${escapeHtml(l.name)}</b>${variant}${note}`,
      rate: l.rate,
      quantity: l.quantity,
      amount: l.amount,
    }));
  });
  const totals = a4Totals(
    [
      sumRow('Items Subtotal:', money(t.subtotal)),
      t.discount > 0 ? sumRow('Discount Applied:', '-' + money(t.discount), 'color:#059669') : '',
      t.charge > 0 ? sumRow('Service / Packaging:', '+' + money(t.charge)) : '',
    ],
    taxes,
    { label: 'GRAND TOTAL:', value: money(t.total), colour: '#0f766e' },
  );
  return `<div class="zelmora-invoice" style="font-family:-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif;width:100%;max-width:800px;margin:0 auto;padding:20px;color:#111;background:#fff;font-size:12px;line-height:1.4;box-sizing:border-box">
<div style="border:1px solid #ddd;padding:20px;border-radius:8px">
<div style="display:flex;justify-content:space-between;border-bottom:2px solid #222;padding-bottom:12px;margin-bottom:12px">
<div>
<div style="font-size:20px;font-weight:900">${id.name}</div>
<div style="font-weight:600">${id.outlet}</div>
<div style="color:#475569">${id.address}</div>
<div style="color:#475569">${id.state}</div>
<div style="color:#475569">${id.phone}</div>
<div style="font-weight:600">${id.licences}</div>
</div>
<div style="text-align:right">
<div style="font-size:16px;font-weight:800;color:#0f766e">${invoice ? 'TAX INVOICE' : 'PROFORMA — NOT A TAX INVOICE'}</div>
${invoice ? `<div style="${mono};font-size:13px;font-weight:bold">Invoice No: ${escapeHtml(invoice)}</div>` : ''}
<div style="${muted}">Date: ${escapeHtml(printDate(o, outlet))} ${escapeHtml(printTime(o, outlet))}</div>
<div style="${muted}">Place of Supply: ${escapeHtml(supplyState)}</div>
<div style="${muted}">Tax payable on reverse charge: No</div>
<div style="${muted}">Order Ref: #${escapeHtml(o.order_number)}</div>
</div>
</div>
<div style="display:grid;grid-template-columns:1fr 1fr;gap:15px;background:#f8fafc;border:1px solid #e2e8f0;border-radius:6px;padding:10px">
<div>${party}</div>
<div style="text-align:right">${channel}</div>
</div>
${a4LinesTable({ item: 'Item Description', itemWidth: '45%', amount: 'Total (₹)' }, items, true)}
<div style="display:flex;justify-content:space-between;gap:20px;margin-top:15px">
<div style="font-size:11px;${muted};max-width:320px">
<div style="font-weight:bold">Tax Summary (SAC 996331):</div>
<div>• Restaurant service taxed at composite GST rate of 5.0%</div>
<div>${taxes.igst > 0 ? '• IGST @ 5.00% (inter-state supply)' : '• CGST @ 2.50% &amp; SGST @ 2.50%'}</div>
<div style="margin-top:6px">${invoice ? 'This is a computer-generated tax invoice.' : 'This bill is not a tax invoice; the tax invoice is issued on payment.'}</div>
</div>
${totals}
</div>
<div style="display:flex;justify-content:space-between;margin-top:20px;padding-top:10px;border-top:1px solid #e2e8f0;font-size:10px;${muted}">
<span>Thank you for dining with us!</span><span>Authorized Signatory • Zelmora ERP System</span>
</div>
</div>
</div>`;
}

const kA4Mono = 'font-family:monospace';

/** A row of an A4 document's line table; `name` is HTML. */
interface A4Line {
  index: string;
  name: string;
  /** Printed in a rate column when the table has one. */
  rate?: number;
  quantity: unknown;
  amount: number;
}

/**
 * The line table of an A4 document (tax invoice or credit note): number, item, SAC, the rate
 * when `withRate`, quantity and amount.
 */
function a4LinesTable(
  titles: { item: string; itemWidth: string; amount: string },
  lines: readonly A4Line[],
  withRate: boolean,
): string {
  const th = 'padding:6px 8px';
  const cell = 'padding:6px 8px;border-bottom:1px solid #e2e8f0';
  const rate = (l: A4Line) =>
    withRate
      ? `<td style="${cell};text-align:right;${kA4Mono}">${escapeHtml((l.rate ?? 0).toFixed(2))}</td>`
      : '';
  const rows = lines
    .map(
      (l) =>
        `<tr><td style="${cell};color:#64748b">${l.index}</td><td style="${cell}">${l.name}</td><td style="${cell};${kA4Mono}">996331</td>${rate(l)}<td style="${cell};text-align:center;font-weight:bold">${escapeHtml(l.quantity)}</td><td style="${cell};text-align:right;font-weight:bold;${kA4Mono}">${escapeHtml(l.amount.toFixed(2))}</td></tr>`,
    )
    .join('');
  const rateHead = withRate ? `<th style="${th};width:10%;text-align:right">Rate (₹)</th>` : '';
  return `<table style="width:100%;border-collapse:collapse;margin-top:15px">
<thead><tr style="background:#f1f5f9;border-top:1px solid #cbd5e1;border-bottom:2px solid #cbd5e1;font-size:11px;text-transform:uppercase">
<th style="${th};width:5%;text-align:left">#</th><th style="${th};width:${titles.itemWidth};text-align:left">${escapeHtml(titles.item)}</th><th style="${th};width:15%;text-align:left">HSN / SAC</th>${rateHead}<th style="${th};width:10%;text-align:center">Qty</th><th style="${th};width:15%;text-align:right">${escapeHtml(titles.amount)}</th>
</tr></thead>
<tbody>${rows}</tbody></table>`;
}

/** A row of an A4 document's totals. */
function sumRow(label: string, value: string, style = ''): string {
  const styled = style ? ` style="${style}"` : '';
  return `<tr${styled}><td style="padding:3px 6px">${label}</td><td style="padding:3px 6px;text-align:right;${kA4Mono}">${value}</td></tr>`;
}

/**
 * The totals table of an A4 document: the rows before tax, the tax rows (IGST alone across
 * states, else CGST and SGST) and the highlighted grand row.
 */
function a4Totals(
  before: readonly string[],
  taxes: DocumentTaxes,
  grand: { label: string; value: string; colour: string },
): string {
  const tax =
    taxes.igst > 0
      ? [sumRow('IGST (5%):', money(taxes.igst))]
      : [sumRow('CGST (2.5%):', money(taxes.cgst)), sumRow('SGST (2.5%):', money(taxes.sgst))];
  const rows = [
    ...before,
    ...tax,
    `<tr style="font-size:14px;font-weight:900;background:#f1f5f9;border-top:2px solid #222;border-bottom:2px solid #222"><td style="padding:3px 6px">${grand.label}</td><td style="padding:3px 6px;text-align:right;${kA4Mono};color:${grand.colour}">${grand.value}</td></tr>`,
  ].join('');
  return `<table style="width:280px;border-collapse:collapse">${rows}</table>`;
}

/** The registered buyer's block: name, GSTIN and the place of supply. */
function buyerLines(buyer: InvoiceBuyer, title: string): string {
  return [
    `<div style="font-size:10px;text-transform:uppercase;color:#475569">${escapeHtml(title)}</div>`,
    `<div style="font-size:13px;font-weight:bold">${escapeHtml(buyer.name || 'Registered Buyer')}</div>`,
    `<div>GSTIN: <span style="font-family:monospace;font-weight:bold">${escapeHtml(buyer.gstin)}</span></div>`,
    `<div>Place of Supply: ${escapeHtml(stateWithCode(buyer.placeOfSupply))}</div>`,
  ].join('');
}

/** A credit note as it prints: amounts in rupees, times as ISO texts. */
export interface CreditNotePrint {
  number: string;
  date: string;
  invoiceNumber: string;
  invoiceDate: string;
  orderNumber: string;
  reason: string;
  issuedBy: string;
  /** The registered buyer of the original invoice; null for a consumer's. */
  buyer: InvoiceBuyer | null;
  /** The two-digit state code of the place of supply of the original invoice. */
  placeOfSupply: string;
  lines: { name: string; quantity: number; amount: number }[];
  taxable: number;
  taxes: DocumentTaxes;
  total: number;
  /** The money given back, by tender. */
  refunds: { method: string; amount: number }[];
}

/**
 * A4 GST credit note: it names the tax invoice it reduces (number and date), the lines taken
 * back, the taxable value and taxes it reverses, the total credited, the reason and who issued it.
 */
export function creditNoteHtml(
  note: CreditNotePrint,
  outlet: OutletProfile = kSampleOutlet,
): string {
  const id = identity(outlet);
  const muted = 'color:#64748b';
  const mono = 'font-family:monospace';
  const when = (iso: string) => {
    const d = new Date(iso);
    return Number.isNaN(d.getTime()) ? iso : outletDate(d, outlet);
  };
  const supply = note.placeOfSupply ? stateWithCode(note.placeOfSupply) : placeOfSupply(outlet);
  const lines = note.lines.map((l, i): A4Line => ({
    index: String(i + 1),
    name: `<b>${escapeHtml(l.name)}</b>`,
    quantity: l.quantity,
    amount: l.amount,
  }));
  const totals = a4Totals([sumRow('Taxable Value:', money(note.taxable))], note.taxes, {
    label: 'TOTAL CREDIT:',
    value: money(note.total),
    colour: '#b91c1c',
  });
  const refunds = note.refunds
    .filter((r) => r.amount > 0)
    .map((r) => `${escapeHtml(r.method.toUpperCase())} ${money(r.amount)}`)
    .join(', ');
  const party = note.buyer?.gstin
    ? buyerLines(note.buyer, 'Issued To (Registered Buyer):')
    : `<div style="font-size:10px;text-transform:uppercase;color:#475569">Issued To:</div><div style="font-weight:bold">Unregistered Consumer</div><div>Place of Supply: ${escapeHtml(supply)}</div>`;
  return `<div class="zelmora-credit-note" style="font-family:-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif;width:100%;max-width:800px;margin:0 auto;padding:20px;color:#111;background:#fff;font-size:12px;line-height:1.4;box-sizing:border-box">
<div style="border:1px solid #ddd;padding:20px;border-radius:8px">
<div style="display:flex;justify-content:space-between;border-bottom:2px solid #222;padding-bottom:12px;margin-bottom:12px">
<div>
<div style="font-size:20px;font-weight:900">${id.name}</div>
<div style="font-weight:600">${id.outlet}</div>
<div style="color:#475569">${id.address}</div>
<div style="color:#475569">${id.state}</div>
<div style="color:#475569">${id.phone}</div>
<div style="font-weight:600">${id.licences}</div>
</div>
<div style="text-align:right">
<div style="font-size:16px;font-weight:800;color:#b91c1c">CREDIT NOTE</div>
<div style="${mono};font-size:13px;font-weight:bold">Credit Note No: ${escapeHtml(note.number)}</div>
<div style="${muted}">Date: ${escapeHtml(when(note.date))}</div>
<div style="${muted}">Place of Supply: ${escapeHtml(supply)}</div>
<div style="${muted}">Tax payable on reverse charge: No</div>
</div>
</div>
<div style="display:grid;grid-template-columns:1fr 1fr;gap:15px;background:#f8fafc;border:1px solid #e2e8f0;border-radius:6px;padding:10px">
<div>${party}</div>
<div style="text-align:right">
<div style="font-size:10px;text-transform:uppercase;color:#475569">Against Tax Invoice:</div>
<div>Invoice No: <b style="${mono}">${escapeHtml(note.invoiceNumber)}</b></div>
<div>Invoice Date: ${escapeHtml(when(note.invoiceDate))}</div>
<div>Order Ref: #${escapeHtml(note.orderNumber)}</div>
</div>
</div>
${a4LinesTable({ item: 'Item Taken Back', itemWidth: '55%', amount: 'Amount (₹)' }, lines, false)}
<div style="display:flex;justify-content:space-between;gap:20px;margin-top:15px">
<div style="font-size:11px;${muted};max-width:320px">
<div style="font-weight:bold">Reason: ${escapeHtml(note.reason || '—')}</div>
<div>Issued By: ${escapeHtml(note.issuedBy)}</div>
${refunds ? `<div>Refunded: ${refunds}</div>` : ''}
<div style="margin-top:6px">This credit note reduces the tax invoice named above.</div>
</div>
${totals}
</div>
<div style="display:flex;justify-content:space-between;margin-top:20px;padding-top:10px;border-top:1px solid #e2e8f0;font-size:10px;${muted}">
<span>GST credit note (SAC 996331)</span><span>Authorized Signatory • Zelmora ERP System</span>
</div>
</div>
</div>`;
}
