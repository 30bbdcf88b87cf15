import type { CatalogueDish, ImportRowBody } from '@/data/menu/menu-import';
import type { PriceChange } from '@/data/menu/menu-prices';
import type { MenuCategory, PricingMatrixRow } from '@/data/menu/menu-service';
import { DIETARY_TYPES } from '../menu-rules';

/**
 * The catalogue's file layout and the checks an import makes before anything is sent. A table
 * is a list of lines of cell texts, header first, whether it came from CSV or a workbook.
 */
export type Table = string[][];

export const ITEM_COLUMNS = [
  'Dish Name',
  'Category',
  'Base Price (INR)',
  'HSN Code',
  'Dietary Type',
  'SKU',
  'Slug',
  'Tax Group ID',
  'Available',
  'Prep Time (min)',
  'Variants',
  'Description',
] as const;

export const PRICE_COLUMNS = [
  'Dish Name',
  'Variant',
  'Item ID',
  'Variant ID',
  'Outlet',
  'Outlet ID',
  'Channel',
  'Price (INR)',
] as const;

export const CATEGORY_COLUMNS = [
  'Category',
  'Slug',
  'Description',
  'Sort Order',
  'Assigned Items',
] as const;

const money = (x: number) => x.toFixed(2);

// ---- CSV -------------------------------------------------------------------------------

/** Comma-separated text, lines joined by a line feed, a cell quoted only when it must be. */
export function toCsv(table: Table): string {
  const cell = (text: string) => (/[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
  return table.map((line) => line.map(cell).join(',')).join('\n');
}

/** Reads comma-separated text (quoted cells, CRLF or LF, a leading byte-order mark). */
export function parseCsv(text: string): Table {
  const table: Table = [];
  let line: string[] = [];
  let cell = '';
  let quoted = false;
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') {
        quoted = false;
      } else {
        cell += ch;
      }
    } else if (ch === '"' && cell === '') {
      quoted = true;
    } else if (ch === ',') {
      line.push(cell);
      cell = '';
    } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && text[i + 1] === '\n') i++;
      line.push(cell);
      table.push(line);
      line = [];
      cell = '';
    } else {
      cell += ch;
    }
  }
  if (cell !== '' || line.length > 0) {
    line.push(cell);
    table.push(line);
  }
  return table;
}

// ---- variants cell ---------------------------------------------------------------------

type Variant = CatalogueDish['variants'][number];

const escapeName = (s: string) => s.replace(/\\/g, '\\\\').replace(/;/g, '\\;');

/** "4 Pieces = 349.00 [ARAN-4P] #11 *; 6 Pieces = 489.00 #12": name, price, SKU, id, default. */
export function variantsCell(variants: readonly Variant[]): string {
  return variants
    .map(
      (v) =>
        `${escapeName(v.name)} = ${money(v.price)}` +
        (v.sku ? ` [${v.sku}]` : '') +
        (v.id ? ` #${v.id}` : '') +
        (v.is_default ? ' *' : ''),
    )
    .join('; ');
}

const VARIANT = /^(.*?\S)\s*=\s*(\S+?)(?:\s*\[([^\]]*)\])?(?:\s*#(\d+))?(\s*\*)?$/;

/** The variants of a cell, or the reason it cannot be read. */
export function parseVariants(cell: string): Variant[] | string {
  const entries: string[] = [];
  let current = '';
  for (let i = 0; i < cell.length; i++) {
    if (cell[i] === '\\' && i + 1 < cell.length) current += cell[++i];
    else if (cell[i] === ';') {
      entries.push(current);
      current = '';
    } else current += cell[i];
  }
  entries.push(current);
  const out: Variant[] = [];
  for (const entry of entries.map((e) => e.trim()).filter((e) => e !== '')) {
    const m = VARIANT.exec(entry);
    if (!m) return `variant "${entry}" is not written as name = price`;
    const price = readNumber(m[2]);
    if (price === null) return `variant "${m[1]}" price is not a number`;
    if (price < 0) return `variant "${m[1]}" price must not be negative`;
    out.push({
      name: m[1],
      price,
      sku: m[3]?.trim() ?? '',
      id: m[4] ? Number(m[4]) : 0,
      is_default: m[5] !== undefined,
    });
  }
  if (out.length > 0 && !out.some((v) => v.is_default)) out[0].is_default = true;
  return out;
}

// ---- export tables ---------------------------------------------------------------------

export function itemsTable(dishes: readonly CatalogueDish[]): Table {
  return [
    [...ITEM_COLUMNS],
    ...dishes.map((d) => [
      d.name,
      d.category,
      money(d.price),
      d.hsn_sac_code,
      d.dietary_type,
      d.sku,
      d.slug,
      d.tax_group_id ? String(d.tax_group_id) : '',
      d.is_available ? 'yes' : 'no',
      String(d.preparation_time_min),
      variantsCell(d.variants),
      d.description,
    ]),
  ];
}

export interface StoredPrice {
  item_id: number;
  variant_id: number;
  location_id: number;
  channel: string;
  price: number;
}

/** The stored outlet prices, one line each, with the dish, variant and outlet named. */
export function pricingTable(
  rows: readonly PricingMatrixRow[],
  prices: readonly StoredPrice[],
  outlets: readonly { id: number; name: string }[],
): Table {
  const row = new Map(rows.map((r) => [`${r.item_id}-${r.variant_id}`, r]));
  const outlet = new Map(outlets.map((o) => [o.id, o.name]));
  return [
    [...PRICE_COLUMNS],
    ...prices.map((p) => {
      const r = row.get(`${p.item_id}-${p.variant_id}`);
      return [
        r?.item_name ?? '',
        r?.variant_name ?? '',
        String(p.item_id),
        String(p.variant_id),
        outlet.get(p.location_id) ?? '',
        String(p.location_id),
        p.channel,
        money(p.price),
      ];
    }),
  ];
}

export function categoriesTable(categories: readonly MenuCategory[]): Table {
  return [
    [...CATEGORY_COLUMNS],
    ...categories.map((c) => [
      c.name,
      c.slug,
      c.description,
      String(c.sort_order ?? 0),
      String(c.item_count ?? 0),
    ]),
  ];
}

// ---- import checks ---------------------------------------------------------------------

/** A number as a person writes it in a sheet ("349", "349.00", "₹1,299.50"); null if not. */
export function readNumber(text: string): number | null {
  const t = text.trim().replace(/^₹\s*/, '').replace(/,/g, '');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  return Number(t);
}

function readWhole(text: string, max: number): number | null {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n <= max ? n : null;
}

const YES = ['yes', 'y', 'true', '1', 'in stock', 'available'];
const NO = ['no', 'n', 'false', '0', 'out of stock', 'unavailable'];

export interface Checked<T> {
  rows: T[];
  /** "Row 14: price is not a number", in file order; the file's header line is row 1. */
  errors: string[];
}

/** The column positions of a header line, by name in any case; absent columns are missing. */
function columnsOf(header: readonly string[]): (name: string) => number {
  const at = new Map(header.map((h, i) => [h.trim().toLowerCase(), i]));
  return (name) => at.get(name.toLowerCase()) ?? -1;
}

const blank = (line: readonly string[]) => line.every((c) => c.trim() === '');

/**
 * Checks every line of an item catalogue file and turns the good ones into import rows. The
 * rows go to the server only when `errors` is empty.
 */
export function checkItemRows(table: Table, allowZeroPrices: boolean): Checked<ImportRowBody> {
  const header = table[0] ?? [];
  const col = columnsOf(header);
  const missing = ['Dish Name', 'Category', 'Base Price (INR)'].filter((c) => col(c) < 0);
  if (missing.length > 0) {
    return { rows: [], errors: missing.map((c) => `The file has no "${c}" column`) };
  }
  const rows: ImportRowBody[] = [];
  const errors: string[] = [];
  const seen = new Map<string, number>();
  table.slice(1).forEach((line, index) => {
    if (blank(line)) return;
    const rowNo = index + 2;
    const get = (name: string) => (col(name) < 0 ? '' : (line[col(name)] ?? '').trim());
    const fault = (text: string) => errors.push(`Row ${rowNo}: ${text}`);
    const before = errors.length;
    const name = get('Dish Name');
    const category = get('Category');
    if (name === '') fault('name is required');
    else if (name.length > 200) fault('name is longer than 200 characters');
    if (category === '') fault('category is required');
    const priceText = get('Base Price (INR)');
    const price = readNumber(priceText);
    if (priceText === '') fault('price is required');
    else if (price === null) fault('price is not a number');
    else if (price < 0) fault('price must not be negative');
    else if (price === 0 && !allowZeroPrices) fault('price must be above 0');
    const row: ImportRowBody = { row: rowNo, name, category, price: price ?? 0 };
    const dietary = get('Dietary Type').toLowerCase();
    if (dietary !== '') {
      if (!DIETARY_TYPES.some((d) => d.value === dietary)) {
        fault('dietary type must be veg, non_veg, vegan or egg');
      }
      row.dietary_type = dietary;
    }
    const hsn = get('HSN Code');
    if (hsn.length > 16) fault('HSN code is longer than 16 characters');
    if (hsn !== '') row.hsn_sac_code = hsn;
    const sku = get('SKU');
    if (sku.length > 64) fault('SKU is longer than 64 characters');
    row.sku = sku;
    const slug = get('Slug');
    if (slug !== '') row.slug = slug;
    const key = sku !== '' ? `sku:${sku.toLowerCase()}` : slug !== '' ? `slug:${slug}` : '';
    if (key !== '' && seen.has(key)) {
      fault(`the same ${sku !== '' ? 'SKU' : 'slug'} as row ${seen.get(key)}`);
    } else if (key !== '') seen.set(key, rowNo);
    const tax = get('Tax Group ID');
    if (tax !== '') {
      const id = readWhole(tax, 1_000_000);
      if (!id) fault('tax group ID is not a whole number');
      else row.tax_group_id = id;
    }
    const available = get('Available').toLowerCase();
    if (available !== '') {
      if (YES.includes(available)) row.is_available = true;
      else if (NO.includes(available)) row.is_available = false;
      else fault('availability must be yes or no');
    }
    const prep = get('Prep Time (min)');
    if (prep !== '') {
      const minutes = readWhole(prep, 1440);
      if (minutes === null) fault('preparation time is not a whole number of minutes up to 1440');
      else row.preparation_time_min = minutes;
    }
    const variants = parseVariants(get('Variants'));
    if (typeof variants === 'string') fault(variants);
    else if (variants.length > 0) row.variants = variants;
    const description = get('Description');
    if (description !== '') row.description = description;
    if (errors.length === before) rows.push(row);
  });
  if (rows.length === 0 && errors.length === 0) errors.push('The file holds no rows');
  return { rows, errors };
}

const CHANNELS = ['dine_in', 'takeaway', 'delivery'];

/** Checks an outlet price file; a blank price drops the outlet price (the base price applies). */
export function checkPriceRows(table: Table): Checked<PriceChange> {
  const col = columnsOf(table[0] ?? []);
  const missing = ['Item ID', 'Variant ID', 'Outlet ID', 'Channel', 'Price (INR)'].filter(
    (c) => col(c) < 0,
  );
  if (missing.length > 0) {
    return { rows: [], errors: missing.map((c) => `The file has no "${c}" column`) };
  }
  const rows: PriceChange[] = [];
  const errors: string[] = [];
  table.slice(1).forEach((line, index) => {
    if (blank(line)) return;
    const rowNo = index + 2;
    const get = (name: string) => (line[col(name)] ?? '').trim();
    const fault = (text: string) => errors.push(`Row ${rowNo}: ${text}`);
    const before = errors.length;
    const item = readWhole(get('Item ID'), Number.MAX_SAFE_INTEGER);
    if (!item) fault('item ID is not a whole number');
    const variant = readWhole(get('Variant ID'), Number.MAX_SAFE_INTEGER);
    if (variant === null) fault('variant ID is not a whole number');
    const outlet = readWhole(get('Outlet ID'), Number.MAX_SAFE_INTEGER);
    if (!outlet) fault('outlet ID is not a whole number');
    const channel = get('Channel').toLowerCase();
    if (!CHANNELS.includes(channel)) fault('channel must be dine_in, takeaway or delivery');
    const priceText = get('Price (INR)');
    const price = priceText === '' ? null : readNumber(priceText);
    if (priceText !== '' && price === null) fault('price is not a number');
    else if (price !== null && price < 0) fault('price must not be negative');
    if (errors.length === before) {
      rows.push({
        item_id: item ?? 0,
        variant_id: variant ?? 0,
        location_id: outlet ?? 0,
        channel,
        price,
      });
    }
  });
  if (rows.length === 0 && errors.length === 0) errors.push('The file holds no rows');
  return { rows, errors };
}
