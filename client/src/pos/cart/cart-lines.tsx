import { memo, useCallback, useState, type ReactNode } from 'react';
import { Check, Minus, Plus, StickyNote, X } from 'lucide-react';
import { Button } from '@/ui';
import { lineAmount, type CartLine } from './cart';
import { kCartInput } from './cart-field';
import { DietaryBadge } from '../terminal/dietary-badge';
import { usePOS } from '../pos-context';

/** The cart's lines, or a hint while it is empty; one line at a time may have its note open. */
export function CartLines() {
  const pos = usePOS();
  const [noteLine, setNoteLine] = useState<string | null>(null);
  const [noteText, setNoteText] = useState('');

  const openNote = useCallback((line: CartLine) => {
    setNoteLine(line.cart_item_id);
    setNoteText(line.notes ?? '');
  }, []);
  const saveNote = () => {
    if (noteLine) pos.updateItemNotes(noteLine, noteText.trim());
    setNoteLine(null);
  };

  return (
    <ul className="min-h-0 flex-1 space-y-2 overflow-y-auto" aria-label="Cart lines">
      {pos.cart.length === 0 && (
        <li className="py-8 text-center text-muted-foreground">
          <div className="font-semibold">No Items in Cart</div>
          <div className="text-xs">Click menu dishes on the left to add</div>
        </li>
      )}
      {pos.cart.map((line) => (
        <CartLineRow
          key={line.cart_item_id}
          line={line}
          onOpenNote={openNote}
          onQuantity={pos.updateQuantity}
          onRemove={pos.removeFromCart}
          editor={
            noteLine === line.cart_item_id ? (
              <NoteEditor text={noteText} onText={setNoteText} onSave={saveNote} />
            ) : null
          }
        />
      ))}
    </ul>
  );
}

function NoteEditor({
  text,
  onText,
  onSave,
}: {
  text: string;
  onText(text: string): void;
  onSave(): void;
}) {
  return (
    <div className="mt-1 flex gap-1">
      <input
        autoFocus
        className={kCartInput}
        placeholder="e.g. Less spicy, well cooked..."
        value={text}
        onChange={(e) => onText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') onSave();
        }}
      />
      <Button
        variant="outline"
        size="inline"
        className="px-2"
        aria-label="Save note"
        onClick={onSave}
      >
        <Check />
      </Button>
    </div>
  );
}

/**
 * One cart line; memoised so that a tap on a dish re-renders the line it changes, not every
 * line of a long order.
 */
const CartLineRow = memo(function CartLineRow({
  line,
  onOpenNote,
  onQuantity,
  onRemove,
  editor,
}: {
  line: CartLine;
  onOpenNote(line: CartLine): void;
  onQuantity(lineId: string, quantity: number): void;
  onRemove(lineId: string): void;
  /** The note editor under the line while it is open. */
  editor: ReactNode;
}) {
  return (
    <li className="rounded-md border border-border p-2 text-sm" data-testid="cart-line">
      <div className="flex items-start gap-2">
        <DietaryBadge type={line.dietary_type} />
        <div className="min-w-0 flex-1">
          <div className="font-medium">
            {line.name}
            {line.variant_name && (
              <span className="ml-1 rounded bg-muted px-1 text-xs">{line.variant_name}</span>
            )}
          </div>
          {line.selected_addons?.map((a) => (
            <div key={a.id} className="text-xs text-muted-foreground">
              +{a.name} (₹{a.price})
            </div>
          ))}
          {line.notes && <div className="text-xs text-amber-700 italic">{line.notes}</div>}
        </div>
        <span className="font-semibold">₹{lineAmount(line).toFixed(0)}</span>
      </div>
      <div className="mt-1 flex items-center gap-1">
        <Button variant="link" size="inline" className="text-xs" onClick={() => onOpenNote(line)}>
          <StickyNote aria-hidden />
          {line.notes ? 'Edit note' : 'Add note'}
        </Button>
        <span className="flex-1" />
        <Button
          variant="outline"
          size="icon-xs"
          aria-label={`Decrease ${line.name}`}
          onClick={() => onQuantity(line.cart_item_id, line.quantity - 1)}
        >
          <Minus />
        </Button>
        <span className="w-6 text-center font-semibold">{line.quantity}</span>
        <Button
          variant="outline"
          size="icon-xs"
          aria-label={`Increase ${line.name}`}
          onClick={() => onQuantity(line.cart_item_id, line.quantity + 1)}
        >
          <Plus />
        </Button>
        <Button
          variant="ghost"
          size="icon-xs"
          className="text-destructive"
          aria-label={`Remove ${line.name}`}
          onClick={() => onRemove(line.cart_item_id)}
        >
          <X />
        </Button>
      </div>
      {editor}
    </li>
  );
});
