import { useState } from 'react';
import type {
  InventoryItem,
  InventoryService,
  PurchaseOrder,
  Store,
  Supplier,
} from '@/data/inventory/inventory-service';
import { Button, Checkbox, FormDialog, Input, Label, LabeledInput, LabeledSelect } from '@/ui';
import { ItemLines, newLine, type LineDraft } from '../item-lines';
import { numberField, quantityText } from './inventory-model';
import { useWrite } from './use-write';

interface DialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  service: InventoryService;
  onSaved(): void;
}

/** A new purchase order to a chosen supplier, saved as a draft or sent at once. */
export function PurchaseOrderDialog({
  open,
  onOpenChange,
  suppliers,
  items,
  service,
  onSaved,
  onAddSupplier,
  preferredSupplierId,
}: DialogProps & {
  suppliers: Supplier[];
  items: InventoryItem[];
  onAddSupplier(): void;
  /** The supplier to offer first (one just added). */
  preferredSupplierId?: number;
}) {
  const [supplierId, setSupplierId] = useState(0);
  const [status, setStatus] = useState<'draft' | 'sent'>('draft');
  const [lines, setLines] = useState<LineDraft[]>([]);
  const write = useWrite(() => {
    onOpenChange(false);
    setLines([]);
    onSaved();
  });
  const listed = (id: number | undefined) => (suppliers.some((s) => s.id === id) ? id : undefined);
  const chosen = listed(supplierId) ?? listed(preferredSupplierId) ?? suppliers[0]?.id ?? 0;
  const shown = lines.length > 0 ? lines : items[0] ? [newLine(items[0], '10')] : [];
  const total = shown.reduce((sum, l) => sum + numberField(l.quantity) * numberField(l.price), 0);
  const save = () =>
    write.run(async () =>
      chosen
        ? service.createPurchaseOrder({
            supplier_id: chosen,
            status,
            items: shown.map((l) => ({
              inventory_item_id: l.itemId,
              quantity: numberField(l.quantity),
              unit_price: numberField(l.price),
            })),
          })
        : { ok: false as const, error: 'supplier_id: choose a supplier (add one first)' },
    );
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Create Purchase Order"
      description="Order raw materials from a supplier at agreed unit prices"
      submitLabel="Create Purchase Order"
      onSubmit={() => void save()}
      busy={write.busy}
      error={write.error}
      className="max-w-2xl"
    >
      <div className="flex items-end gap-2">
        <div className="flex-1">
          <LabeledSelect
            id="po-supplier"
            label="Supplier"
            value={chosen || ''}
            onChange={(e) => setSupplierId(Number(e.target.value))}
          >
            {suppliers.length === 0 && <option value="">No suppliers yet</option>}
            {suppliers.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </LabeledSelect>
        </div>
        <Button variant="outline" onClick={onAddSupplier}>
          New Supplier
        </Button>
      </div>
      <LabeledSelect
        id="po-status"
        label="Save As"
        value={status}
        onChange={(e) => setStatus(e.target.value === 'sent' ? 'sent' : 'draft')}
      >
        <option value="draft">Draft</option>
        <option value="sent">Sent to supplier</option>
      </LabeledSelect>
      <ItemLines
        idPrefix="po"
        lines={shown}
        items={items}
        onChange={setLines}
        withUnit={false}
        withPrice
      />
      <p className="text-right text-sm font-semibold">Order Total: ₹{total.toFixed(2)}</p>
    </FormDialog>
  );
}

/** A new supplier; the server checks the e-mail and the GSTIN. */
export function SupplierDialog({
  open,
  onOpenChange,
  service,
  onSaved,
  onCreated,
}: DialogProps & { onCreated(supplier: Supplier): void }) {
  const empty = { name: '', contact_person: '', phone: '', email: '', gstin: '' };
  const [fields, setFields] = useState(empty);
  const write = useWrite(() => {
    onOpenChange(false);
    setFields(empty);
    onSaved();
  });
  const input = (key: keyof typeof empty, label: string, placeholder: string) => (
    <LabeledInput
      id={`supplier-${key}`}
      label={label}
      placeholder={placeholder}
      value={fields[key]}
      onChange={(e) => setFields({ ...fields, [key]: e.target.value })}
    />
  );
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Supplier"
      description="A vendor of raw materials to order from"
      submitLabel="Save Supplier"
      onSubmit={() =>
        void write
          .run(() => service.createSupplier({ ...fields, name: fields.name.trim() }))
          .then((created) => created && onCreated(created))
      }
      busy={write.busy}
      error={write.error}
    >
      {input('name', 'Supplier Name', 'e.g. Nilgiri Dairy Farms')}
      {input('contact_person', 'Contact Person', 'e.g. Ravi Menon')}
      {input('phone', 'Phone', '+91 98450 11223')}
      {input('email', 'E-mail', 'orders@example.in')}
      {input('gstin', 'GSTIN', '33AABCN1234F1Z5')}
    </FormDialog>
  );
}

/**
 * Receiving against a sent order: what arrives now per line (all that is still due at first)
 * at the cost on the invoice, into a store. More than ordered needs the box ticked.
 */
export function ReceiveDialog({
  order,
  onClose,
  stores,
  service,
  onSaved,
}: {
  order: PurchaseOrder | null;
  onClose(): void;
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  return order ? (
    <ReceiveForm
      key={order.id}
      order={order}
      onClose={onClose}
      stores={stores}
      service={service}
      onSaved={onSaved}
    />
  ) : null;
}

function ReceiveForm({
  order,
  onClose,
  stores,
  service,
  onSaved,
}: {
  order: PurchaseOrder;
  onClose(): void;
  stores: Store[];
  service: InventoryService;
  onSaved(): void;
}) {
  const due = (l: PurchaseOrder['items'][number]) => Math.max(0, l.quantity - l.received_quantity);
  const [quantities, setQuantities] = useState(() => order.items.map((l) => quantityText(due(l))));
  const [costs, setCosts] = useState(() => order.items.map((l) => String(l.unit_price)));
  const [storeId, setStoreId] = useState(0);
  const [over, setOver] = useState(false);
  const write = useWrite(() => {
    onClose();
    onSaved();
  });
  const save = () =>
    write.run(() =>
      service.receivePurchaseOrder(order.id, {
        store_id: storeId || undefined,
        allow_over_receipt: over || undefined,
        items: order.items
          .map((l, i) => ({
            inventory_item_id: l.inventory_item_id,
            quantity: numberField(quantities[i]),
            unit_cost: numberField(costs[i]),
          }))
          .filter((l) => l.quantity > 0),
      }),
    );
  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={`Receive ${order.po_number}`}
      description={`Goods from ${order.supplier_name}: what arrived now and at what cost`}
      submitLabel="Receive Stock"
      onSubmit={() => void save()}
      busy={write.busy}
      error={write.error}
      className="max-w-2xl"
    >
      {order.items.map((l, i) => (
        <div key={l.inventory_item_id} className="flex flex-wrap items-end gap-2">
          <div className="min-w-40 flex-1 text-sm">
            <div className="font-medium">{l.inventory_item_name}</div>
            <div className="text-xs text-muted-foreground">
              Ordered {quantityText(l.quantity)} {l.unit} · received{' '}
              {quantityText(l.received_quantity)} · due {quantityText(due(l))}
            </div>
          </div>
          <div className="grid w-28 gap-1">
            <Label htmlFor={`receive-qty-${i + 1}`}>Received ({l.unit})</Label>
            <Input
              id={`receive-qty-${i + 1}`}
              type="number"
              step="0.001"
              value={quantities[i]}
              onChange={(e) =>
                setQuantities(quantities.map((q, j) => (j === i ? e.target.value : q)))
              }
            />
          </div>
          <div className="grid w-28 gap-1">
            <Label htmlFor={`receive-cost-${i + 1}`}>Unit Cost (₹)</Label>
            <Input
              id={`receive-cost-${i + 1}`}
              type="number"
              step="0.01"
              value={costs[i]}
              onChange={(e) => setCosts(costs.map((c, j) => (j === i ? e.target.value : c)))}
            />
          </div>
        </div>
      ))}
      {stores.length > 1 && (
        <LabeledSelect
          id="receive-store"
          label="Into Store"
          value={storeId || ''}
          onChange={(e) => setStoreId(Number(e.target.value))}
        >
          <option value="">Outlet main store</option>
          {stores.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </LabeledSelect>
      )}
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={over} onCheckedChange={(v) => setOver(v === true)} />
        Accept more than ordered
      </label>
    </FormDialog>
  );
}
