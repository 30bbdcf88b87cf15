/*
 * Computes the GST side of invoices and credit notes: how tax splits by state, how much of an
 * invoice a credit note takes back, how a refund spreads over tenders, and the GSTR-1 figures.
 * Amounts are whole numbers, and proportional parts are rounded in share. An empty state code
 * means unknown and is treated as a supply within the state. compute_gstr1 brings the documents
 * together: it adds invoices, subtracts notes and hands both lists to document_ranges for the
 * number series.
 */
#include "server/src/domain/gst.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "server/src/domain/numbering.h"
#include "server/src/domain/validation.h"

namespace zelmora::domain {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// x × num ÷ den to the nearest whole, halves away from zero; 0 when den is 0.
std::int64_t share(std::int64_t x, std::int64_t num, std::int64_t den) {
  if (den <= 0) return 0;
  // The product is taken in 128 bits because multiplying two 64-bit amounts can overflow 64.
  // Adding half of den rounds halves up: 5 × 1 ÷ 2 is (5 + 1) / 2 = 3.
  __int128 p = static_cast<__int128>(x) * num;
  __int128 q = (p + den / 2) / den;
  return static_cast<std::int64_t>(q);
}

void add(Gstr1Totals& t, const Gstr1Doc& d, int sign) {
  t.taxable += sign * d.amounts.taxable;
  t.cgst += sign * d.amounts.cgst;
  t.sgst += sign * d.amounts.sgst;
  t.igst += sign * d.amounts.igst;
  t.value += sign * d.amounts.total;
  t.quantity += sign * d.quantity;
}

bool inter_state(const Gstr1Doc& d, std::string_view outlet_state) {
  return !d.place_of_supply.empty() && !outlet_state.empty() && d.place_of_supply != outlet_state;
}

}  // namespace

std::string_view supply_kind_name(SupplyKind k) {
  switch (k) {
    case SupplyKind::kB2b:
      return "b2b";
    case SupplyKind::kEco:
      return "eco_9_5";
    case SupplyKind::kB2c:
      break;
  }
  return "b2c";
}

std::optional<SupplyKind> supply_kind_named(std::string_view name) {
  // Matching through supply_kind_name keeps the two directions in step; a new kind must be added
  // to this list or its name will not be found.
  for (SupplyKind k : {SupplyKind::kB2b, SupplyKind::kB2c, SupplyKind::kEco}) {
    if (supply_kind_name(k) == name) return k;
  }
  return std::nullopt;
}

Bill without_gst(Bill bill) {
  bill.cgst = bill.sgst = bill.tax = 0;
  bill.total = bill.taxable;
  return bill;
}

TaxSplit split_tax(std::int64_t cgst, std::int64_t sgst, std::string_view place_of_supply,
                   std::string_view outlet_state) {
  if (!place_of_supply.empty() && !outlet_state.empty() && place_of_supply != outlet_state) {
    // Across states the two halves become one IGST amount: 250 and 250 give 500, so the tax sum
    // does not change.
    return {0, 0, cgst + sgst};
  }
  return {cgst, sgst, 0};
}

Result<std::string> place_of_supply(std::string_view given, std::string_view outlet_state,
                                    std::string_view outlet_gstin) {
  // A given code that is invalid is refused, not replaced by the outlet's.
  if (!given.empty()) {
    if (!is_valid_state_code(std::string(given))) {
      return Error::invalid("place_of_supply: must be a two-digit GST state code such as 29");
    }
    return std::string(given);
  }
  if (is_valid_state_code(std::string(outlet_state))) return std::string(outlet_state);
  if (outlet_gstin.size() >= 2 && is_valid_state_code(std::string(outlet_gstin.substr(0, 2)))) {
    return std::string(outlet_gstin.substr(0, 2));
  }
  // Unknown is a success with empty text, for which split_tax keeps CGST and SGST.
  return std::string();
}

Result<std::string> parse_period(std::string_view text) {
  auto refuse = [] { return Error::invalid("period_month: must be a month written YYYY-MM"); };
  if (text.size() != 7 || text[4] != '-' || !all_digits(text.substr(0, 4)) ||
      !all_digits(text.substr(5, 2))) {
    return refuse();
  }
  int year = std::stoi(std::string(text.substr(0, 4)));
  int month = std::stoi(std::string(text.substr(5, 2)));
  if (year < 2000 || year > 2099 || month < 1 || month > 12) return refuse();
  return std::string(text);
}

Result<std::string> credit_note_number(const std::string& fy, std::int64_t sequence) {
  if (sequence < 1) return Error::internal("Credit note sequence must start at 1");
  char buf[48];
  // The width pads but does not cut: 42 becomes 000042 and 1000000 takes seven digits, which is
  // why the finished text is checked again.
  std::snprintf(buf, sizeof buf, "CN-%s-%06lld", fy.c_str(), static_cast<long long>(sequence));
  if (!is_valid_invoice_number(buf)) {
    return Error::conflict("Credit note numbers for this outlet and financial year are exhausted");
  }
  return std::string(buf);
}

DocAmounts credit_share(const DocAmounts& invoice, const DocAmounts& credited,
                        std::int64_t lines_gross, std::int64_t subtotal, bool final) {
  DocAmounts left{invoice.taxable - credited.taxable, invoice.cgst - credited.cgst,
                  invoice.sgst - credited.sgst, invoice.igst - credited.igst,
                  invoice.total - credited.total};
  // The last note takes whatever is left, so rounding strands nothing: a taxable 10000 credited in
  // thirds gives 3333, 3333 and then 3334.
  if (final) return left;
  auto part = [&](std::int64_t whole, std::int64_t remaining) {
    // std::clamp needs remaining to be at least 0, so credited must not exceed invoice in any
    // part.
    return std::clamp<std::int64_t>(share(whole, lines_gross, subtotal), 0, remaining);
  };
  DocAmounts out;
  out.taxable = part(invoice.taxable, left.taxable);
  out.cgst = part(invoice.cgst, left.cgst);
  out.sgst = part(invoice.sgst, left.sgst);
  out.igst = part(invoice.igst, left.igst);
  // The total is built from the rounded parts so that the note adds up, and is capped at what the
  // invoice has left.
  out.total = std::min(out.taxable + out.cgst + out.sgst + out.igst, left.total);
  return out;
}

Result<std::vector<TenderRefund>> allocate_refund(std::int64_t amount,
                                                  const std::vector<TenderBalance>& tenders) {
  std::int64_t available = 0;
  for (const auto& t : tenders) available += std::max<std::int64_t>(0, t.refundable);
  if (amount > available) {
    return Error::conflict("A refund of " + rupees_text(amount) + " is more than the " +
                           rupees_text(available) + " paid and not yet refunded");
  }
  std::vector<TenderRefund> out;
  std::int64_t left = amount;
  for (const auto& t : tenders) {
    if (left == 0) break;
    // Tenders are used up in the order given: 500 against 300 and 400 takes 300, then 200. The
    // check above ensures they can cover the amount.
    std::int64_t take = std::min(left, std::max<std::int64_t>(0, t.refundable));
    if (take == 0) continue;
    out.push_back({t.method, take});
    left -= take;
  }
  return out;
}

std::vector<DocRange> document_ranges(const std::vector<const Gstr1Doc*>& docs) {
  struct Series {
    std::int64_t low = 0, high = 0, issued = 0;
    std::string from, to;
  };
  std::map<std::string, Series> by_prefix;
  for (const Gstr1Doc* d : docs) {
    std::size_t cut = d->number.size();
    while (cut > 0 && d->number[cut - 1] >= '0' && d->number[cut - 1] <= '9') --cut;
    std::string digits = d->number.substr(cut);
    // Fifteen digits fit std::stoll with room to spare; a number with no trailing digits, or with
    // more than fifteen, joins no range.
    if (digits.empty() || digits.size() > 15) continue;
    std::int64_t seq = std::stoll(digits);
    auto [it, fresh] = by_prefix.try_emplace(d->number.substr(0, cut));
    Series& s = it->second;
    // The first document of a prefix sets both ends, as the zeros in Series are not real sequence
    // numbers.
    if (fresh || seq < s.low) s.low = seq, s.from = d->number;
    if (fresh || seq > s.high) s.high = seq, s.to = d->number;
    if (!d->cancelled) ++s.issued;
  }
  std::vector<DocRange> out;
  for (const auto& [prefix, s] : by_prefix) {
    std::int64_t total = s.high - s.low + 1;
    // The last figure counts cancelled documents and gaps alike: INV-7 and a cancelled INV-9 span
    // 3 numbers with 1 issued, so it is 2.
    out.push_back({s.from, s.to, total, total - s.issued});
  }
  return out;
}

// The result keeps pointers into invoices and notes, so both vectors must outlive it and stay
// unmodified.
Gstr1 compute_gstr1(const std::vector<Gstr1Doc>& invoices, const std::vector<Gstr1Doc>& notes,
                    std::string_view outlet_state) {
  Gstr1 g;
  g.outlet_state = std::string(outlet_state);
  std::map<std::string, B2csRow> b2cs;
  std::map<std::string, EcoRow> eco;
  auto b2cs_row = [&](const Gstr1Doc& d) -> B2csRow& {
    B2csRow& r = b2cs[d.place_of_supply];
    r.place_of_supply = d.place_of_supply;
    r.inter_state = inter_state(d, outlet_state);
    return r;
  };
  auto eco_row = [&](const Gstr1Doc& d) -> EcoRow& {
    EcoRow& r = eco[d.eco_gstin];
    r.eco_gstin = d.eco_gstin;
    return r;
  };
  std::vector<const Gstr1Doc*> all_invoices, all_notes;
  for (const Gstr1Doc& d : invoices) {
    // Taken before the cancelled check, because a cancelled invoice still uses up a number in its
    // series.
    all_invoices.push_back(&d);
    if (d.cancelled) continue;
    switch (d.kind) {
      case SupplyKind::kB2b:
        add(g.b2b, d, 1);
        add(g.hsn_b2b, d, 1);
        g.b2b_invoices.push_back(&d);
        break;
      case SupplyKind::kB2c:
        add(g.b2c, d, 1);
        add(g.hsn_b2c, d, 1);
        // A sale at exactly the limit stays in the summary rows; an inter-state one above it is
        // listed singly, yet still counts in the b2c totals added above.
        if (inter_state(d, outlet_state) && d.amounts.total > kB2clLimitPaise) {
          g.b2cl_invoices.push_back(&d);
        } else {
          add(b2cs_row(d).t, d, 1);
        }
        break;
      case SupplyKind::kEco:
        add(g.eco, d, 1);
        add(eco_row(d).t, d, 1);
        break;
    }
  }
  for (const Gstr1Doc& d : notes) {
    all_notes.push_back(&d);
    if (d.cancelled) continue;
    switch (d.kind) {
      case SupplyKind::kB2b:
        add(g.b2b, d, -1);
        add(g.hsn_b2b, d, -1);
        g.b2b_notes.push_back(&d);
        break;
      case SupplyKind::kB2c:
        add(g.b2c, d, -1);
        add(g.hsn_b2c, d, -1);
        add(b2cs_row(d).t, d, -1);
        break;
      case SupplyKind::kEco:
        add(g.eco, d, -1);
        add(eco_row(d).t, d, -1);
        break;
    }
  }
  auto by_buyer = [](const Gstr1Doc* a, const Gstr1Doc* b) {
    return std::tie(a->buyer_gstin, a->number) < std::tie(b->buyer_gstin, b->number);
  };
  std::sort(g.b2b_invoices.begin(), g.b2b_invoices.end(), by_buyer);
  std::sort(g.b2b_notes.begin(), g.b2b_notes.end(), by_buyer);
  for (auto& [pos, row] : b2cs) g.b2cs.push_back(row);
  for (auto& [gstin, row] : eco) g.eco_rows.push_back(row);
  g.invoice_ranges = document_ranges(all_invoices);
  g.note_ranges = document_ranges(all_notes);
  return g;
}

}  // namespace zelmora::domain
