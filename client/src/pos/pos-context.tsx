import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { scopeKey } from '@/core/data-scope';
import { useOptionalSession } from '@/core/session';
import { useOutletProfile } from '@/core/use-outlet-profile';
import { customerService, isCompletePhone } from '@/data/customers/customer-service';
import { menuService, pricedFor, sellingOutletId } from '@/data/menu/menu-service';
import {
  orderService,
  type Order,
  type Payment,
  type PaymentOutcome,
} from '@/data/orders/order-service';
import { tableService } from '@/data/tables/table-service';
import {
  computeBill,
  heldAtLabel,
  heldOrderId,
  type Bill,
  type CartDish,
  type CartVariant,
  type DiscountType,
  type OrderType,
  type PricedCartDish,
  type SelectedAddon,
  type SettlementTender,
  repricedLines,
} from './cart/cart';
import { isMenuPriceRefusal, type RepriceDish } from './cart/reprice';
import {
  cartReducer,
  initialCartState,
  type CartAction,
  type CartCustomer,
  type CartMenu,
  type CartState,
  type CartTable,
} from './cart/cart-state';
import { loadHeldOrders, saveHeldOrders } from './cart/held-orders';

export interface POSTable extends CartTable {
  capacity?: number;
  area_name?: string;
}

export interface POSMenu extends CartMenu {
  name: string;
  type?: string;
}

export interface SettlementResult {
  order: Order;
  /** The number the back end issued; null while unpaid in part or not yet sent. */
  invoiceNumber: string | null;
  outcome: PaymentOutcome;
  payment?: Payment;
  /** Still due after a partial payment, when the back end said. */
  amountDue?: number;
}

/** The cart's answer when a dine-in order has no table. */
export const kChooseTable = 'Choose a table';

/** The services the cart talks to; tests hand in fakes. */
export interface POSServices {
  orders: Pick<typeof orderService, 'createOrder' | 'recordPayment'>;
  tables: { getTables(force?: boolean): Promise<POSTable[]> };
  menus: {
    getMenus(force?: boolean): Promise<POSMenu[]>;
    /** The dishes read afresh, to re-price the cart when the server refuses its prices. */
    getMenuItems?(
      categoryId: number,
      search: string,
      dietaryType: string,
      menuId: number,
      force: boolean,
    ): Promise<RepriceDish[]>;
  };
  customers: {
    lookupByPhone(phone: string): Promise<CartCustomer | null | undefined>;
    createOrUpdateCustomer(input: { name: string; phone: string }): Promise<unknown>;
  };
}

const defaultServices: POSServices = {
  orders: orderService,
  tables: tableService,
  menus: menuService,
  customers: customerService,
};

type POSState = CartState<POSTable, POSMenu>;

export interface POSValue extends POSState, Bill {
  setOrderType(type: OrderType): void;
  setSelectedTable(id: number, number: string): void;
  setGuestCount(count: number): void;
  setCustomerName(name: string): void;
  setCustomerPhone(phone: string): void;
  setDeliveryAddress(address: string): void;
  setOrderNotes(notes: string): void;
  /** `approvalToken`: a manager's approval of this discount, sent with the order. */
  setDiscount(type: DiscountType, value: number, approvalToken?: string): void;
  setCustomCharge(name: string, amount: number): void;
  setSelectedMenuId(id: number): void;
  lookupCustomer(phone: string): Promise<CartCustomer | null>;
  applyLoyaltyTierDiscount(): void;
  applyLoyaltyPointsRedeem(points: number): void;
  clearCustomerProfile(): void;
  addToCart(
    item: CartDish,
    variant?: CartVariant | null,
    addons?: SelectedAddon[] | null,
    note?: string | null,
  ): void;
  updateQuantity(lineId: string, quantity: number): void;
  /**
   * Puts every line at its price in `dishes` (priced for the order type now chosen); the number
   * of lines whose price changed.
   */
  repriceCart(dishes: readonly PricedCartDish[]): number;
  updateItemNotes(lineId: string, notes: string): void;
  removeFromCart(lineId: string): void;
  clearCart(): void;
  holdCurrentOrder(): boolean;
  recallHeldOrder(id: string): void;
  deleteHeldOrder(id: string): void;
  sendKOT(): Promise<Order>;
  submitOrder(): Promise<Order>;
  settleOrder(tender: SettlementTender): Promise<SettlementResult>;
  loadTables(): Promise<void>;
  loadMenus(): Promise<void>;
}

const POSContext = createContext<POSValue | null>(null);

export function usePOS(): POSValue {
  const value = useContext(POSContext);
  if (!value) throw new Error('usePOS must be used within POSProvider');
  return value;
}

const kMinLookupLength = 4;

export function POSProvider({
  children,
  services = defaultServices,
}: {
  children: ReactNode;
  services?: POSServices;
}) {
  const [state, setState] = useState<POSState>(
    () => initialCartState(loadHeldOrders()) as POSState,
  );
  // Operations read the latest state through this ref, so an async step never acts on a
  // stale render's cart; every change goes through `apply`, which keeps it current.
  const stateRef = useRef(state);
  const servicesRef = useRef(services);
  const savedHeld = useRef(state.heldOrders);
  const outlet = useOutletProfile();
  const outletRef = useRef(outlet);

  useEffect(() => {
    servicesRef.current = services;
  }, [services]);

  useEffect(() => {
    outletRef.current = outlet;
  }, [outlet]);

  useEffect(() => {
    if (savedHeld.current === state.heldOrders) return;
    savedHeld.current = state.heldOrders;
    saveHeldOrders(state.heldOrders);
  }, [state.heldOrders]);

  const ops = useMemo(() => {
    const apply = (action: CartAction) => {
      stateRef.current = cartReducer(stateRef.current, action) as POSState;
      setState(stateRef.current);
    };
    const set = <K extends Extract<CartAction, { type: 'set' }>['field']>(
      field: K,
      value: CartState[K],
    ) => apply({ type: 'set', field, value } as CartAction);

    const lookupCustomer = async (phone: string): Promise<CartCustomer | null> => {
      set('customerPhone', phone);
      if (!isCompletePhone(phone)) {
        apply({ type: 'attachProfile', profile: null });
        return null;
      }
      const found = (await servicesRef.current.customers.lookupByPhone(phone)) ?? null;
      // An answer for a number the cashier has changed since is stale.
      if (stateRef.current.customerPhone !== phone) return null;
      apply({ type: 'attachProfile', profile: found });
      return found;
    };

    const saveCustomer = async (name: string, phone: string) => {
      if (phone.length >= kMinLookupLength) {
        await servicesRef.current.customers.createOrUpdateCustomer({
          name: name || 'Guest Customer',
          phone,
        });
      }
    };

    /**
     * After the server refused a line's price as not the menu's (the menu changed since the
     * terminal read it): reads the menu afresh, re-prices the cart by it and says so.
     */
    const repriceAfter = async (refusal: string): Promise<Error> => {
      const s = stateRef.current;
      try {
        const dishes =
          (await servicesRef.current.menus.getMenuItems?.(0, '', 'all', 0, true)) ?? [];
        const priced = pricedFor(dishes, sellingOutletId(), s.orderType);
        if (repricedLines(s.cart, priced).changed === 0) return new Error(refusal);
        apply({ type: 'reprice', dishes: priced });
        return new Error(
          `${refusal}. The menu has changed: the cart now shows the current prices. Check the bill and place the order again.`,
        );
      } catch {
        return new Error(refusal);
      }
    };

    const placeOrder = async (name: string, phone: string): Promise<Order> => {
      try {
        return await sendOrder(name, phone);
      } catch (err) {
        if (err instanceof Error && isMenuPriceRefusal(err.message)) {
          throw await repriceAfter(err.message);
        }
        throw err;
      }
    };

    const sendOrder = async (name: string, phone: string): Promise<Order> => {
      const s = stateRef.current;
      const bill = computeBill(s.cart, s.discountType, s.discountValue, s.chargeAmount);
      const dineIn = s.orderType === 'dine_in';
      return servicesRef.current.orders.createOrder(
        s.cart,
        s.orderType,
        dineIn ? s.selectedTableId : undefined,
        name,
        phone,
        { discount: bill.discountAmount, charge: s.chargeAmount },
        {
          ...(dineIn ? { guest_count: s.guestCount } : {}),
          ...(s.orderNotes.trim() ? { notes: s.orderNotes.trim() } : {}),
          ...(s.orderType === 'delivery' && s.deliveryAddress.trim()
            ? { delivery_address: s.deliveryAddress.trim() }
            : {}),
          ...(s.customerProfile?.id ? { customer_id: s.customerProfile.id } : {}),
          ...(s.approvalToken ? { approval_token: s.approvalToken } : {}),
        },
      );
    };

    /** Refuses what cannot be placed before anything is sent or saved. */
    const checkPlaceable = (s: POSState) => {
      if (s.cart.length === 0) throw new Error('Order cart is empty');
      if (s.orderType === 'dine_in' && !s.tables.some((t) => t.id === s.selectedTableId)) {
        throw new Error(kChooseTable);
      }
    };

    const sendKOT = async (): Promise<Order> => {
      const s = stateRef.current;
      checkPlaceable(s);
      await saveCustomer(s.customerName, s.customerPhone);
      const order = await placeOrder(s.customerName, s.customerPhone);
      apply({ type: 'clear' });
      return order;
    };

    const settleOrder = async (tender: SettlementTender): Promise<SettlementResult> => {
      const s = stateRef.current;
      checkPlaceable(s);
      const phone = s.customerPhone || tender.customer_phone || '';
      const name = s.customerName || tender.customer_name || '';
      await saveCustomer(name, phone);
      const order = await placeOrder(name, phone);
      const paid = await servicesRef.current.orders.recordPayment(order.id, {
        method: tender.method,
        amount: tender.amount,
        transaction_ref: tender.transaction_ref,
        card_last4: tender.card_last4,
        cash_tendered: tender.cash_tendered,
        change_amount: tender.change_amount,
        ...(tender.points_redeemed ? { loyalty_points_redeemed: tender.points_redeemed } : {}),
      });
      apply({ type: 'clear' });
      const result: SettlementResult = {
        order,
        invoiceNumber: paid.invoice?.invoice_number ?? null,
        outcome: paid.outcome ?? (paid.invoice ? 'settled' : 'queued'),
        payment: paid.payment,
      };
      if (paid.amount_due !== undefined) result.amountDue = paid.amount_due;
      return result;
    };

    // An answer read for the outlet the terminal has since left is dropped: the load the
    // switch started brings the new outlet's.
    const loadTables = async () => {
      const scope = scopeKey();
      try {
        const tables = await servicesRef.current.tables.getTables(false);
        if (scope !== scopeKey()) return;
        apply({ type: 'tablesLoaded', tables: Array.isArray(tables) ? tables : [] });
      } catch (err) {
        console.warn('Failed to load tables in POSContext:', err);
      }
    };

    const loadMenus = async () => {
      const scope = scopeKey();
      try {
        const menus = await servicesRef.current.menus.getMenus(false);
        if (scope !== scopeKey()) return;
        apply({ type: 'menusLoaded', menus: Array.isArray(menus) ? menus : [] });
      } catch (err) {
        console.warn('Failed to load menus in POSContext:', err);
      }
    };

    return {
      setOrderType: (v: OrderType) => set('orderType', v),
      setSelectedTable: (id: number, name: string) => apply({ type: 'setTable', id, name }),
      setGuestCount: (v: number) => set('guestCount', v),
      setCustomerName: (v: string) => set('customerName', v),
      setCustomerPhone: (v: string) => set('customerPhone', v),
      setDeliveryAddress: (v: string) => set('deliveryAddress', v),
      setOrderNotes: (v: string) => set('orderNotes', v),
      setDiscount: (discountType: DiscountType, value: number, approvalToken?: string) =>
        apply({ type: 'setDiscount', discountType, value, approvalToken }),
      setCustomCharge: (name: string, amount: number) => apply({ type: 'setCharge', name, amount }),
      setSelectedMenuId: (v: number) => set('selectedMenuId', v),
      lookupCustomer,
      applyLoyaltyTierDiscount: () => {
        const pct = stateRef.current.customerProfile?.tier_discount_percent ?? 0;
        if (pct > 0) apply({ type: 'setDiscount', discountType: 'percentage', value: pct });
      },
      applyLoyaltyPointsRedeem: (points: number) => {
        const profile = stateRef.current.customerProfile;
        if (!profile || !(points > 0)) return;
        // Whole points, no more than the balance; the bill caps them at settlement.
        set('pointsRedeemed', Math.floor(Math.min(points, profile.loyalty_points ?? 0)));
      },
      clearCustomerProfile: () => apply({ type: 'attachProfile', profile: null }),
      addToCart: (
        item: CartDish,
        variant?: CartVariant | null,
        addons?: SelectedAddon[] | null,
        note?: string | null,
      ) => apply({ type: 'add', item, variant, addons, note }),
      updateQuantity: (id: string, quantity: number) => apply({ type: 'quantity', id, quantity }),
      repriceCart: (dishes: readonly PricedCartDish[]) => {
        const { changed } = repricedLines(stateRef.current.cart, dishes);
        if (changed > 0) apply({ type: 'reprice', dishes });
        return changed;
      },
      updateItemNotes: (id: string, notes: string) => apply({ type: 'notes', id, notes }),
      removeFromCart: (id: string) => apply({ type: 'remove', id }),
      clearCart: () => apply({ type: 'clear' }),
      holdCurrentOrder: () => {
        if (stateRef.current.cart.length === 0) return false;
        const now = new Date();
        apply({
          type: 'hold',
          id: heldOrderId(now.getTime()),
          heldAt: heldAtLabel(now, outletRef.current),
        });
        return true;
      },
      recallHeldOrder: (id: string) => {
        const held = stateRef.current.heldOrders.find((h) => h.id === id);
        if (!held) return;
        apply({ type: 'recall', id });
        if (held.customer_phone) void lookupCustomer(held.customer_phone);
      },
      deleteHeldOrder: (id: string) => apply({ type: 'deleteHeld', id }),
      sendKOT,
      submitOrder: sendKOT,
      settleOrder,
      loadTables,
      loadMenus,
    };
  }, []);

  // Tables and menus belong to the outlet: loaded at start and again after every outlet switch
  // or sign-in to another business (the cart is kept; a table of the old outlet is let go).
  const session = useOptionalSession();
  const outletKey = session ? `${session.business?.id}.${session.selectedLocationId}` : '';
  useEffect(() => {
    void ops.loadTables();
    void ops.loadMenus();
  }, [ops, outletKey]);

  const bill = useMemo(
    () => computeBill(state.cart, state.discountType, state.discountValue, state.chargeAmount),
    [state.cart, state.discountType, state.discountValue, state.chargeAmount],
  );

  const value = useMemo<POSValue>(() => ({ ...state, ...bill, ...ops }), [state, bill, ops]);
  return <POSContext.Provider value={value}>{children}</POSContext.Provider>;
}
