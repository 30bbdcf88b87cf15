import {
  cartLineId,
  computeBill,
  type CartDish,
  type CartLine,
  type CartVariant,
  type DiscountType,
  type HeldOrder,
  type OrderType,
  type PricedCartDish,
  type SelectedAddon,
  repricedLines,
} from './cart';

/** The parts of a customer record the cart reads. */
export interface CartCustomer {
  /** The customer's record id when the back end knows one. */
  id?: number;
  name: string;
  tier_name?: string;
  tier_discount_percent?: number;
  loyalty_points?: number;
  lifetime_spend?: number;
  allergens?: string[];
}

export interface CartTable {
  id: number;
  table_number: string;
}

export interface CartMenu {
  id: number;
  status: string;
}

export interface CartState<Tbl extends CartTable = CartTable, Mnu extends CartMenu = CartMenu> {
  cart: CartLine[];
  orderType: OrderType;
  selectedTableId: number;
  selectedTableName: string;
  guestCount: number;
  customerName: string;
  customerPhone: string;
  customerProfile: CartCustomer | null;
  deliveryAddress: string;
  orderNotes: string;
  discountType: DiscountType;
  discountValue: number;
  /** Loyalty points to spend at settlement (1 point = ₹1); they pay, they do not discount. */
  pointsRedeemed: number;
  /** A manager's approval of the discount in force (sent with the order); "" when none. */
  approvalToken: string;
  chargeAmount: number;
  chargeName: string;
  tables: Tbl[];
  heldOrders: HeldOrder[];
  menus: Mnu[];
  selectedMenuId: number;
}

/** The fields a cleared cart starts over with. */
const kBlankOrder = {
  cart: [],
  customerName: '',
  customerPhone: '',
  customerProfile: null,
  deliveryAddress: '',
  orderNotes: '',
  discountType: 'none',
  discountValue: 0,
  pointsRedeemed: 0,
  approvalToken: '',
  chargeAmount: 0,
} as const satisfies Partial<CartState>;

export function initialCartState(heldOrders: HeldOrder[]): CartState {
  return {
    ...kBlankOrder,
    cart: [],
    orderType: 'dine_in',
    // No table until the cashier chooses one: a dine-in order never sits at a guessed table.
    selectedTableId: 0,
    selectedTableName: '',
    guestCount: 2,
    chargeName: 'Packaging Charge',
    tables: [],
    heldOrders,
    menus: [],
    selectedMenuId: 0,
  };
}

type FieldKey =
  | 'orderType'
  | 'guestCount'
  | 'customerName'
  | 'customerPhone'
  | 'customerProfile'
  | 'deliveryAddress'
  | 'orderNotes'
  | 'pointsRedeemed'
  | 'selectedMenuId';

export type CartAction =
  | { [K in FieldKey]: { type: 'set'; field: K; value: CartState[K] } }[FieldKey]
  | { type: 'setTable'; id: number; name: string }
  | { type: 'setDiscount'; discountType: DiscountType; value: number; approvalToken?: string }
  | { type: 'setCharge'; name: string; amount: number }
  | { type: 'attachProfile'; profile: CartCustomer | null }
  | {
      type: 'add';
      item: CartDish;
      variant?: CartVariant | null;
      addons?: SelectedAddon[] | null;
      note?: string | null;
    }
  | { type: 'quantity'; id: string; quantity: number }
  /** The lines at the prices of `dishes` (already for the outlet and order type). */
  | { type: 'reprice'; dishes: readonly PricedCartDish[] }
  | { type: 'notes'; id: string; notes: string }
  | { type: 'remove'; id: string }
  | { type: 'clear' }
  | { type: 'hold'; id: string; heldAt: string }
  | { type: 'recall'; id: string }
  | { type: 'deleteHeld'; id: string }
  | { type: 'tablesLoaded'; tables: CartTable[] }
  | { type: 'menusLoaded'; menus: CartMenu[] };

function addLine(state: CartState, a: Extract<CartAction, { type: 'add' }>): CartLine[] {
  const id = cartLineId(a.item.id, a.variant?.id, a.addons, a.note);
  if (state.cart.some((l) => l.cart_item_id === id)) {
    return state.cart.map((l) => (l.cart_item_id === id ? { ...l, quantity: l.quantity + 1 } : l));
  }
  const line: CartLine = {
    cart_item_id: id,
    menu_item_id: a.item.id,
    name: a.item.name,
    unit_price: a.variant ? a.variant.price : a.item.price,
    quantity: 1,
    hsn_sac_code: a.item.hsn_sac_code || '996331',
    dietary_type: a.item.dietary_type || 'veg',
  };
  if (a.variant) {
    line.variant_id = a.variant.id;
    line.variant_name = a.variant.name;
  }
  if (a.note) line.notes = a.note;
  if (a.addons && a.addons.length > 0) line.selected_addons = a.addons.map((x) => ({ ...x }));
  return [...state.cart, line];
}

function cleared(state: CartState): CartState {
  return { ...state, ...kBlankOrder, cart: [] };
}

function heldFrom(state: CartState, id: string, heldAt: string): HeldOrder {
  const bill = computeBill(state.cart, state.discountType, state.discountValue, state.chargeAmount);
  return {
    id,
    order_type: state.orderType,
    table_id: state.selectedTableId,
    table_number: state.selectedTableName,
    customer_name: state.customerName || 'Guest',
    customer_phone: state.customerPhone,
    guest_count: state.guestCount,
    cart: state.cart.map((l) => ({ ...l })),
    subtotal: bill.subtotal,
    discount_type: state.discountType,
    discount_value: state.discountValue,
    charge_amount: state.chargeAmount,
    charge_name: state.chargeName,
    held_at: heldAt,
  };
}

function recalled(state: CartState, held: HeldOrder): CartState {
  return {
    ...state,
    cart: Array.isArray(held.cart) ? held.cart.map((l) => ({ ...l })) : [],
    orderType: held.order_type,
    selectedTableId: held.table_id,
    selectedTableName: held.table_number,
    customerName: held.customer_name ?? '',
    customerPhone: held.customer_phone ?? '',
    customerProfile: null,
    guestCount: held.guest_count || 1,
    discountType: held.discount_type ?? 'none',
    discountValue: held.discount_value ?? 0,
    chargeAmount: held.charge_amount ?? 0,
    chargeName: held.charge_name ?? 'Packaging',
    heldOrders: state.heldOrders.filter((h) => h.id !== held.id),
  };
}

export function cartReducer(state: CartState, action: CartAction): CartState {
  switch (action.type) {
    case 'set':
      return { ...state, [action.field]: action.value };
    case 'setTable':
      return { ...state, selectedTableId: action.id, selectedTableName: action.name };
    case 'setDiscount':
      // A new discount drops the approval of the old one unless it comes with its own.
      return {
        ...state,
        discountType: action.discountType,
        discountValue: action.value,
        approvalToken: action.approvalToken ?? '',
      };
    case 'setCharge':
      return { ...state, chargeName: action.name, chargeAmount: action.amount };
    case 'attachProfile': {
      const profile = action.profile;
      // A name filled from the previous match goes with it; a name typed by hand stays.
      const filled =
        state.customerProfile !== null && state.customerName === state.customerProfile.name;
      const name = filled ? '' : state.customerName;
      if (!profile)
        return { ...state, customerProfile: null, customerName: name, pointsRedeemed: 0 };
      const keepName = name !== '' && name !== 'Walk-in Guest';
      return { ...state, customerProfile: profile, customerName: keepName ? name : profile.name };
    }
    case 'add':
      return { ...state, cart: addLine(state, action) };
    case 'reprice': {
      const { lines, changed } = repricedLines(state.cart, action.dishes);
      return changed > 0 ? { ...state, cart: lines } : state;
    }
    case 'quantity':
      return action.quantity <= 0
        ? { ...state, cart: state.cart.filter((l) => l.cart_item_id !== action.id) }
        : {
            ...state,
            cart: state.cart.map((l) =>
              l.cart_item_id === action.id ? { ...l, quantity: action.quantity } : l,
            ),
          };
    case 'notes':
      return {
        ...state,
        cart: state.cart.map((l) =>
          l.cart_item_id === action.id ? { ...l, notes: action.notes || undefined } : l,
        ),
      };
    case 'remove':
      return { ...state, cart: state.cart.filter((l) => l.cart_item_id !== action.id) };
    case 'clear':
      return cleared(state);
    case 'hold':
      if (state.cart.length === 0) return state;
      return {
        ...cleared(state),
        heldOrders: [heldFrom(state, action.id, action.heldAt), ...state.heldOrders],
      };
    case 'recall': {
      const held = state.heldOrders.find((h) => h.id === action.id);
      return held ? recalled(state, held) : state;
    }
    case 'deleteHeld':
      return { ...state, heldOrders: state.heldOrders.filter((h) => h.id !== action.id) };
    case 'tablesLoaded': {
      // A table of another outlet (after a switch) or one removed is no longer a choice.
      const kept = action.tables.some((t) => t.id === state.selectedTableId);
      return {
        ...state,
        tables: action.tables,
        ...(kept ? {} : { selectedTableId: 0, selectedTableName: '' }),
      };
    }
    case 'menusLoaded': {
      // A menu of another outlet (after a switch) or one removed gives way to the active one.
      const active = action.menus.find((m) => m.status === 'active');
      const kept = action.menus.some((m) => m.id === state.selectedMenuId);
      if (kept || (state.selectedMenuId === 0 && !active)) return { ...state, menus: action.menus };
      return { ...state, menus: action.menus, selectedMenuId: active?.id ?? 0 };
    }
  }
}
