import { useCallback, useEffect, useState, type ReactNode } from 'react';
import {
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataList,
  Label,
  Spinner,
} from '@/ui';
import type { AdminService } from './admin-service';

/** The service the views use; tests hand in one over a fake API. */
export type AdminApi = Pick<
  AdminService,
  | 'getStaff'
  | 'saveStaff'
  | 'getOutlets'
  | 'saveOutlet'
  | 'getPrinters'
  | 'savePrinter'
  | 'deletePrinter'
  | 'getHours'
  | 'saveHours'
  | 'getDocuments'
  | 'saveDocument'
  | 'deleteDocument'
  | 'getAudit'
>;

/** A list read from the service when shown, and read again (past the cache) after a write. */
export function useLoaded<T>(load: (force: boolean) => Promise<T>, initial: T) {
  const [value, setValue] = useState<T>(initial);
  const [loading, setLoading] = useState(true);
  const [version, setVersion] = useState(0);
  useEffect(() => {
    let live = true;
    void load(version > 0).then((v) => {
      if (!live) return;
      setValue(v);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [load, version]);
  const reload = useCallback(() => setVersion((v) => v + 1), []);
  return { value, loading, reload };
}

/** One view: a card with its title, description, optional tools and a table. */
export function AdminCard({
  title,
  description,
  tools,
  columns,
  header,
  loading,
  empty,
  children,
}: {
  title: string;
  description: string;
  tools?: ReactNode;
  columns: string;
  header: string[];
  loading: boolean;
  /** Shown instead of the rows when there are none. */
  empty?: string;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardHeader className="flex-row flex-wrap items-start justify-between gap-3">
        <div className="space-y-1">
          <CardTitle>{title}</CardTitle>
          <CardDescription>{description}</CardDescription>
        </div>
        {tools}
      </CardHeader>
      <CardContent>
        {loading ? (
          <div className="flex justify-center p-6">
            <Spinner />
          </div>
        ) : (
          <DataList columns={columns} header={header}>
            {children}
            {empty && <p className="p-6 text-center text-sm text-muted-foreground">{empty}</p>}
          </DataList>
        )}
      </CardContent>
    </Card>
  );
}

/** A native select in a form row, styled as the kit's fields. */
export function SelectField({
  id,
  label,
  value,
  onChange,
  options,
  disabled,
}: {
  id: string;
  label: string;
  value: string;
  onChange(value: string): void;
  options: readonly (readonly [string, string])[];
  disabled?: boolean;
}) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <select
        id={id}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
        className="h-9 w-full rounded-md border border-input bg-background px-3 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      >
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </div>
  );
}
