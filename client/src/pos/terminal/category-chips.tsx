import { Button } from '@/ui';
import type { TerminalCategory } from './use-terminal-catalogue';

/** "All" and one chip per category, each with the count of dishes the filters leave in it. */
export function CategoryChips({
  categories,
  allCount,
  counts,
  categoryId,
  onPick,
}: {
  categories: readonly TerminalCategory[];
  allCount: number;
  counts: ReadonlyMap<number, number>;
  categoryId: number;
  onPick(id: number): void;
}) {
  return (
    <div className="flex gap-1.5 overflow-x-auto pb-1" role="tablist" aria-label="Categories">
      <CategoryChip
        label="All"
        count={allCount}
        active={categoryId === 0}
        onClick={() => onPick(0)}
      />
      {categories.map((cat) => (
        <CategoryChip
          key={cat.id}
          label={cat.name}
          count={counts.get(cat.id) ?? 0}
          active={categoryId === cat.id}
          onClick={() => onPick(cat.id)}
        />
      ))}
    </div>
  );
}

function CategoryChip({
  label,
  count,
  active,
  onClick,
}: {
  label: string;
  count: number;
  active: boolean;
  onClick(): void;
}) {
  return (
    <Button
      variant="choice"
      size="chip"
      shape="pill"
      role="tab"
      aria-selected={active}
      className={`shrink-0 px-3 ${active ? '' : 'bg-card'} ${count === 0 ? 'opacity-50' : ''}`}
      onClick={onClick}
    >
      {label}
      <span className="rounded-full bg-black/10 px-1.5">{count}</span>
    </Button>
  );
}
