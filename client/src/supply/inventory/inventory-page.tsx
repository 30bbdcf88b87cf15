import { PackagePlus, RefreshCw, Settings2, SlidersHorizontal } from 'lucide-react';
import { useState } from 'react';
import type { PageProps } from '@/core/page-registry';
import { inventoryService, type InventoryService } from '@/data/inventory/inventory-service';
import { Button, cn } from '@/ui';
import { viewFromPage } from './inventory-model';
import { ItemDialog } from './item-dialog';
import { LedgerView } from './ledger-view';
import { MovementDialog } from './movement-dialog';
import { PurchaseOrdersView } from './purchase-orders-view';
import { SettingsDialog } from './settings-dialog';
import { StockView } from './stock-view';
import { TransfersView } from './transfers-view';
import { useInventoryData } from './use-inventory-data';
import { VarianceView } from './variance-view';
import { WastageView } from './wastage-view';

/**
 * "Inventory & Stock": the view of the sidebar's page (stock, ledger, transfers, purchase
 * orders, wastage) under one header. Every write goes to the server and the page reloads after
 * it, so what shows is always the ledger's balance.
 */
export function InventoryPage({
  pageId,
  service = inventoryService,
}: Pick<PageProps, 'pageId'> & { service?: InventoryService }) {
  const data = useInventoryData(service);
  const [adding, setAdding] = useState(false);
  const [adjusting, setAdjusting] = useState(false);
  const [wasting, setWasting] = useState(false);
  const [configuring, setConfiguring] = useState(false);
  const view = viewFromPage(pageId);
  const reload = () => void data.load();
  const shared = { items: data.items, stores: data.stores, service, onSaved: reload };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Inventory &amp; Stock Management</h1>
          <p className="text-sm text-muted-foreground">
            Store stock levels, movement audits, inter-store transfers, and purchase orders
          </p>
        </div>
        <div className="ml-auto flex items-center gap-2">
          <Button variant="outline" disabled={data.loading} onClick={() => void data.load(true)}>
            <RefreshCw className={cn(data.loading && 'animate-spin')} /> Refresh
          </Button>
          <Button variant="outline" onClick={() => setConfiguring(true)}>
            <Settings2 /> Stock Settings
          </Button>
          <Button variant="outline" onClick={() => setAdjusting(true)}>
            <SlidersHorizontal /> Stock Adjustment
          </Button>
          <Button variant="module" onClick={() => setAdding(true)}>
            <PackagePlus /> Add Ingredient
          </Button>
        </div>
      </div>

      {view === 'stock' && (
        <StockView items={data.items} stores={data.stores} service={service} onSaved={reload} />
      )}
      {view === 'movements' && <LedgerView movements={data.movements} service={service} />}
      {view === 'transfers' && <TransfersView transfers={data.transfers} {...shared} />}
      {view === 'po' && (
        <PurchaseOrdersView orders={data.orders} suppliers={data.suppliers} {...shared} />
      )}
      {view === 'variance' && <VarianceView service={service} />}
      {view === 'wastage' && (
        <WastageView movements={data.movements} onRecord={() => setWasting(true)} />
      )}

      <ItemDialog open={adding} onOpenChange={setAdding} service={service} onSaved={reload} />
      <MovementDialog mode="adjustment" open={adjusting} onOpenChange={setAdjusting} {...shared} />
      <MovementDialog mode="wastage" open={wasting} onOpenChange={setWasting} {...shared} />
      <SettingsDialog open={configuring} onOpenChange={setConfiguring} service={service} />
    </div>
  );
}

export default function InventorySupplyPage(props: PageProps) {
  return <InventoryPage pageId={props.pageId} />;
}
