import { memo, useState, type RefObject } from 'react';
import {
  BookOpen,
  ChevronDown,
  Keyboard,
  PauseCircle,
  Printer,
  RefreshCw,
  Search,
  X,
} from 'lucide-react';
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
  Tooltip,
} from '@/ui';
import { preferredPrintFormat, setPreferredPrintFormat, type BillFormat } from '../printing';
import { kDietaryFilters, type DietaryFilter } from './terminal-filter';

const kKeyboardHelp =
  'Keyboard: "/" focuses the dish search · Enter adds the only match · Escape clears the search';

const kBillFormats: { id: BillFormat; label: string }[] = [
  { id: 'thermal_58mm', label: '58mm' },
  { id: 'thermal_80mm', label: '80mm' },
  { id: 'a4', label: 'A4' },
];

export interface ToolbarMenu {
  id: number;
  name: string;
  type?: string;
}

/** The refresh button's state and action, from the terminal's refresh throttle. */
export interface ToolbarRefresh {
  canRefresh: boolean;
  isRefreshing: boolean;
  countdown: string;
  onRefresh(): void;
}

/**
 * The terminal's toolbar: menu picker, dish search, dietary chips, held orders, bill format and
 * refresh. Memoised with stable callbacks, so a keystroke re-renders the search field alone.
 */
export const TerminalToolbar = memo(function TerminalToolbar({
  menus,
  selectedMenuId,
  onPickMenu,
  searchRef,
  onSearch,
  onEnter,
  dietary,
  onDietary,
  heldCount,
  onOpenHeld,
  refresh,
}: {
  menus: readonly ToolbarMenu[];
  selectedMenuId: number;
  onPickMenu(id: number): void;
  searchRef: RefObject<HTMLInputElement | null>;
  onSearch(text: string): void;
  /** True when Enter picked a dish. */
  onEnter(): boolean;
  dietary: DietaryFilter;
  onDietary(filter: DietaryFilter): void;
  heldCount: number;
  onOpenHeld(): void;
  refresh: ToolbarRefresh;
}) {
  const [billFormat, setBillFormat] = useState<BillFormat>(preferredPrintFormat);
  const label =
    selectedMenuId === 0
      ? 'All Menus'
      : (menus.find((m) => m.id === selectedMenuId)?.name ?? 'Active Menu');
  return (
    <div className="flex flex-wrap items-center gap-2" role="toolbar" aria-label="Dish filters">
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline">
            <BookOpen aria-hidden />
            {label}
            <ChevronDown aria-hidden />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start">
          <DropdownMenuLabel className="text-xs text-muted-foreground">
            Active Menu Catalog
          </DropdownMenuLabel>
          <DropdownMenuItem onSelect={() => onPickMenu(0)}>All Menus Catalog</DropdownMenuItem>
          {menus.map((m) => (
            <DropdownMenuItem
              key={m.id}
              className="justify-between"
              onSelect={() => onPickMenu(m.id)}
            >
              {m.name}
              <span className="rounded bg-muted px-1 text-[10px] uppercase">{m.type}</span>
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>

      <SearchField inputRef={searchRef} onSearch={onSearch} onEnter={onEnter} />
      <Tooltip content={kKeyboardHelp}>
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={kKeyboardHelp}
          className="text-muted-foreground"
        >
          <Keyboard aria-hidden />
        </Button>
      </Tooltip>

      <div className="flex gap-1" role="radiogroup" aria-label="Dietary filter">
        {kDietaryFilters.map((f) => (
          <Button
            key={f.id}
            variant="choice"
            size="chip"
            shape="pill"
            role="radio"
            aria-checked={dietary === f.id}
            onClick={() => onDietary(f.id)}
          >
            {f.label}
          </Button>
        ))}
      </div>

      {heldCount > 0 && (
        <Button variant="warning" size="xs" onClick={onOpenHeld}>
          <PauseCircle aria-hidden />
          Held ({heldCount})
        </Button>
      )}

      <label className="flex items-center gap-1 text-xs" title="Bill format">
        <Printer className="size-3.5" aria-hidden />
        <select
          aria-label="Bill format"
          className="rounded border border-border bg-background px-1 py-0.5"
          value={billFormat}
          onChange={(e) => {
            const f = e.target.value as BillFormat;
            setBillFormat(f);
            setPreferredPrintFormat(f);
          }}
        >
          {kBillFormats.map((f) => (
            <option key={f.id} value={f.id}>
              {f.label}
            </option>
          ))}
        </select>
      </label>

      <Button
        variant="outline"
        size="xs"
        disabled={!refresh.canRefresh || refresh.isRefreshing}
        onClick={refresh.onRefresh}
      >
        <RefreshCw className={refresh.isRefreshing ? 'animate-spin' : undefined} aria-hidden />
        {refresh.canRefresh ? 'Refresh' : refresh.countdown}
      </Button>
    </div>
  );
});

/** The dish search; "Escape" clears it and "Enter" asks the terminal to add the only match. */
const SearchField = memo(function SearchField({
  inputRef,
  onSearch,
  onEnter,
}: {
  inputRef: RefObject<HTMLInputElement | null>;
  onSearch(text: string): void;
  /** True when Enter picked a dish. */
  onEnter(): boolean;
}) {
  const [text, setText] = useState('');
  const change = (next: string) => {
    setText(next);
    onSearch(next);
  };
  return (
    <div className="relative min-w-48 flex-1">
      <Search className="absolute top-2 left-2 size-4 text-muted-foreground" aria-hidden />
      <input
        ref={inputRef}
        className="w-full rounded-md border border-border bg-background py-1.5 pr-7 pl-8 text-sm outline-none focus:ring-2 focus:ring-primary"
        placeholder="Search dishes by name..."
        aria-label="Search dishes by name..."
        value={text}
        onChange={(e) => change(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            change('');
          } else if (e.key === 'Enter' && onEnter()) {
            e.preventDefault();
          }
        }}
      />
      {text && (
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Clear search"
          className="absolute top-1.5 right-1.5"
          onClick={() => change('')}
        >
          <X />
        </Button>
      )}
    </div>
  );
});
