#pragma once
// GST documents of an outlet: its invoices (with their buyer), refunds of paid orders with the
// credit notes they issue, payments as a list, and the stored documents of a month from which
// GSTR-1 is computed. Rows come back as values; the answers' JSON is written by the API.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/gst.h"
#include "server/src/store/database.h"
#include "server/src/store/order_types.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct InvoiceRow {
  std::int64_t id = 0, order_id = 0;
  std::string invoice_number, order_number, invoice_date, status, supply_kind, customer_name,
      buyer_gstin, buyer_name, place_of_supply, eco_gstin, eco_name, payment_method, created_at;
  std::int64_t subtotal = 0, discount = 0, charge = 0, cgst = 0, sgst = 0, igst = 0, tax = 0,
               total = 0, credited = 0;  // paise; credited: by its credit notes
};

struct CreditLine {
  std::int64_t order_item_id = 0, quantity = 0, amount = 0;  // amount: the line's gross, paise
  std::string item_name;
};
struct TenderRefundRow {
  std::string method;
  std::int64_t amount = 0;  // paise
};
struct CreditNoteRow {
  std::int64_t id = 0, order_id = 0, invoice_id = 0;
  std::string note_number, order_number, invoice_number, invoice_date, note_date, reason, issued_by,
      supply_kind, buyer_gstin, buyer_name, place_of_supply, created_at;
  std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0, loyalty_points_reversed = 0;
  std::vector<CreditLine> lines;
  std::vector<TenderRefundRow> refunds;
};

struct RefundLineInput {
  std::int64_t order_item_id = 0, quantity = 0;
};
struct RefundInput {
  std::vector<RefundLineInput> lines;  // empty: everything not yet refunded
  std::string reason;
  std::optional<std::int64_t> shift_id;  // the register it is given from; see register_shift_of
};
// A refund's answer: its credit note and the order after it.
struct Refund {
  CreditNoteRow note;
  OrderRow order;
};

struct BuyerInput {
  std::int64_t order_id = 0;
  std::string gstin, name, place_of_supply;
};

// The outlet's stored documents of one month, for GSTR-1.
struct Gstr1Source {
  std::string outlet_state, outlet_gstin, outlet_name;
  std::vector<domain::Gstr1Doc> invoices, notes;
};

class GstStore {
 public:
  GstStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The outlet's invoices of the last `days` days, newest first.
  Result<std::vector<InvoiceRow>> invoices(const Tenant& t, int days);
  // The invoice of a paid order, made a registered buyer's: its GSTIN, name and place of supply.
  // Refused: an order not yet paid (409), an aggregator's order (409), an invoice with credit
  // notes (409).
  Result<InvoiceRow> set_buyer(const Tenant& t, const BuyerInput& in);
  // The outlet's payments (and refunds, as negative amounts) of the last `days` days, newest
  // first, each with its order's number.
  Result<std::vector<PaymentRow>> payments(const Tenant& t, int days);
  // The outlet's credit notes of the last `days` days, newest first.
  Result<std::vector<CreditNoteRow>> credit_notes(const Tenant& t, int days);
  // Refunds lines of a paid order (all that is left when none are named) with a credit note of
  // the outlet's series for the financial year of now; reverses the payments by tender (newest
  // tender first), the loyalty points the refunded money earned (and gives back points that paid
  // for it), and the stock the lines' recipes took. 201. Refused: an order not paid (409), lines
  // not of the order or above what is left of them (400), more than was paid and not yet
  // refunded (409), and those of register_shift_of. The acting member `by` is recorded on the note
  // and in the manager audit trail; the money back is counted in the register shift it is
  // given from.
  Result<Created> refund(const Tenant& t, const ActingStaff& by, std::int64_t order_id,
                         const RefundInput& in, const std::optional<Idempotency>& idem,
                         const Answer<Refund>& answer);
  // The invoices and credit notes of `period` ("YYYY-MM", the outlet's months).
  Result<Gstr1Source> gstr1_source(const Tenant& t, const std::string& period);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
