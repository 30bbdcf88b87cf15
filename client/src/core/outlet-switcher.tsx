import { MapPin, Store } from 'lucide-react';
import {
  Select,
  SelectContent,
  SelectGroup,
  SelectItem,
  SelectLabel,
  SelectTrigger,
  SelectValue,
} from '../ui/select';
import type { Session } from './session';

export default function OutletSwitcher({
  session,
  onSelect,
}: {
  session: Session;
  onSelect: (id: number) => void;
}) {
  const selected = session.locations.find((l) => l.id === session.selectedLocationId);
  return (
    <Select
      value={selected ? String(selected.id) : ''}
      onValueChange={(value) => onSelect(Number(value))}
    >
      <SelectTrigger aria-label="Select Outlet Location" className="bg-sidebar">
        <span className="flex min-w-0 items-center gap-2">
          <MapPin className="size-4 shrink-0 opacity-70" aria-hidden />
          {selected ? (
            <SelectValue placeholder="Select location">{selected.name}</SelectValue>
          ) : (
            <span className="truncate">Select Outlet</span>
          )}
        </span>
      </SelectTrigger>
      <SelectContent>
        <SelectGroup>
          <SelectLabel>
            <Store className="size-3.5" aria-hidden /> Outlets & Branches
          </SelectLabel>
          {session.locations.map((l) => (
            <SelectItem
              key={l.id}
              value={String(l.id)}
              icon={<MapPin className="size-4 opacity-70" aria-hidden />}
            >
              {l.name}
            </SelectItem>
          ))}
        </SelectGroup>
      </SelectContent>
    </Select>
  );
}
