import {
  Badge,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
} from '@/ui';
import type { ReservationRow } from './floor-model';

/** The outlet's table reservations. */
export function ReservationList({ reservations }: { reservations: ReservationRow[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Table Reservations Log</CardTitle>
        <CardDescription>
          Matching schema.sql database tables reservations and reservation_tables
        </CardDescription>
      </CardHeader>
      <CardContent>
        <DataList
          columns="1.3fr 1.2fr 0.8fr 0.9fr 1.4fr 0.8fr"
          header={[
            'Guest Name',
            'Phone',
            'Party Size',
            'Assigned Table',
            'Reservation Time',
            'Status',
          ]}
        >
          {reservations.map((r) => (
            <DataRow key={r.id}>
              <DataCell className="font-semibold">{r.customer_name}</DataCell>
              <DataCell>{r.customer_phone}</DataCell>
              <DataCell>{r.guest_count} People</DataCell>
              <DataCell>{r.table_number || '—'}</DataCell>
              <DataCell>{new Date(r.reservation_time).toLocaleString()}</DataCell>
              <DataCell>
                <Badge variant="success">{r.status}</Badge>
              </DataCell>
            </DataRow>
          ))}
        </DataList>
      </CardContent>
    </Card>
  );
}
