import { Search } from 'lucide-react';
import { Button, Input, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui';
import { kChannelFilters, kStatusFilters } from './orders-filter';

/** The search, the channel and the status the list is narrowed by. */
export function OrdersFilterBar({
  search,
  onSearch,
  channel,
  onChannel,
  status,
  onStatus,
}: {
  search: string;
  onSearch(text: string): void;
  channel: string;
  onChannel(channel: string): void;
  status: string;
  onStatus(status: string): void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <div className="min-w-64 flex-1">
        <Input
          icon={<Search />}
          placeholder="Search by Order #, Customer Name, Phone, Table..."
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </div>
      <Select value={channel} onValueChange={onChannel}>
        <SelectTrigger className="w-48" aria-label="Channel">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {kChannelFilters.map(([value, label]) => (
            <SelectItem key={value} value={value}>
              {label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      <div className="flex flex-wrap gap-1" role="group" aria-label="Status filter">
        {kStatusFilters.map(([value, label]) => (
          <Button
            key={value}
            size="sm"
            variant={status === value ? 'primary' : 'outline'}
            aria-pressed={status === value}
            onClick={() => onStatus(value)}
          >
            {label}
          </Button>
        ))}
      </div>
    </div>
  );
}
