/** The cash register shifts tab. */
export function ShiftsTab() {
  return <div className="p-6 text-muted-foreground">shifts</div>;
}
