import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { kPrintRootId } from '@/core/print-html';
import { normalizeCreditNote, normalizeInvoice } from '@/data/finance/finance-service';
import type { OrderDetail } from '@/data/orders/order-service';
import { InvoiceDialog, type GstDocuments } from './invoice-dialog';

const detail = {
  id: 42,
  order_number: 'ORD-42',
  order_type: 'takeaway',
  customer_name: 'Walk-in Guest',
  customer_phone: '',
  status: 'completed',
  payment_status: 'paid',
  invoice_number: 'INV-2627-000007',
  created_at: '2026-08-14T10:00:00Z',
  subtotal: 700,
  tax_total: 35,
  discount_total: 0,
  charge_total: 0,
  grand_total: 735,
  items: [{ id: 1, item_name: 'Thali', quantity: 1, unit_price: 700, total_price: 700 }],
  invoices: [{ invoice_number: 'INV-2627-000007', invoice_date: '2026-08-14T10:00:00Z' }],
  payments: [{ method: 'cash' }],
} as unknown as OrderDetail;

const documents: GstDocuments = {
  getInvoices: () =>
    Promise.resolve([
      normalizeInvoice({
        order_id: 42,
        invoice_number: 'INV-2627-000007',
        customer_name: 'Acme Traders',
        customer_gstin: '27AAPFU0939F1ZV',
        place_of_supply: '27',
        tax_amount: 35,
        igst_amount: 35,
        cgst_amount: 0,
        sgst_amount: 0,
      }),
    ]),
  getCreditNotes: (orderId) =>
    Promise.resolve(
      orderId === 42
        ? [
            normalizeCreditNote({
              id: 3,
              order_id: 42,
              credit_note_number: 'CN-2627-000001',
              invoice_number: 'INV-2627-000007',
              invoice_date: '2026-08-14T10:00:00Z',
              note_date: '2026-08-15T10:00:00Z',
              reason: 'Wrong dish',
              lines: [{ item_name: 'Thali', quantity: 1, amount: 700 }],
              taxable_value: 700,
              igst_amount: 35,
              total_amount: 735,
            }),
          ]
        : [],
    ),
};

describe('the invoice dialog of a B2B order with a credit note', () => {
  afterEach(() => document.getElementById(kPrintRootId)?.remove());

  it('bills the registered buyer and prints both A4 documents with the server figures', async () => {
    vi.spyOn(window, 'print').mockImplementation(() => undefined);
    render(<InvoiceDialog open detail={detail} onClose={() => undefined} documents={documents} />);
    await screen.findByText('GSTIN: 27AAPFU0939F1ZV');
    expect(screen.getByText('Acme Traders')).toBeTruthy();

    await userEvent.click(screen.getByRole('button', { name: /Print Tax Invoice \(A4\)/ }));
    await waitFor(() => expect(document.getElementById(kPrintRootId)).not.toBeNull());
    const invoice = document.getElementById(kPrintRootId)?.textContent ?? '';
    expect(invoice).toContain('Billed To (Registered Buyer):');
    expect(invoice).toContain('Place of Supply: Maharashtra (27)');
    expect(invoice).toContain('IGST (5%):₹35.00');

    await userEvent.click(
      screen.getByRole('button', { name: 'Print Credit Note CN-2627-000001 (A4)' }),
    );
    await waitFor(() =>
      expect(document.getElementById(kPrintRootId)?.textContent).toContain('CREDIT NOTE'),
    );
    const note = document.getElementById(kPrintRootId)?.textContent ?? '';
    expect(note).toContain('Invoice No: INV-2627-000007');
    expect(note).toContain('Reason: Wrong dish');
    expect(note).toContain('TOTAL CREDIT:₹735.00');
  });
});
