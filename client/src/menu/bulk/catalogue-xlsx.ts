import type { Table } from './catalogue-file';

/** The workbook library, loaded the first time a workbook is written or read. */
async function excel() {
  const mod = await import('exceljs');
  return (mod as unknown as { default?: typeof mod }).default ?? mod;
}

/**
 * A real .xlsx workbook of one sheet holding the table. Every cell is text, so codes such as an
 * HSN or an SKU keep their leading zeros and the file reads back exactly as it was written.
 */
export async function writeWorkbook(table: Table, sheetName: string): Promise<Blob> {
  const { Workbook } = await excel();
  const book = new Workbook();
  const sheet = book.addWorksheet(sheetName.slice(0, 31));
  for (const line of table) sheet.addRow(line);
  sheet.getRow(1).font = { bold: true };
  const buffer = await book.xlsx.writeBuffer();
  return new Blob([buffer], {
    type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  });
}

/** The text a person sees in a cell, whatever the spreadsheet stored (number, rich text, formula). */
function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  if (typeof value === 'object') {
    const v = value as { text?: unknown; result?: unknown; richText?: { text: string }[] };
    if (Array.isArray(v.richText)) return v.richText.map((r) => r.text).join('');
    if (v.text !== undefined) return cellText(v.text);
    if (v.result !== undefined) return cellText(v.result);
  }
  return '';
}

/** The first sheet of a workbook as a table; a file that is not a workbook rejects. */
export async function readWorkbook(data: ArrayBuffer): Promise<Table> {
  const { Workbook } = await excel();
  const book = new Workbook();
  await book.xlsx.load(data);
  const sheet = book.worksheets[0];
  if (!sheet) return [];
  const table: Table = [];
  const width = sheet.columnCount;
  sheet.eachRow({ includeEmpty: true }, (row, rowNumber) => {
    const line: string[] = [];
    for (let c = 1; c <= width; c++) line.push(cellText(row.getCell(c).value));
    table[rowNumber - 1] = line;
  });
  for (let i = 0; i < table.length; i++) table[i] ??= [];
  return table;
}
