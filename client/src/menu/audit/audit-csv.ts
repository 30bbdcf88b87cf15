import type { MenuAuditEntry } from '@/data/menu/menu-service';

const HEADER = 'Timestamp,User,Entity Type,Entity Name,Action,Summary';

/** One field in double quotes, with any double quote inside it doubled. */
const quoted = (text: string) => `"${text.replace(/"/g, '""')}"`;

/** The audit entries as CSV: the header, then one line per entry; no line feed at the end. */
export function auditCsv(entries: readonly MenuAuditEntry[]): string {
  const lines = entries.map((e) =>
    [e.timestamp, e.user_name, e.entity_type, e.entity_name, e.action, e.change_summary]
      .map((field) => quoted(String(field ?? '')))
      .join(','),
  );
  return [HEADER, ...lines].join('\n');
}

/** Hands the text to the browser as a file download. */
export function saveCsv(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8;' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
