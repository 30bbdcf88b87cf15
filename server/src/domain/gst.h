#pragma once
// GST on a restaurant's documents: who an invoice is to (a registered buyer, a consumer, or a
// supply through an e-commerce operator that pays the tax itself), how its tax splits between
// the centre, the state and the union, what a credit note for part of it carries, and the
// monthly GSTR-1 figures of an outlet. Pure rules over paise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/domain/money.h"
#include "server/src/domain/result.h"

namespace zelmora::domain {

// The one service a restaurant supplies, at GST 5 %.
inline constexpr std::string_view kRestaurantSac = "996331";
inline constexpr std::string_view kRestaurantSacText = "Restaurant & Catering Services";
inline constexpr std::int64_t kRestaurantRatePercent = 5;

// To whom a document is: a buyer with a GSTIN, a consumer, or a consumer served through an
// e-commerce operator that pays the GST itself (no tax on the restaurant's bill).
enum class SupplyKind { kB2b, kB2c, kEco };
std::string_view supply_kind_name(SupplyKind k);  // "b2b", "b2c", "eco_9_5"
std::optional<SupplyKind> supply_kind_named(std::string_view name);

// The bill of a supply through an e-commerce operator under section 9(5): the operator pays the
// GST, so the restaurant's bill carries none and its total is the taxable amount.
Bill without_gst(Bill bill);

// The tax of a document split by where it is supplied: within the outlet's state CGST and SGST
// (as the bill has them), across states the same tax as IGST.
struct TaxSplit {
  std::int64_t cgst = 0, sgst = 0, igst = 0;
};
TaxSplit split_tax(std::int64_t cgst, std::int64_t sgst, std::string_view place_of_supply,
                   std::string_view outlet_state);

// The place of supply of an invoice: the one given (a valid state code), else the outlet's state
// code, else the state of the outlet's GSTIN; "" when none is known. A 400 naming
// place_of_supply for a code that is not a state's.
Result<std::string> place_of_supply(std::string_view given, std::string_view outlet_state,
                                    std::string_view outlet_gstin);

// "YYYY-MM" when `text` is a month of 2000 to 2099 written so; a 400 naming period_month.
Result<std::string> parse_period(std::string_view text);

// "CN-2526-000042": the outlet's credit notes of a financial year, at most 16 characters.
Result<std::string> credit_note_number(const std::string& fy, std::int64_t sequence);

// The amounts of a document in paise; `taxable` is what the tax is on.
struct DocAmounts {
  std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0;
};

// What a credit note for lines worth `lines_gross` (of the bill's `subtotal` of lines) takes
// back of `invoice`, after the earlier notes `credited`: each amount in proportion, rounded to
// the nearest paisa, or, when `final` (nothing is left to refund after it), exactly what is
// left, so that the notes of an invoice add up to it.
DocAmounts credit_share(const DocAmounts& invoice, const DocAmounts& credited,
                        std::int64_t lines_gross, std::int64_t subtotal, bool final);

// One refund of one tender: what was paid by it, less what was refunded, is what it can give back.
struct TenderBalance {
  std::string method;  // cash, upi, card or loyalty (points, one rupee a point)
  std::int64_t refundable = 0;
};
struct TenderRefund {
  std::string method;
  std::int64_t amount = 0;
};
// `amount` spread over the tenders in the order given, each up to what it can give back. A 409
// when the tenders together cannot give it back (more than was paid and not yet refunded).
Result<std::vector<TenderRefund>> allocate_refund(std::int64_t amount,
                                                  const std::vector<TenderBalance>& tenders);

// ---- GSTR-1

// An invoice or credit note of the period as stored.
struct Gstr1Doc {
  std::string number, date;  // date "YYYY-MM-DD" in the outlet's zone
  SupplyKind kind = SupplyKind::kB2c;
  std::string buyer_gstin, buyer_name, place_of_supply, eco_gstin;
  DocAmounts amounts;
  std::int64_t quantity = 0;  // items sold (or refunded)
  bool cancelled = false;
  // Credit notes only: the invoice it reduces.
  std::string invoice_number, invoice_date;
};

struct Gstr1Totals {
  std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, value = 0, quantity = 0;
};

// B2C (small) supplies of one place of supply and rate, net of their credit notes.
struct B2csRow {
  std::string place_of_supply;
  bool inter_state = false;
  Gstr1Totals t;
};

// Supplies through one e-commerce operator under section 9(5), net of their credit notes.
struct EcoRow {
  std::string eco_gstin;
  Gstr1Totals t;
};

// A document series of the period: its first and last number and how many it issued.
struct DocRange {
  std::string from, to;
  std::int64_t total = 0, cancelled = 0;
};

struct Gstr1 {
  std::string outlet_state;
  Gstr1Totals b2b, b2c, eco;  // net of the period's credit notes
  Gstr1Totals hsn_b2b, hsn_b2c;
  std::vector<const Gstr1Doc*> b2b_invoices;   // by buyer GSTIN, then number
  std::vector<const Gstr1Doc*> b2b_notes;      // likewise
  std::vector<const Gstr1Doc*> b2cl_invoices;  // inter-state consumer invoices above the limit
  std::vector<B2csRow> b2cs;                   // by place of supply
  std::vector<EcoRow> eco_rows;                // by operator GSTIN
  std::vector<DocRange> invoice_ranges, note_ranges;
};

// Inter-state invoices to consumers above this value are reported one by one.
inline constexpr std::int64_t kB2clLimitPaise = 1'00'000'00;

// The period's figures from its invoices and credit notes (the documents must outlive the
// answer). Cancelled invoices count only in the document ranges; credit notes reduce the figures
// of their own period.
Gstr1 compute_gstr1(const std::vector<Gstr1Doc>& invoices, const std::vector<Gstr1Doc>& notes,
                    std::string_view outlet_state);

// The first and last of consecutive document numbers ending in digits, per series (the text
// before the digits), with the gaps between them counted as cancelled.
std::vector<DocRange> document_ranges(const std::vector<const Gstr1Doc*>& docs);

}  // namespace zelmora::domain
