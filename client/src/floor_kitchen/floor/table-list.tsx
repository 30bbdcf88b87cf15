import { useMemo } from 'react';
import { Search } from 'lucide-react';
import type { DiningTable } from '@/data/tables/table-service';
import {
  Badge,
  Button,
  Card,
  DataCell,
  DataList,
  DataRow,
  Input,
  Pager,
  type BadgeVariant,
} from '@/ui';
import { STATUS_FILTERS, filterTables, slicePage } from './floor-model';

const capitalise = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

function tableBadge(status: string): BadgeVariant {
  if (status === 'available') return 'success';
  if (status === 'occupied') return 'destructive';
  return 'warning';
}

/** The floor's tables, narrowed by status and table number, a page at a time. */
export function TableList({
  tables,
  statusFilter,
  onStatusFilter,
  search,
  onSearch,
  page,
  onPage,
}: {
  tables: DiningTable[];
  statusFilter: string;
  onStatusFilter(status: string): void;
  search: string;
  onSearch(text: string): void;
  page: number;
  onPage(page: number): void;
}) {
  const filtered = useMemo(
    () => filterTables(tables, statusFilter, search),
    [tables, statusFilter, search],
  );
  const slice = slicePage(filtered, page);
  return (
    <Card>
      <div className="flex flex-wrap items-center justify-between gap-3 p-3">
        <div className="flex gap-1" role="group" aria-label="Status filter">
          {STATUS_FILTERS.map((s) => (
            <Button
              key={s}
              size="sm"
              variant={statusFilter === s ? 'module' : 'outline'}
              aria-pressed={statusFilter === s}
              onClick={() => onStatusFilter(s)}
            >
              {capitalise(s)}
            </Button>
          ))}
        </div>
        <div className="w-64">
          <Input
            icon={<Search />}
            placeholder="Filter table number..."
            value={search}
            onChange={(e) => onSearch(e.target.value)}
          />
        </div>
      </div>
      <DataList
        columns="1fr 1.4fr 1fr 1.4fr 1fr"
        header={['Table Number', 'Dining Area', 'Capacity', 'Occupant / Guest', 'Status']}
      >
        {slice.rows.map((t) => (
          <DataRow key={t.id}>
            <DataCell className="font-semibold">{t.table_number}</DataCell>
            <DataCell>{t.area_name}</DataCell>
            <DataCell>{t.capacity} Guests</DataCell>
            <DataCell>
              {t.guest_name ? t.guest_name : <i className="text-muted-foreground">None</i>}
            </DataCell>
            <DataCell>
              <Badge variant={tableBadge(t.status)}>{t.status}</Badge>
            </DataCell>
          </DataRow>
        ))}
      </DataList>
      <Pager
        footer={`Showing ${slice.first} to ${slice.last} of ${slice.total} Tables`}
        page={slice.page}
        pages={slice.pages}
        onPage={onPage}
      />
    </Card>
  );
}
