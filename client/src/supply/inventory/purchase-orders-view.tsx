import { PackageCheck, Plus, Send, UserPlus } from 'lucide-react';
import { useState } from 'react';
import { formatRupees } from '@/core/money';
import { outletDate } from '@/core/outlet-clock';
import { useOutletProfile } from '@/core/use-outlet-profile';
import type {
  InventoryItem,
  InventoryService,
  PurchaseOrder,
  Store,
  Supplier,
} from '@/data/inventory/inventory-service';
import { Badge, Button, EmptyState } from '@/ui';
import { PagedTable, SectionCard, type Column } from '../paged-table';
import { PurchaseOrderDialog, ReceiveDialog, SupplierDialog } from './purchase-order-dialogs';
import { useWrite } from './use-write';

const STATUS_TEXT: Record<string, string> = {
  draft: 'Draft',
  sent: 'Sent',
  partially_received: 'Partly Received',
  received: 'Received',
};

/** Purchase orders (draft → sent → received, partly or fully) and the suppliers they go to. */
export function PurchaseOrdersView({
  orders,
  suppliers,
  items,
  stores,
  service,
  onSaved,
}: {
  orders: PurchaseOrder[];
  suppliers: Supplier[];
  items: InventoryItem[];
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const clock = useOutletProfile();
  const [creating, setCreating] = useState(false);
  const [addingSupplier, setAddingSupplier] = useState(false);
  const [backToOrder, setBackToOrder] = useState(false);
  const [newSupplierId, setNewSupplierId] = useState<number>();
  const [receiving, setReceiving] = useState<PurchaseOrder | null>(null);
  const send = useWrite(onSaved);
  const columns: Column<PurchaseOrder>[] = [
    { header: 'PO Number', cell: (o) => <span className="font-mono">{o.po_number}</span> },
    { header: 'Supplier', cell: (o) => o.supplier_name },
    { header: 'Total Amount', cell: (o) => formatRupees(o.total_amount) },
    {
      header: 'Status',
      cell: (o) =>
        o.status === 'received' ? (
          <Badge variant="success">{STATUS_TEXT.received}</Badge>
        ) : (
          <Badge className="bg-sky-500/15 text-sky-600 dark:text-sky-400">
            {STATUS_TEXT[o.status] ?? o.status}
          </Badge>
        ),
    },
    { header: 'Created Date', cell: (o) => outletDate(o.created_at, clock) },
    {
      header: 'Actions',
      cell: (o) => (
        <div className="flex gap-2">
          {o.status === 'draft' && (
            <Button
              size="sm"
              variant="outline"
              disabled={send.busy}
              onClick={() => void send.run(() => service.sendPurchaseOrder(o.id))}
            >
              <Send /> Send {o.po_number}
            </Button>
          )}
          {(o.status === 'sent' || o.status === 'partially_received') && (
            <Button size="sm" variant="outline" onClick={() => setReceiving(o)}>
              <PackageCheck /> Receive {o.po_number}
            </Button>
          )}
        </div>
      ),
    },
  ];
  const supplierColumns: Column<Supplier>[] = [
    { header: 'Supplier', cell: (s) => <span className="font-medium">{s.name}</span> },
    { header: 'Contact Person', cell: (s) => s.contact_person },
    { header: 'Phone', cell: (s) => s.phone },
    { header: 'E-mail', cell: (s) => s.email },
    { header: 'GSTIN', cell: (s) => <span className="font-mono text-xs">{s.gstin}</span> },
  ];
  return (
    <div className="flex flex-col gap-4">
      <SectionCard
        title="Supplier Purchase Orders (PO)"
        description="Manage purchase orders, track supplier deliveries, and receive inventory stock"
        action={
          <Button variant="module" onClick={() => setCreating(true)}>
            <Plus /> New Purchase Order
          </Button>
        }
      >
        {send.error && (
          <p role="alert" className="px-4 pb-2 text-sm text-destructive">
            {send.error}
          </p>
        )}
        <PagedTable
          label="Supplier Purchase Orders (PO)"
          columns={columns}
          rows={orders}
          rowKey={(o) => o.id}
          empty={<EmptyState title="No purchase orders yet" />}
        />
      </SectionCard>
      <SectionCard
        title="Suppliers"
        description="Vendors of raw materials, chosen on each purchase order"
        action={
          <Button variant="outline" onClick={() => setAddingSupplier(true)}>
            <UserPlus /> Add Supplier
          </Button>
        }
      >
        <PagedTable
          label="Suppliers"
          columns={supplierColumns}
          rows={suppliers}
          rowKey={(s) => s.id}
          empty={
            <EmptyState title="No suppliers yet" description="Add a supplier to order from." />
          }
        />
      </SectionCard>
      <PurchaseOrderDialog
        open={creating}
        onOpenChange={setCreating}
        suppliers={suppliers}
        items={items}
        service={service}
        onSaved={onSaved}
        preferredSupplierId={newSupplierId}
        onAddSupplier={() => {
          // One dialog at a time: the order's dialog keeps its lines and comes back after.
          setCreating(false);
          setBackToOrder(true);
          setAddingSupplier(true);
        }}
      />
      <SupplierDialog
        open={addingSupplier}
        onOpenChange={(open) => {
          setAddingSupplier(open);
          if (!open && backToOrder) {
            setBackToOrder(false);
            setCreating(true);
          }
        }}
        service={service}
        onSaved={onSaved}
        onCreated={(s) => setNewSupplierId(s.id)}
      />
      <ReceiveDialog
        order={receiving}
        onClose={() => setReceiving(null)}
        stores={stores}
        service={service}
        onSaved={onSaved}
      />
    </div>
  );
}
