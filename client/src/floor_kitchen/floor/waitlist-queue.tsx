import type { WaitlistEntry } from '@/data/tables/table-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
} from '@/ui';

/** Waitlist statuses the back end stores for a party that was seated or walked away. */
const SEATED = 'seated';
const LEFT = 'cancelled';

/** The parties waiting for a table, each to be marked seated or left. */
export function WaitlistQueue({
  waitlist,
  error,
  busyEntry,
  onMark,
}: {
  waitlist: WaitlistEntry[];
  /** Why the last mark was not stored, or empty. */
  error: string;
  /** The party whose mark is being stored, if any. */
  busyEntry: number | null;
  onMark(entry: WaitlistEntry, status: string): void;
}) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Live Customer Queue Waitlist</CardTitle>
        <CardDescription>Matching schema.sql database table waitlist_entries</CardDescription>
      </CardHeader>
      <CardContent>
        {error && (
          <p role="alert" className="mb-2 text-sm text-destructive">
            {error}
          </p>
        )}
        <DataList
          columns="1.3fr 1.2fr 0.8fr 0.9fr 0.8fr 1.6fr"
          header={['Customer Name', 'Phone', 'Party Size', 'Est. Wait Time', 'Status', 'Actions']}
        >
          {waitlist.map((w) => (
            <DataRow key={w.id}>
              <DataCell className="font-semibold">{w.customer_name}</DataCell>
              <DataCell>{w.customer_phone}</DataCell>
              <DataCell>{w.party_size} Guests</DataCell>
              <DataCell>{w.estimated_wait_min} Mins</DataCell>
              <DataCell>
                <Badge variant="warning">{w.status}</Badge>
              </DataCell>
              <DataCell className="flex gap-2">
                <Button
                  size="sm"
                  disabled={busyEntry === w.id}
                  aria-label={`Mark ${w.customer_name} seated`}
                  onClick={() => onMark(w, SEATED)}
                >
                  Mark Seated
                </Button>
                <Button
                  size="sm"
                  variant="outline"
                  disabled={busyEntry === w.id}
                  aria-label={`Mark ${w.customer_name} left`}
                  onClick={() => onMark(w, LEFT)}
                >
                  Mark Left
                </Button>
              </DataCell>
            </DataRow>
          ))}
        </DataList>
        {waitlist.length === 0 && (
          <p className="p-6 text-center text-sm text-muted-foreground">No parties waiting.</p>
        )}
      </CardContent>
    </Card>
  );
}
