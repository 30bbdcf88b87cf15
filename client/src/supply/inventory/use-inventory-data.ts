import { useCallback, useEffect, useRef, useState } from 'react';
import {
  inventoryService,
  type InventoryItem,
  type InventoryService,
  type PurchaseOrder,
  type StockMovement,
  type StockTransfer,
  type Store,
  type Supplier,
} from '@/data/inventory/inventory-service';

export interface InventoryData {
  items: InventoryItem[];
  suppliers: Supplier[];
  stores: Store[];
  movements: StockMovement[];
  transfers: StockTransfer[];
  orders: PurchaseOrder[];
}

const empty: InventoryData = {
  items: [],
  suppliers: [],
  stores: [],
  movements: [],
  transfers: [],
  orders: [],
};

/** Everything the inventory page shows, loaded in parallel; `load(true)` skips the cache. */
export function useInventoryData(service: InventoryService = inventoryService) {
  const [data, setData] = useState<InventoryData>(empty);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);

  const load = useCallback(
    async (force = false) => {
      const run = ++latest.current;
      setLoading(true);
      const [items, suppliers, stores, movements, transfers, orders] = await Promise.all([
        service.getInventoryItems(force),
        service.getSuppliers(force),
        service.getStores(force),
        service.getStockMovements(force),
        service.getStockTransfers(force),
        service.getPurchaseOrders(force),
      ]);
      // A slower earlier load never overwrites a later one.
      if (run !== latest.current) return;
      setData({
        items: [...items],
        suppliers: [...suppliers],
        stores: [...stores],
        movements: [...movements],
        transfers: [...transfers],
        orders: [...orders],
      });
      setLoading(false);
    },
    [service],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when opened
    void load();
  }, [load]);

  return { ...data, loading, load };
}
