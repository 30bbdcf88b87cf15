// /v2/invoices, GET /v2/payments, /v2/credit-notes, POST /v2/orders/{id}/refund and the GSTR-1
// report with its two files: /v2/tax/gstr1-report[/export] and /v2/tax/gstr1-return.
#include <nlohmann/json.hpp>

#include "server/src/api/fields.h"
#include "server/src/api/order_wire.h"
#include "server/src/api/routes.h"
#include "server/src/domain/gst.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using domain::from_paise;
using domain::Gstr1;
using domain::Gstr1Doc;
using domain::Gstr1Totals;
using ordered = nlohmann::ordered_json;
using store::BuyerInput;
using store::RefundInput;
using store::RefundLineInput;

// The offline tool's file version this server writes (GSTN's GSTR-1 save format v4.0, with the
// HSN table split into B2B and B2C).
constexpr const char* kReturnFileVersion = "GST3.2.1";
// Checked before any line is read, so an oversized list is refused without parsing its entries.
constexpr std::size_t kMaxRefundLines = 500;

// ---- answers

json invoice_json(const store::InvoiceRow& v) {
  // The row holds its supply kind as text, so it is compared with the domain's own names. The
  // flags choose the names shown: a B2B invoice shows the buyer's name when there is one, and an
  // aggregator name appears only on an e-commerce supply.
  bool b2b = v.supply_kind == domain::supply_kind_name(domain::SupplyKind::kB2b);
  bool eco = v.supply_kind == domain::supply_kind_name(domain::SupplyKind::kEco);
  // Worked out in paise before conversion: 10000 - 1000 + 500 gives 9500, sent as 95 rupees. A
  // discount larger than subtotal and charge together gives 0, not a negative value.
  std::int64_t taxable = std::max<std::int64_t>(0, v.subtotal - v.discount + v.charge);
  // Tax and status each go out under two names (tax_amount and total_tax, status and
  // payment_status) filled from one column, so a change to one must be made to its twin.
  return {{"id", v.id},
          {"invoice_number", v.invoice_number},
          {"order_id", v.order_id},
          {"order_number", v.order_number},
          {"customer_name", b2b && !v.buyer_name.empty() ? v.buyer_name : v.customer_name},
          {"customer_gstin", v.buyer_gstin},
          {"place_of_supply", v.place_of_supply},
          {"supply_type", v.supply_kind},
          {"aggregator_name", eco ? v.eco_name : ""},
          {"aggregator_gstin", v.eco_gstin},
          {"invoice_date", v.invoice_date},
          {"subtotal", from_paise(v.subtotal)},
          {"discount_amount", from_paise(v.discount)},
          {"charge_amount", from_paise(v.charge)},
          {"taxable_value", from_paise(taxable)},
          {"cgst_amount", from_paise(v.cgst)},
          {"sgst_amount", from_paise(v.sgst)},
          {"igst_amount", from_paise(v.igst)},
          {"tax_amount", from_paise(v.tax)},
          {"total_tax", from_paise(v.tax)},
          {"grand_total", from_paise(v.total)},
          {"credited_amount", from_paise(v.credited)},
          {"status", v.status},
          {"payment_status", v.status},
          {"payment_method", v.payment_method},
          {"hsn_sac_code", domain::kRestaurantSac},
          {"created_at", v.created_at}};
}

// Serves both the credit note list and the answer to a refund, so a client sees one shape in
// either place.
json credit_note_json(const store::CreditNoteRow& n) {
  // Starting from explicit arrays makes a note without lines or refunds send [] and not null.
  json lines = json::array(), refunds = json::array();
  for (const auto& l : n.lines) {
    lines.push_back({{"order_item_id", l.order_item_id},
                     {"item_name", l.item_name},
                     {"quantity", l.quantity},
                     {"amount", from_paise(l.amount)}});
  }
  for (const auto& r : n.refunds) {
    refunds.push_back({{"method", r.method}, {"amount", from_paise(r.amount)}});
  }
  // tax_amount is added up here from the note's three tax parts, unlike an invoice, whose row
  // brings its tax as one figure.
  return {{"id", n.id},
          {"credit_note_number", n.note_number},
          {"order_id", n.order_id},
          {"order_number", n.order_number},
          {"invoice_id", n.invoice_id},
          {"invoice_number", n.invoice_number},
          {"invoice_date", n.invoice_date},
          {"note_date", n.note_date},
          {"reason", n.reason},
          {"issued_by", n.issued_by},
          {"supply_type", n.supply_kind},
          {"customer_gstin", n.buyer_gstin},
          {"customer_name", n.buyer_name},
          {"place_of_supply", n.place_of_supply},
          {"lines", lines},
          {"taxable_value", from_paise(n.taxable)},
          {"cgst_amount", from_paise(n.cgst)},
          {"sgst_amount", from_paise(n.sgst)},
          {"igst_amount", from_paise(n.igst)},
          {"tax_amount", from_paise(n.cgst + n.sgst + n.igst)},
          {"total_amount", from_paise(n.total)},
          {"refunds", refunds},
          {"loyalty_points_reversed", n.loyalty_points_reversed},
          {"created_at", n.created_at}};
}

// ---- GSTR-1

Gstr1Totals sum(const Gstr1Totals& a, const Gstr1Totals& b) {
  // The result is filled by position, so the order here must follow the members of Gstr1Totals;
  // swapping two would mix up figures without a compile error, as they are all numbers.
  return {a.taxable + b.taxable, a.cgst + b.cgst,   a.sgst + b.sgst,        a.igst + b.igst,
          a.cess + b.cess,       a.value + b.value, a.quantity + b.quantity};
}

// The monthly summary the finance page shows and exports, members in its order. A figure of 0
// is reported as 0; the HSN list is empty when the month has no taxed supplies.
ordered summary_json(const std::string& period, const Gstr1& g, bool any_supply) {
  // Only B2B and B2C enter these totals. Supplies through e-commerce operators stay out of them
  // and are reported separately by report_json.
  Gstr1Totals all = sum(g.b2b, g.b2c);
  Gstr1Totals hsn = sum(g.hsn_b2b, g.hsn_b2c);
  ordered rows = ordered::array();
  // The test is whether there was a supply, not whether the figures are above 0, so a month whose
  // credit notes cancel its invoices still shows its row with zeros.
  if (any_supply) {
    rows.push_back({{"hsn_sac_code", domain::kRestaurantSac},
                    {"description", domain::kRestaurantSacText},
                    {"uqc", "OTH"},
                    {"total_quantity", hsn.quantity},
                    {"total_value", from_paise(hsn.value)},
                    {"taxable_value", from_paise(hsn.taxable)},
                    {"integrated_tax", from_paise(hsn.igst)},
                    {"central_tax", from_paise(hsn.cgst)},
                    {"state_tax", from_paise(hsn.sgst)}});
  }
  return {{"month", period},
          {"total_b2b_sales", from_paise(g.b2b.taxable)},
          {"total_b2c_sales", from_paise(g.b2c.taxable)},
          {"total_taxable_value", from_paise(all.taxable)},
          {"total_cgst", from_paise(all.cgst)},
          {"total_sgst", from_paise(all.sgst)},
          {"total_igst", from_paise(all.igst)},
          {"total_cess", from_paise(all.cess)},
          {"hsn_summary", rows}};
}

ordered ranges_json(const std::vector<domain::DocRange>& ranges) {
  ordered out = ordered::array();
  // Numbering starts at 1 for each call, so invoices and credit notes are numbered apart. A range
  // of 50 documents with 2 cancelled has a net_issue of 48.
  int num = 0;
  for (const auto& r : ranges) {
    out.push_back({{"num", ++num},
                   {"from", r.from},
                   {"to", r.to},
                   {"totnum", r.total},
                   {"cancel", r.cancelled},
                   {"net_issue", r.total - r.cancelled}});
  }
  return out;
}

// "DD-MM-YYYY" from "YYYY-MM-DD".
std::string portal_date(const std::string& ymd) {
  // Shorter text is returned unchanged, because substr throws when its start lies past the end.
  // Anything after the tenth character, such as a time, is dropped.
  if (ymd.size() < 10) return ymd;
  return ymd.substr(8, 2) + "-" + ymd.substr(5, 2) + "-" + ymd.substr(0, 4);
}

// Builds the single item of a document, since the whole document is reported at one rate. Central
// and state tax are left out entirely, not sent as 0, when with_local_tax is false.
ordered amounts_item_json(const domain::DocAmounts& a, bool with_local_tax) {
  ordered det = {{"txval", from_paise(a.taxable)},
                 {"rt", domain::kRestaurantRatePercent},
                 {"iamt", from_paise(a.igst)}};
  if (with_local_tax) {
    det["camt"] = from_paise(a.cgst);
    det["samt"] = from_paise(a.sgst);
  }
  // Added after the optional members so that it stays last: ordered_json keeps the order of
  // insertion.
  det["csamt"] = 0;
  return ordered::array({{{"num", 1}, {"itm_det", det}}});
}

// Documents of registered buyers grouped by buyer GSTIN, each written by `doc`.
template <typename Write>
ordered by_buyer(const std::vector<const Gstr1Doc*>& docs, const char* list, Write doc) {
  ordered out = ordered::array();
  for (const Gstr1Doc* d : docs) {
    // Only the last group is compared, so documents of one buyer must stand next to each other in
    // docs. The order A, A, B gives two groups, while A, B, A would give three, with A listed
    // twice.
    if (out.empty() || out.back()["ctin"] != d->buyer_gstin) {
      out.push_back({{"ctin", d->buyer_gstin}, {list, ordered::array()}});
    }
    out.back()[list].push_back(doc(*d));
  }
  return out;
}

ordered hsn_rows(const Gstr1Totals& t) {
  // An empty array tells return_file to leave this table out. Both figures must be 0 for that; a
  // row with either one set is still reported.
  if (t.taxable == 0 && t.value == 0) return ordered::array();
  // Services are reported without a quantity ("NA").
  return ordered::array({{{"num", 1},
                          {"hsn_sc", domain::kRestaurantSac},
                          {"desc", domain::kRestaurantSacText},
                          {"user_desc", domain::kRestaurantSacText},
                          {"uqc", "NA"},
                          {"qty", 0},
                          {"rt", domain::kRestaurantRatePercent},
                          {"txval", from_paise(t.taxable)},
                          {"iamt", from_paise(t.igst)},
                          {"camt", from_paise(t.cgst)},
                          {"samt", from_paise(t.sgst)},
                          {"csamt", 0}}});
}

// The return file the GST portal's offline tool imports: B2B invoices (4A), inter-state consumer
// invoices above ₹1,00,000 (5), other consumer supplies by place of supply and rate net of their
// credit notes (7), credit notes to registered buyers (9B), HSN split into B2B and B2C (12),
// documents issued (13) and supplies through e-commerce operators that pay the tax under section
// 9(5) (14(b)). Empty sections are left out.
ordered return_file(const std::string& period, const std::string& gstin, const Gstr1& g) {
  // The period must already be YYYY-MM, as period_of ensures: "2026-08" becomes "082026" here.
  ordered f = {{"gstin", gstin},
               {"fp", period.substr(5, 2) + period.substr(0, 4)},
               {"version", kReturnFileVersion},
               {"hash", "hash"}};
  // A document without a place of supply counts as sold in the outlet's own state. This reads
  // g.outlet_state, which gstr1_of fills in before the file is written.
  auto is_local = [&](const Gstr1Doc& d) {
    return d.place_of_supply.empty() || d.place_of_supply == g.outlet_state;
  };
  // is_local decides for each invoice whether its item carries central and state tax, so one
  // buyer's group may hold both sorts.
  ordered b2b = by_buyer(g.b2b_invoices, "inv", [&](const Gstr1Doc& d) {
    return ordered{{"inum", d.number},
                   {"idt", portal_date(d.date)},
                   {"val", from_paise(d.amounts.total)},
                   {"pos", d.place_of_supply},
                   {"rchrg", "N"},
                   {"inv_typ", "R"},
                   {"itms", amounts_item_json(d.amounts, is_local(d))}};
  });
  if (!b2b.empty()) f["b2b"] = b2b;
  if (!g.b2cl_invoices.empty()) {
    ordered b2cl = ordered::array();
    for (const Gstr1Doc* d : g.b2cl_invoices) {
      // Each invoice gets an entry of its own with a one-element list; invoices of the same state
      // are not merged. These are inter-state, so the item is built without central and state tax.
      b2cl.push_back({{"pos", d->place_of_supply},
                      {"inv", ordered::array({{{"inum", d->number},
                                               {"idt", portal_date(d->date)},
                                               {"val", from_paise(d->amounts.total)},
                                               {"itms", amounts_item_json(d->amounts, false)}}})}});
    }
    f["b2cl"] = b2cl;
  }
  ordered b2cs = ordered::array();
  for (const auto& r : g.b2cs) {
    ordered row = {{"sply_ty", r.inter_state ? "INTER" : "INTRA"},
                   {"pos", r.place_of_supply},
                   {"typ", "OE"},
                   {"rt", domain::kRestaurantRatePercent},
                   {"txval", from_paise(r.t.taxable)},
                   {"iamt", from_paise(r.t.igst)}};
    // Inter-state rows carry only iamt; the two local taxes belong to rows within the state.
    if (!r.inter_state) {
      row["camt"] = from_paise(r.t.cgst);
      row["samt"] = from_paise(r.t.sgst);
    }
    row["csamt"] = 0;
    b2cs.push_back(row);
  }
  if (!b2cs.empty()) f["b2cs"] = b2cs;
  // Follows the layout of the B2B section with the note's own member names. The amounts are
  // written as they come, with no change of sign here; ntty marks the entry as a credit.
  ordered cdnr = by_buyer(g.b2b_notes, "nt", [&](const Gstr1Doc& d) {
    return ordered{{"ntty", "C"},
                   {"nt_num", d.number},
                   {"nt_dt", portal_date(d.date)},
                   {"val", from_paise(d.amounts.total)},
                   {"pos", d.place_of_supply},
                   {"rchrg", "N"},
                   {"inv_typ", "R"},
                   {"itms", amounts_item_json(d.amounts, is_local(d))}};
  });
  if (!cdnr.empty()) f["cdnr"] = cdnr;
  // The section appears when at least one of its tables has a row, so a month with consumer sales
  // alone carries hsn_b2c and no hsn_b2b.
  ordered hsn = ordered::object();
  if (ordered rows = hsn_rows(g.hsn_b2b); !rows.empty()) hsn["hsn_b2b"] = rows;
  if (ordered rows = hsn_rows(g.hsn_b2c); !rows.empty()) hsn["hsn_b2c"] = rows;
  if (!hsn.empty()) f["hsn"] = hsn;
  ordered docs = ordered::array();
  // doc_num names the nature of the document and is not a running count: credit notes keep 5 even
  // when there are no invoice ranges before them.
  if (!g.invoice_ranges.empty()) {
    docs.push_back({{"doc_num", 1},
                    {"doc_typ", "Invoices for outward supply"},
                    {"docs", ranges_json(g.invoice_ranges)}});
  }
  if (!g.note_ranges.empty()) {
    docs.push_back(
        {{"doc_num", 5}, {"doc_typ", "Credit Note"}, {"docs", ranges_json(g.note_ranges)}});
  }
  if (!docs.empty()) f["doc_issue"] = {{"doc_det", docs}};
  ordered paytx = ordered::array();
  for (const auto& r : g.eco_rows) {
    // The operator pays the tax on these supplies; the restaurant reports their value.
    paytx.push_back({{"etin", r.eco_gstin},
                     {"suppval", from_paise(r.t.taxable)},
                     {"igst", 0},
                     {"cgst", 0},
                     {"sgst", 0},
                     {"cess", 0}});
  }
  if (!paytx.empty()) f["supeco"] = {{"paytx", paytx}};
  return f;
}

// The report's answer: the summary, and beside it the supplies under section 9(5), the
// documents issued and the credit notes of the month.
ordered report_json(const std::string& period, const Gstr1& g, bool any_supply,
                    std::size_t note_count) {
  // Unlike the return file, this answer keeps its lists when they are empty, so a reader finds the
  // same members each month.
  ordered eco = ordered::array();
  for (const auto& r : g.eco_rows) {
    eco.push_back({{"aggregator_gstin", r.eco_gstin},
                   {"taxable_value", from_paise(r.t.taxable)},
                   {"total_value", from_paise(r.t.value)}});
  }
  // Writes the same ranges as ranges_json but under the report's own names, and puts the nature on
  // each row because both kinds end up in one flat list.
  auto docs = [](const char* nature, const std::vector<domain::DocRange>& ranges) {
    ordered out = ordered::array();
    for (const auto& r : ranges) {
      out.push_back({{"nature", nature},
                     {"from", r.from},
                     {"to", r.to},
                     {"total", r.total},
                     {"cancelled", r.cancelled},
                     {"net_issued", r.total - r.cancelled}});
    }
    return out;
  };
  ordered issued = docs("Invoices for outward supply", g.invoice_ranges);
  // Credit note ranges follow the invoice ranges, so the list keeps a fixed order by nature.
  for (auto& row : docs("Credit Note", g.note_ranges)) issued.push_back(row);
  // gstr1_report comes from the same function as the export, so the page and the exported file
  // agree for the same data. E-commerce sales stand beside it because its totals leave them out.
  return {{"gstr1_report", summary_json(period, g, any_supply)},
          {"supplies_through_ecommerce_operators", eco},
          {"total_eco_sales", from_paise(g.eco.taxable)},
          {"documents_issued", issued},
          {"credit_note_count", note_count}};
}

// The period of the request's query: its period_month, which must be a month written YYYY-MM.
Result<std::string> period_of(const http::Request& req) {
  std::string_view q = req.query;
  constexpr std::string_view kKey = "period_month=";
  std::optional<std::string_view> value;
  // Walks the raw query part by part without decoding it. A repeated key overwrites the earlier
  // value, so the last one counts, whereas query_value returns the first.
  while (!q.empty()) {
    std::size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    // The key includes its "=", so a longer name that merely starts with period_month does not
    // match.
    if (pair.substr(0, kKey.size()) == kKey) value = pair.substr(kKey.size());
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
  }
  // Only a missing key is refused here; "period_month=" with no value counts as given and goes on
  // to parse_period.
  if (!value) return Error::invalid("period_month: is required, a month written YYYY-MM");
  return domain::parse_period(*value);
}

// One month's data on its way from the store to a handler. Gstr1 lists documents by pointer, so
// the source it was computed from is kept beside it and must live as long as g is used.
struct Report {
  std::string period;
  store::Gstr1Source source;
  Gstr1 g;
  bool any_supply = false;
};

// Shared by the three GSTR-1 routes, so they work from the same figures. The period is checked
// first, and a bad one is refused before the store is asked.
Result<Report> gstr1_of(store::GstStore& gst, const http::Context& ctx) {
  ZM_TRY(period, period_of(ctx.request));
  ZM_TRY(source, gst.gstr1_source(ctx.tenant, period));
  Report r{period, std::move(source), {}, false};
  // The source has been moved into r before this step, so the figures are computed from the
  // documents that r itself holds, not from a local that ends with this function.
  r.g = domain::compute_gstr1(r.source.invoices, r.source.notes, r.source.outlet_state);
  // return_file compares places of supply with this state; left empty, it would make the outlet's
  // own state look like another one.
  r.g.outlet_state = r.source.outlet_state;
  for (const auto& d : r.source.invoices) {
    // E-commerce supplies do not count, so a month with nothing else has an empty HSN list in the
    // summary.
    r.any_supply = r.any_supply || d.kind != domain::SupplyKind::kEco;
  }
  // Notes are looked at as well, since a month may hold credit notes and no invoices and still
  // needs its HSN row.
  for (const auto& d : r.source.notes) {
    r.any_supply = r.any_supply || d.kind != domain::SupplyKind::kEco;
  }
  return r;
}

// The body is turned into text while its members are still in order; passing it through plain json
// would sort them by key.
Result<http::Reply> ordered_reply(const ordered& body) {
  return reply(Result<std::string>(body.dump()));
}

// ---- requests

struct InvoiceInput {
  // The 0 is never used as an order id, because the field is required and an id starts at 1.
  std::int64_t order_id = 0;
  // Members left out stay empty, which check_buyer takes as not given.
  std::string payment_method, customer_gstin, customer_name, place_of_supply;
};
// Text longer than its limit is refused while the table is read, so check_buyer sees at most 15
// characters of GSTIN and 2 of state code.
const Field<InvoiceInput> kInvoiceFields[] = {
    {id("order_id").required(), &InvoiceInput::order_id},
    {text("payment_method", 16), &InvoiceInput::payment_method},
    {text("customer_gstin", 15), &InvoiceInput::customer_gstin},
    {text("customer_name", 200), &InvoiceInput::customer_name},
    {text("place_of_supply", 2), &InvoiceInput::place_of_supply},
};

// Holds only the plain members of a refund. A field table cannot describe a list, so read_refund
// reads "lines" by hand.
const Field<RefundInput> kRefundFields[] = {
    {text("reason", 500).required(), &RefundInput::reason},
    {id("shift_id"), &RefundInput::shift_id},
};
// Both members are required: a line that names an item without a quantity is refused, not taken as
// the whole item.
const Field<RefundLineInput> kRefundLineFields[] = {
    {id("order_item_id").required(), &RefundLineInput::order_item_id},
    {whole("quantity", 1, 10000).required(), &RefundLineInput::quantity},
};

Result<RefundInput> read_refund(const json& body) {
  RefundInput in;
  ZM_CHECK(read_fields(body, kRefundFields, in));
  // Missing or null lines leave in.lines empty, just as an empty list does, so the store cannot
  // tell these cases apart and decides what such a refund covers.
  if (!given(body, "lines")) return in;
  // Indexing a const json needs the key to exist; the given() test above ensures that.
  if (!body["lines"].is_array()) return field_error({}, "lines", "must be a list");
  const json& lines = body["lines"];
  if (lines.size() > kMaxRefundLines) {
    return field_error({}, "lines",
                       "holds more than " + std::to_string(kMaxRefundLines) + " lines");
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    RefundLineInput line;
    // The path gives the position counted from 0, so a bad third line reads "lines[2].quantity:
    // ...". The first bad line ends the reading and nothing is refunded.
    ZM_CHECK(read_fields(lines[i], kRefundLineFields, line, "lines[" + std::to_string(i) + "]"));
    in.lines.push_back(line);
  }
  return in;
}

}  // namespace

void add_gst_routes(http::Router& r, Services s) {
  // The handlers keep this reference, so the store must live as long as the router that holds
  // them.
  store::GstStore& gst = s.stores.gst;
  // Copied into the handlers when routes are added; invoices, payments and credit notes all use
  // this same number of days.
  int days = s.config.order_days;
  r.add("GET", "/v2/invoices", [&gst, days](http::Context& ctx) {
    return reply(listed(gst.invoices(ctx.tenant, days), invoice_json));
  });
  // The invoice of a paid order made out to a registered buyer (or back to a consumer).
  r.add("POST", "/v2/invoices", [&gst](http::Context& ctx) -> Result<http::Reply> {
    InvoiceInput in;
    ZM_CHECK(read_fields(ctx.body, kInvoiceFields, in));
    // Runs before the store is touched, so a bad GSTIN or state code changes nothing.
    ZM_CHECK(check_buyer(in.customer_gstin, in.place_of_supply));
    // check_buyer accepted the GSTIN in either case, so it is upper-cased again here to be passed
    // on in one form.
    BuyerInput buyer{in.order_id, domain::upper(in.customer_gstin), in.customer_name,
                     in.place_of_supply};
    ZM_TRY(row, gst.set_buyer(ctx.tenant, buyer));
    json out = invoice_json(row);
    // The answer repeats the id as invoice_id, a member the rows of the invoice list do not have.
    out["invoice_id"] = row.id;
    return http::Reply{201, std::move(out)};
  });
  r.add("GET", "/v2/payments", [&gst, days](http::Context& ctx) {
    return reply(listed(gst.payments(ctx.tenant, days), payment_json));
  });
  r.add("GET", "/v2/credit-notes", [&gst, days](http::Context& ctx) {
    return reply(listed(gst.credit_notes(ctx.tenant, days), credit_note_json));
  });
  r.add("POST", "/v2/orders/{id}/refund", [&gst](http::Context& ctx) -> Result<http::Reply> {
    // A malformed body returns here, before the refund is attempted.
    ZM_TRY(in, read_refund(ctx.body));
    // ids[0] is the {id} of the path. The request's idempotency value goes to the store with the
    // refund, and the lambda only shapes the store's result into the note and its order.
    return reply(gst.refund(
        ctx.tenant, acting_staff(ctx), ctx.ids[0], in, ctx.idempotency, [](const store::Refund& r) {
          return json{{"credit_note", credit_note_json(r.note)}, {"order", order_json(r.order)}};
        }));
  });
  r.add("GET", "/v2/tax/gstr1-report", [&gst](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(rep, gstr1_of(gst, ctx));
    // The count takes in all the month's notes, including those on e-commerce supplies that the
    // summary's totals leave out.
    return ordered_reply(report_json(rep.period, rep.g, rep.any_supply, rep.source.notes.size()));
  });
  // The summary file exactly as the finance page exports it.
  r.add("GET", "/v2/tax/gstr1-report/export", [&gst](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(rep, gstr1_of(gst, ctx));
    return ordered_reply(summary_json(rep.period, rep.g, rep.any_supply));
  });
  r.add("GET", "/v2/tax/gstr1-return", [&gst](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(rep, gstr1_of(gst, ctx));
    // The outlet's GSTIN is upper-cased for the file only; the source keeps it as stored.
    return ordered_reply(return_file(rep.period, domain::upper(rep.source.outlet_gstin), rep.g));
  });
}

}  // namespace zelmora::api
