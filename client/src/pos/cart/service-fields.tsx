import { ChevronDown, ChevronUp } from 'lucide-react';
import { Button } from '@/ui';
import { kCartInput } from './cart-field';
import { usePOS } from '../pos-context';

/** What the order type asks for: a table and covers to dine in, an address to deliver. */
export function ServiceFields() {
  const pos = usePOS();
  if (pos.orderType === 'dine_in') return <TableFields />;
  if (pos.orderType === 'delivery') {
    return (
      <input
        className={kCartInput}
        placeholder="Delivery Street Address"
        aria-label="Delivery Street Address"
        value={pos.deliveryAddress}
        onChange={(e) => pos.setDeliveryAddress(e.target.value)}
      />
    );
  }
  return null;
}

function TableFields() {
  const pos = usePOS();
  return (
    <div className="flex items-center gap-2">
      <select
        className={kCartInput}
        aria-label="Select Table"
        value={
          pos.tables.some((t) => t.id === pos.selectedTableId) ? String(pos.selectedTableId) : ''
        }
        onChange={(e) => {
          const table = pos.tables.find((t) => String(t.id) === e.target.value);
          if (table) pos.setSelectedTable(table.id, table.table_number);
        }}
      >
        <option value="" disabled>
          Choose a table
        </option>
        <optgroup label="Dining Tables">
          {pos.tables.map((t) => (
            <option key={t.id} value={t.id}>
              {t.table_number} ({t.capacity ?? 0} seats) {t.area_name ?? ''}
            </option>
          ))}
        </optgroup>
      </select>
      <div
        className="flex items-center gap-1 rounded-md border border-border px-2 py-1 text-sm"
        aria-label="Covers"
      >
        <span className="font-semibold whitespace-nowrap">{pos.guestCount} G</span>
        <div className="flex flex-col">
          <Button
            variant="ghost"
            size="inline"
            aria-label="Add guest"
            onClick={() => pos.setGuestCount(pos.guestCount + 1)}
          >
            <ChevronUp />
          </Button>
          <Button
            variant="ghost"
            size="inline"
            aria-label="Remove guest"
            onClick={() => pos.setGuestCount(Math.max(1, pos.guestCount - 1))}
          >
            <ChevronDown />
          </Button>
        </div>
      </div>
    </div>
  );
}
