import { useCallback, useEffect, useRef, useState } from 'react';
import type { customerService, Customer } from '@/data/customers/customer-service';
import type { FinanceService } from '@/data/finance/finance-service';
import type { orderService, Order, OrderDetail } from '@/data/orders/order-service';
import type { SettlementTender } from '../cart/cart';
import type { printBill, printKitchenTicket } from '../printing';

/** An order's GST documents and its refunds. */
export type OrderFinance = Pick<FinanceService, 'getInvoices' | 'getCreditNotes' | 'refundOrder'>;

/** The services the page reads and writes; tests hand in fakes. */
export interface OrdersLogServices {
  orders: Pick<
    typeof orderService,
    'getOrders' | 'getOrderById' | 'updateOrderStatus' | 'recordPayment'
  >;
  customers: Pick<typeof customerService, 'lookupByPhone'>;
  printBill: typeof printBill;
  printKitchenTicket: typeof printKitchenTicket;
  /** The finance service unless given. */
  finance?: OrderFinance;
}

/**
 * The day's orders for one status filter, loaded when opened and when the filter changes, and
 * the one order opened for inspection with its detail and customer. Only the newest list request
 * and the newest opened order may write their answers.
 */
export function useOrdersLog(svc: OrdersLogServices) {
  const [orders, setOrders] = useState<Order[]>([]);
  const [statusFilter, setStatusFilter] = useState('all');
  const [selected, setSelected] = useState<Order | null>(null);
  const [detail, setDetail] = useState<OrderDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [profile, setProfile] = useState<Customer | null>(null);
  /** The back end's refusal of the last status change, shown beside the control. */
  const [statusError, setStatusError] = useState<string | null>(null);

  const listSeq = useRef(0);
  const selectedId = useRef<number | null>(null);

  const load = useCallback(
    async (force: boolean) => {
      const seq = ++listSeq.current;
      const list = await svc.orders.getOrders(statusFilter, force);
      if (seq !== listSeq.current) return;
      setOrders(list);
      setSelected((current) =>
        current ? (list.find((o) => o.id === current.id) ?? current) : current,
      );
    },
    [svc, statusFilter],
  );

  useEffect(() => {
    // Loads when opened and whenever the status filter changes.
    void load(false);
  }, [load]);

  const fetchDetail = useCallback(
    async (id: number) => {
      const fresh = await svc.orders.getOrderById(id);
      if (selectedId.current === id) setDetail(fresh);
      return fresh;
    },
    [svc],
  );

  const openOrder = useCallback(
    async (order: Order) => {
      selectedId.current = order.id;
      setStatusError(null);
      setSelected(order);
      setDetail(null);
      setProfile(null);
      setDetailLoading(true);
      try {
        const fresh = await fetchDetail(order.id);
        const found = fresh?.customer_phone
          ? await svc.customers.lookupByPhone(fresh.customer_phone)
          : null;
        if (selectedId.current === order.id) setProfile(found);
      } finally {
        if (selectedId.current === order.id) setDetailLoading(false);
      }
    },
    [svc, fetchDetail],
  );

  const closeOrder = () => {
    selectedId.current = null;
    setSelected(null);
    setDetail(null);
    setProfile(null);
    setDetailLoading(false);
  };

  const changeStatus = async (id: number, status: string) => {
    setStatusError(null);
    const answer = await svc.orders.updateOrderStatus(id, status);
    if (answer?.refused) {
      setStatusError(answer.refused);
      return;
    }
    await load(true);
    if (selectedId.current === id) {
      setSelected((current) => (current && current.id === id ? { ...current, status } : current));
      await fetchDetail(id);
    }
  };

  /** Reads the list and the opened order again after a write the server answered. */
  const reread = async (orderId: number) => {
    await load(true);
    await fetchDetail(orderId);
  };

  const recordPayment = async (orderId: number, tender: SettlementTender) => {
    const result = await svc.orders.recordPayment(orderId, tender);
    await reread(orderId);
    return result;
  };

  return {
    orders,
    statusFilter,
    setStatusFilter,
    load,
    selected,
    detail,
    detailLoading,
    profile,
    statusError,
    openOrder,
    closeOrder,
    changeStatus,
    recordPayment,
    reread,
  };
}
