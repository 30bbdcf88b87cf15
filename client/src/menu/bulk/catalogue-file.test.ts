import { describe, expect, it } from 'vitest';
import type { CatalogueDish } from '@/data/menu/menu-import';
import {
  checkItemRows,
  checkPriceRows,
  itemsTable,
  parseCsv,
  parseVariants,
  toCsv,
  variantsCell,
  type Table,
} from './catalogue-file';
import { readWorkbook, writeWorkbook } from './catalogue-xlsx';

const arancini: CatalogueDish = {
  name: 'Truffle Mushroom Arancini',
  category: 'Starters',
  price: 349,
  hsn_sac_code: '996331',
  dietary_type: 'veg',
  sku: 'ARAN',
  slug: 'truffle-mushroom-arancini',
  tax_group_id: 1,
  is_available: true,
  preparation_time_min: 15,
  description: 'Crisp, golden "arancini", served with aioli',
  variants: [
    { id: 11, name: '4 Pieces', price: 349, sku: 'ARAN-4P', is_default: true },
    { id: 12, name: 'Half; Full', price: 489, sku: '', is_default: false },
  ],
};
const lassi: CatalogueDish = {
  ...arancini,
  name: 'Mango Lassi',
  category: 'Beverages',
  price: 120.5,
  hsn_sac_code: '00123',
  dietary_type: 'veg',
  sku: '',
  slug: 'mango-lassi',
  is_available: false,
  description: '',
  variants: [],
};

describe('catalogue file', () => {
  it('keeps the plain header line and quotes only cells that need it', () => {
    const csv = toCsv(itemsTable([arancini]));
    expect(csv.split('\n')[0]).toMatch(
      /^Dish Name,Category,Base Price \(INR\),HSN Code,Dietary Type,/,
    );
    expect(csv).toContain('"Crisp, golden ""arancini"", served with aioli"');
    expect(csv.endsWith('\n')).toBe(false);
  });

  it('reads back what it writes, CRLF and a byte-order mark included', () => {
    const table = itemsTable([arancini, lassi]);
    expect(parseCsv(toCsv(table))).toEqual(table);
    expect(parseCsv('\ufeffa,b\r\n"x\r\ny",2\r\n')).toEqual([
      ['a', 'b'],
      ['x\r\ny', '2'],
    ]);
  });

  it('writes and reads variants with their ids, SKUs, default and escaped names', () => {
    const cell = variantsCell(arancini.variants);
    expect(cell).toBe('4 Pieces = 349.00 [ARAN-4P] #11 *; Half\\; Full = 489.00 #12');
    expect(parseVariants(cell)).toEqual(arancini.variants);
    expect(parseVariants('Small = 99')).toEqual([
      { name: 'Small', price: 99, sku: '', id: 0, is_default: true },
    ]);
    expect(parseVariants('Small 99')).toBe('variant "Small 99" is not written as name = price');
  });

  it('turns an exported catalogue into the rows that rebuild it', () => {
    const { rows, errors } = checkItemRows(itemsTable([arancini, lassi]), false);
    expect(errors).toEqual([]);
    expect(rows[0]).toMatchObject({
      row: 2,
      name: arancini.name,
      category: 'Starters',
      price: 349,
      sku: 'ARAN',
      slug: arancini.slug,
      tax_group_id: 1,
      is_available: true,
      variants: arancini.variants,
    });
    expect(rows[1]).toMatchObject({ row: 3, hsn_sac_code: '00123', is_available: false, sku: '' });
    expect(rows[1].variants).toBeUndefined();
  });

  const header = ['Dish Name', 'Category', 'Base Price (INR)', 'Dietary Type', 'SKU', 'Available'];
  it.each<[string, string[], string[]]>([
    ['price not a number', ['Dosa', 'Tiffin', 'abc', '', '', ''], ['price is not a number']],
    ['negative price', ['Dosa', 'Tiffin', '-5', '', '', ''], ['price must not be negative']],
    ['zero price', ['Dosa', 'Tiffin', '0', '', '', ''], ['price must be above 0']],
    [
      'no name or category',
      ['', ' ', '60', '', '', ''],
      ['name is required', 'category is required'],
    ],
    [
      'dietary type',
      ['Dosa', 'Tiffin', '60', 'jain', '', ''],
      ['dietary type must be veg, non_veg, vegan or egg'],
    ],
    ['availability', ['Dosa', 'Tiffin', '60', '', '', 'maybe'], ['availability must be yes or no']],
  ])('refuses a row with %s and names the file row', (_, line, reasons) => {
    const table: Table = [header, ['Idli', 'Tiffin', '₹1,040.00', 'veg', 'ID-1', 'yes'], line];
    const { errors } = checkItemRows(table, false);
    expect(errors).toEqual(reasons.map((r) => `Row 3: ${r}`));
  });

  it('refuses a repeated SKU, a missing column and an empty file', () => {
    const line = ['Idli', 'Tiffin', '40', 'veg', 'ID-1', 'yes'];
    expect(checkItemRows([header, line, [], line], true).errors).toEqual([
      'Row 4: the same SKU as row 2',
    ]);
    expect(checkItemRows([['Dish Name', 'Category']], true).errors).toEqual([
      'The file has no "Base Price (INR)" column',
    ]);
    expect(checkItemRows([header, ['', '', '', '', '', '']], true).errors).toEqual([
      'The file holds no rows',
    ]);
  });

  it('checks outlet price rows; a blank price drops the outlet price', () => {
    const table: Table = [
      ['Item ID', 'Variant ID', 'Outlet ID', 'Channel', 'Price (INR)'],
      ['7', '71', '2', 'delivery', '389'],
      ['7', '71', '2', 'takeaway', ''],
      ['7', 'x', '2', 'website', 'free'],
    ];
    const { rows, errors } = checkPriceRows(table);
    expect(rows).toEqual([
      { item_id: 7, variant_id: 71, location_id: 2, channel: 'delivery', price: 389 },
      { item_id: 7, variant_id: 71, location_id: 2, channel: 'takeaway', price: null },
    ]);
    expect(errors).toEqual([
      'Row 4: variant ID is not a whole number',
      'Row 4: channel must be dine_in, takeaway or delivery',
      'Row 4: price is not a number',
    ]);
  });

  it('round-trips the catalogue through a real .xlsx workbook', async () => {
    const table = itemsTable([arancini, lassi]);
    const blob = await writeWorkbook(table, 'items');
    const bytes = await blob.arrayBuffer();
    expect(new Uint8Array(bytes).slice(0, 2)).toEqual(new Uint8Array([0x50, 0x4b])); // a zip
    expect(await readWorkbook(bytes)).toEqual(table);
  });
});
