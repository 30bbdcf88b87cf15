import { gstHalfOf } from '@/core/bill';
import { formatRupees, roundMoney } from '@/core/money';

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

export interface BusinessPrintInfo {
  businessName?: string;
  locationAddress?: string;
  gstin?: string;
  fssai?: string;
  phone?: string;
}

export interface PrintRequest extends BusinessPrintInfo {
  order: PrintOrder;
  format?: PrintFormat;
  invoiceNumber?: string;
  paymentMethod?: string;
  cashTendered?: number;
  changeAmount?: number;
  stationName?: string;
}

const kDefaultBusiness: Required<BusinessPrintInfo> = {
  businessName: 'ZELMORA BISTRO & RESTAURANT',
  locationAddress: 'Plot 42, High Street, Financial District',
  gstin: '27AABCZ1234F1Z5',
  fssai: '11521998000123',
  phone: '+91 98200 12345',
};

export function businessInfo(req: BusinessPrintInfo): Required<BusinessPrintInfo> {
  return {
    businessName: req.businessName ?? kDefaultBusiness.businessName,
    locationAddress: req.locationAddress ?? kDefaultBusiness.locationAddress,
    gstin: req.gstin ?? kDefaultBusiness.gstin,
    fssai: req.fssai ?? kDefaultBusiness.fssai,
    phone: req.phone ?? kDefaultBusiness.phone,
  };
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

function orderDigits(order: PrintOrder): string {
  return String(order.order_number ?? '').replace(/\D/g, '');
}

export function billNumber(order: PrintOrder, invoiceNumber?: string): string {
  if (invoiceNumber) return invoiceNumber;
  const digits = orderDigits(order);
  return 'INV-' + (digits || String(order.id ?? ''));
}

export function kotNumber(order: PrintOrder): string {
  const digits = orderDigits(order);
  return 'KOT-' + (digits ? digits.slice(-4) : String(order.id ?? ''));
}

function createdAt(order: PrintOrder): Date {
  const d = order.created_at ? new Date(order.created_at) : new Date();
  return Number.isNaN(d.getTime()) ? new Date() : d;
}

function printDate(order: PrintOrder): string {
  return createdAt(order).toLocaleDateString();
}

function printTime(order: PrintOrder): string {
  return createdAt(order).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
}

function orderTypeLabel(order: PrintOrder): string {
  return String(order.order_type ?? '').replace('_', ' ');
}

function lineTotal(item: PrintItem): number {
  const total = amount(item.total_price);
  return total > 0 ? total : amount(item.unit_price) * amount(item.quantity);
}

function addonNames(item: PrintItem): string[] {
  if (!Array.isArray(item.addons)) return [];
  return item.addons
    .map((a: unknown) =>
      typeof a === 'string' ? a : a && typeof a === 'object' ? (a as { name?: unknown }).name : '',
    )
    .filter((n): n is string => typeof n === 'string' && n !== '');
}

const money = (n: number) => escapeHtml(formatRupees(n));
const whole = (n: number) => escapeHtml(n.toFixed(0));
const kDash = 'border-top:1px dashed #000;margin:4px 0;';
const kMono = "font-family:'Courier New', Courier, monospace;";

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
  const biz = businessInfo(req);
  const t = orderTotals(o);
  const fs = v('9px', '11px');
  const small = v('8px', '10px');
  const sub = v('8px', '9px');
  const rows: string[] = [];
  rows.push(
    `<tr><td>BILL: ${unbroken(billNumber(o, req.invoiceNumber))}</td><td style="text-align:right">ORD: ${unbroken(`#${o.order_number}`)}</td></tr>`,
    `<tr><td>DATE: ${escapeHtml(printDate(o))}</td><td style="text-align:right">TIME: ${escapeHtml(printTime(o))}</td></tr>`,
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
      return `<tr style="vertical-align:top"><td>${escapeHtml(it.item_name)}${variant}${note}</td><td style="text-align:center">${escapeHtml(amount(it.quantity))}</td><td style="text-align:right">${whole(amount(it.unit_price))}</td><td style="text-align:right;font-weight:900">${whole(lineTotal(it))}</td></tr>`;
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
    `<tr><td>PAYMENT: ${escapeHtml(req.paymentMethod || o.payment_status || 'PAID')}</td><td style="text-align:right">STATUS: ${escapeHtml(o.status || 'COMPLETED')}</td></tr>`,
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
<div style="font-size:${v('13px', '16px')};font-weight:900;letter-spacing:0.5px">${escapeHtml(biz.businessName)}</div>
<div style="font-size:${small};font-weight:normal">${escapeHtml(biz.locationAddress)}</div>
<div style="font-size:${small};font-weight:normal">Ph: ${escapeHtml(biz.phone)}</div>
<div style="font-size:${v('8px', '9px')};font-weight:normal">GSTIN: ${escapeHtml(biz.gstin)} | FSSAI: ${escapeHtml(biz.fssai)}</div>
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
  const station = req.stationName ?? 'HOT KITCHEN & GRILL';
  const banner = o.table_number
    ? `TABLE: ${escapeHtml(o.table_number)}`
    : `TYPE: ${escapeHtml(orderTypeLabel(o))}`;
  const covers = amount(o.guest_count) || 1;
  const cust = o.customer_name
    ? `<tr><td colspan="2">CUST: ${escapeHtml(o.customer_name)}</td></tr>`
    : '';
  const items = (o.items ?? [])
    .map((it) => {
      const variant = it.variant_name
        ? `<div style="font-size:${v('9px', '11px')};font-weight:normal">* ${escapeHtml(it.variant_name)}</div>`
        : '';
      const addons = addonNames(it)
        .map(
          (n) =>
            `<div style="font-size:${v('8px', '10px')};font-weight:normal">+ ${escapeHtml(n)}</div>`,
        )
        .join('');
      const note = it.notes
        ? `<div><span style="background:#000;color:#fff;padding:1px 3px;font-size:${v('9px', '11px')}">*** ${escapeHtml(it.notes)} ***</span></div>`
        : '';
      return `<tr style="border-bottom:1px dashed #666;vertical-align:top"><td style="text-align:center;font-size:${v('14px', '18px')}">[ ${escapeHtml(amount(it.quantity))} ]</td><td><div style="font-size:${v('11px', '14px')}">${escapeHtml(it.item_name)}</div>${variant}${addons}${note}</td></tr>`;
    })
    .join('');
  const meta = v('9px', '11px');
  return `<div class="zelmora-kot" style="${kMono}width:${v('48mm', '72mm')};margin:0 auto;padding:${v('1mm', '3mm')};color:#000;background:#fff;font-size:${v('11px', '13px')};font-weight:900;text-transform:uppercase">
<div style="text-align:center;border-bottom:2px solid #000">
<div style="font-size:${v('13px', '16px')}">*** KITCHEN TICKET ***</div>
<div style="font-size:${meta};font-weight:normal">Station: ${escapeHtml(station)}</div>
</div>
<div style="font-size:${v('16px', '20px')};text-align:center;border-top:2px dashed #000;border-bottom:2px dashed #000;padding:4px 0;margin:4px 0">${banner}</div>
<table style="width:100%;font-size:${meta};border-collapse:collapse">
<tr><td>KOT #: ${escapeHtml(kotNumber(o))}</td><td style="text-align:right">ORD: #${escapeHtml(o.order_number)}</td></tr>
<tr><td>TIME: ${escapeHtml(printTime(o))}</td><td style="text-align:right">COVERS: ${escapeHtml(covers)}</td></tr>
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
  const biz = businessInfo(req);
  const t = orderTotals(o);
  const muted = 'color:#64748b';
  const mono = 'font-family:monospace';
  const covers = amount(o.guest_count) || 1;
  const party = [
    `<div style="font-size:10px;text-transform:uppercase;color:#475569">Billed To:</div>`,
    `<div style="font-size:13px;font-weight:bold">${escapeHtml(o.customer_name || 'Walk-in Customer')}</div>`,
    o.customer_phone
      ? `<div>Phone: <span style="${mono}">${escapeHtml(o.customer_phone)}</span></div>`
      : '',
    o.customer_email ? `<div>Email: ${escapeHtml(o.customer_email)}</div>` : '',
  ].join('');
  const channel = [
    `<div style="font-size:10px;text-transform:uppercase;color:#475569">Dining &amp; Channel Info:</div>`,
    `<div>Channel: <b>${escapeHtml(String(o.order_type ?? '').toUpperCase())}</b></div>`,
    o.table_number ? `<div>Table Number: <b>${escapeHtml(o.table_number)}</b></div>` : '',
    `<div>Covers: ${escapeHtml(covers)} Guest(s)</div>`,
    `<div>Payment Status: <b style="color:#059669">${escapeHtml(String(o.payment_status || 'PAID').toUpperCase())}</b></div>`,
  ].join('');
  const cell = 'padding:6px 8px;border-bottom:1px solid #e2e8f0';
  const items = (o.items ?? [])
    .map((it, i) => {
      const variant = it.variant_name
        ? `<div style="font-size:10px;color:#0284c7">Portion: ${escapeHtml(it.variant_name)}</div>`
        : '';
      const note = it.notes
        ? `<div style="font-size:10px;font-style:italic;${muted}">Note: ${escapeHtml(it.notes)}</div>`
        : '';
      return `<tr><td style="${cell};${muted}">${i + 1}</td><td style="${cell}"><b>${escapeHtml(it.item_name)}</b>${variant}${note}</td><td style="${cell};${mono}">996331</td><td style="${cell};text-align:right;${mono}">${escapeHtml(amount(it.unit_price).toFixed(2))}</td><td style="${cell};text-align:center;font-weight:bold">${escapeHtml(amount(it.quantity))}</td><td style="${cell};text-align:right;font-weight:bold;${mono}">${escapeHtml(roundMoney(lineTotal(it)).toFixed(2))}</td></tr>`;
    })
    .join('');
  const sum = (label: string, value: string, style = '') =>
    `<tr style="${style}"><td style="padding:3px 6px">${label}</td><td style="padding:3px 6px;text-align:right;${mono}">${value}</td></tr>`;
  const totals = [
    sum('Items Subtotal:', money(t.subtotal)),
    t.discount > 0 ? sum('Discount Applied:', '-' + money(t.discount), 'color:#059669') : '',
    t.charge > 0 ? sum('Service / Packaging:', '+' + money(t.charge)) : '',
    sum('CGST (2.5%):', money(t.cgst)),
    sum('SGST (2.5%):', money(t.sgst)),
    `<tr style="font-size:14px;font-weight:900;background:#f1f5f9;border-top:2px solid #222;border-bottom:2px solid #222"><td style="padding:3px 6px">GRAND TOTAL:</td><td style="padding:3px 6px;text-align:right;${mono};color:#0f766e">${money(t.total)}</td></tr>`,
  ].join('');
  const th = 'padding:6px 8px';
  return `<div class="zelmora-invoice" style="font-family:-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif;width:100%;max-width:800px;margin:0 auto;padding:20px;color:#111;background:#fff;font-size:12px;line-height:1.4;box-sizing:border-box">
<div style="border:1px solid #ddd;padding:20px;border-radius:8px">
<div style="display:flex;justify-content:space-between;border-bottom:2px solid #222;padding-bottom:12px;margin-bottom:12px">
<div>
<div style="font-size:20px;font-weight:900">${escapeHtml(biz.businessName)}</div>
<div style="color:#475569">${escapeHtml(biz.locationAddress)}</div>
<div style="color:#475569">Contact: ${escapeHtml(biz.phone)}</div>
<div style="font-weight:600">GSTIN: <span style="${mono}">${escapeHtml(biz.gstin)}</span> | FSSAI: ${escapeHtml(biz.fssai)}</div>
</div>
<div style="text-align:right">
<div style="font-size:16px;font-weight:800;color:#0f766e">TAX INVOICE</div>
<div style="${mono};font-size:13px;font-weight:bold">${escapeHtml(billNumber(o, req.invoiceNumber))}</div>
<div style="${muted}">Date: ${escapeHtml(printDate(o))} ${escapeHtml(printTime(o))}</div>
<div style="${muted}">Order Ref: #${escapeHtml(o.order_number)}</div>
</div>
</div>
<div style="display:grid;grid-template-columns:1fr 1fr;gap:15px;background:#f8fafc;border:1px solid #e2e8f0;border-radius:6px;padding:10px">
<div>${party}</div>
<div style="text-align:right">${channel}</div>
</div>
<table style="width:100%;border-collapse:collapse;margin-top:15px">
<thead><tr style="background:#f1f5f9;border-top:1px solid #cbd5e1;border-bottom:2px solid #cbd5e1;font-size:11px;text-transform:uppercase">
<th style="${th};width:5%;text-align:left">#</th><th style="${th};width:45%;text-align:left">Item Description</th><th style="${th};width:15%;text-align:left">HSN / SAC</th><th style="${th};width:10%;text-align:right">Rate (₹)</th><th style="${th};width:10%;text-align:center">Qty</th><th style="${th};width:15%;text-align:right">Total (₹)</th>
</tr></thead>
<tbody>${items}</tbody></table>
<div style="display:flex;justify-content:space-between;gap:20px;margin-top:15px">
<div style="font-size:11px;${muted};max-width:320px">
<div style="font-weight:bold">Tax Summary (SAC 996331):</div>
<div>• Restaurant service taxed at composite GST rate of 5.0%</div>
<div>• CGST @ 2.50% &amp; SGST @ 2.50%</div>
<div style="margin-top:6px">This is a computer-generated tax invoice verified under the GST framework.</div>
</div>
<table style="width:280px;border-collapse:collapse">${totals}</table>
</div>
<div style="display:flex;justify-content:space-between;margin-top:20px;padding-top:10px;border-top:1px solid #e2e8f0;font-size:10px;${muted}">
<span>Thank you for dining with us!</span><span>Authorized Signatory • Zelmora ERP System</span>
</div>
</div>
</div>`;
}
