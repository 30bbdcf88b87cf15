const kMarks: Record<string, { color: string; mark: string }> = {
  veg: { color: '#10b981', mark: '●' },
  non_veg: { color: '#ef4444', mark: '▲' },
};

/** The square veg / non-veg mark; a missing type shows as veg. */
export function DietaryBadge({ type }: { type?: string | null }) {
  const kind = type || 'veg';
  const look = kMarks[kind];
  return (
    <span
      title={kind.replace('_', ' ')}
      aria-label={kind.replace('_', ' ')}
      className="inline-flex shrink-0 items-center justify-center"
      style={{
        width: 16,
        height: 16,
        borderRadius: 3,
        fontSize: 10,
        fontWeight: 700,
        lineHeight: 1,
        border: look ? `1.5px solid ${look.color}` : '1.5px solid currentColor',
        color: look?.color,
      }}
    >
      {look?.mark ?? ''}
    </span>
  );
}
