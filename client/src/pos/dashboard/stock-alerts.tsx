import { useEffect, useState } from 'react';
import { Package } from 'lucide-react';
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, cn } from '@/ui';
import type { PageProps } from '@/core/page-registry';
import type { InventoryItem, InventoryService } from '@/data/inventory/inventory-service';

export type StockAlertService = Pick<InventoryService, 'getInventoryItems' | 'getSettings'>;

/** Ingredients at or below their minimum level, the emptiest first. */
export function stockAlerts(items: readonly InventoryItem[]): InventoryItem[] {
  return items
    .filter((i) => i.current_stock <= i.min_stock_level)
    .sort((a, b) => a.current_stock - a.min_stock_level - (b.current_stock - b.min_stock_level));
}

const quantity = (n: number) => String(Math.round(n * 1000) / 1000);

/**
 * "Stock Alerts": the ingredients that need reordering. Stock below zero (sold before it was
 * received) shows in red unless the business turned that off. Shows nothing for a role that may
 * not see stock, or when nothing is low.
 */
export function StockAlerts({
  service,
  setPage,
}: Pick<PageProps, 'setPage'> & { service: StockAlertService }) {
  const [low, setLow] = useState<InventoryItem[]>([]);
  const [red, setRed] = useState(true);
  useEffect(() => {
    let live = true;
    void Promise.all([service.getInventoryItems(), service.getSettings()]).then(
      ([items, settings]) => {
        if (!live) return;
        setLow(stockAlerts(items));
        setRed(settings.negative_stock_red);
      },
    );
    return () => {
      live = false;
    };
  }, [service]);
  if (low.length === 0) return null;
  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle>Stock Alerts ({low.length})</CardTitle>
        <Button size="sm" variant="ghost" onClick={() => setPage('inventory_stock')}>
          <Package aria-hidden /> Open Inventory
        </Button>
      </CardHeader>
      <CardContent>
        <ul aria-label="Stock Alerts" className="grid gap-1 text-sm sm:grid-cols-2">
          {low.slice(0, 10).map((i) => (
            <li key={i.id} className="flex items-center justify-between gap-2">
              <span className="truncate">{i.name}</span>
              <span
                className={cn(
                  'shrink-0 tabular-nums',
                  i.current_stock < 0 && red && 'font-semibold text-destructive',
                )}
              >
                {quantity(i.current_stock)} {i.unit}{' '}
                <Badge variant={i.current_stock < 0 ? 'destructive' : 'warning'}>
                  min {quantity(i.min_stock_level)}
                </Badge>
              </span>
            </li>
          ))}
        </ul>
        {low.length > 10 && (
          <p className="mt-2 text-xs text-muted-foreground">and {low.length - 10} more</p>
        )}
      </CardContent>
    </Card>
  );
}
