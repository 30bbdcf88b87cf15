import { useEffect, useState } from 'react';
import type { CreditNote, FinanceInvoice, FinanceService } from '@/data/finance/finance-service';

/** Where an order's GST documents are read: its invoice's buyer and its credit notes. */
export type GstDocuments = Pick<FinanceService, 'getInvoices' | 'getCreditNotes'>;

export interface OrderDocuments {
  invoice?: FinanceInvoice;
  notes: CreditNote[];
}

/**
 * The issued invoice of an order as the finance service lists it, and the order's credit
 * notes; read again whenever `version` changes (after a refund).
 */
export function useGstDocuments(
  orderId: number,
  documents: GstDocuments,
  version = 0,
): OrderDocuments {
  const [found, setFound] = useState<OrderDocuments>({ notes: [] });
  useEffect(() => {
    let live = true;
    void Promise.all([documents.getInvoices(true), documents.getCreditNotes(orderId)]).then(
      ([invoices, notes]) => {
        if (live) setFound({ invoice: invoices.find((v) => v.order_id === orderId), notes });
      },
    );
    return () => {
      live = false;
    };
  }, [orderId, documents, version]);
  return found;
}
