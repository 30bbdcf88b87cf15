// Invoices, credit notes, refunds and the documents of a GSTR-1 month.
#include "server/src/store/gst_store.h"

#include <algorithm>
#include <map>

#include "server/src/domain/business_day.h"
#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/validation.h"
#include "server/src/store/audit.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/inventory_store.h"
#include "server/src/store/order_rows.h"
#include "server/src/store/shift_store.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::DocAmounts;
using domain::SupplyKind;

// The tail of the statement is left open so that callers can add their own WHERE. The payment
// method is that of the latest payment above zero: refund rows hold a negative amount, or zero for
// points, so they never replace it. The credited sum is 0 for an invoice without notes.
const char* const kInvoiceSelect =
    "SELECT v.*, o.order_number, o.customer_name, o.aggregator_name, "
    "(SELECT p.method FROM payments p WHERE p.order_id = v.order_id AND p.amount_paise > 0 "
    "ORDER BY p.id DESC LIMIT 1) AS payment_method, (SELECT COALESCE(SUM(n.total_paise), 0) FROM "
    "credit_notes n WHERE n.invoice_id = v.id) AS credited_paise FROM invoices v JOIN orders o ON "
    "o.id = v.order_id ";

// Amounts are whole paise. Several fields don't belong to the invoice's own row: the order number,
// customer and aggregator name come from the order, the payment method and credited sum from the
// subqueries in kInvoiceSelect.
InvoiceRow invoice_row(const Rows& r, std::size_t i) {
  InvoiceRow v;
  v.id = r.i(i, "id");
  v.order_id = r.i(i, "order_id");
  v.invoice_number = r.s(i, "invoice_number");
  v.order_number = r.s(i, "order_number");
  v.invoice_date = r.s(i, "invoice_date");
  v.status = r.s(i, "status");
  v.supply_kind = r.s(i, "supply_kind");
  v.customer_name = r.s(i, "customer_name");
  v.buyer_gstin = r.s(i, "buyer_gstin");
  v.buyer_name = r.s(i, "buyer_name");
  v.place_of_supply = r.s(i, "place_of_supply");
  v.eco_gstin = r.s(i, "eco_gstin");
  v.eco_name = r.s(i, "aggregator_name");
  v.payment_method = r.s(i, "payment_method");
  v.created_at = r.s(i, "created_at");
  v.subtotal = r.i(i, "subtotal_paise");
  v.discount = r.i(i, "discount_paise");
  v.charge = r.i(i, "charge_paise");
  v.cgst = r.i(i, "cgst_paise");
  v.sgst = r.i(i, "sgst_paise");
  v.igst = r.i(i, "igst_paise");
  v.tax = r.i(i, "tax_paise");
  v.total = r.i(i, "total_paise");
  v.credited = r.i(i, "credited_paise");
  return v;
}

// Tests the business but not the outlet, unlike the listing below.
Result<InvoiceRow> load_invoice(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query(std::string(kInvoiceSelect) + "WHERE v.id = $1 AND v.business_id = $2",
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Invoice " + std::to_string(id) + " not found");
  return invoice_row(rows, 0);
}

// The kind of supply and the buyer are taken from the note's own row, where refund copied them;
// only the invoice's number and date are joined in.
const char* const kNoteSelect =
    "SELECT n.*, o.order_number, v.invoice_number, v.invoice_date FROM credit_notes n JOIN orders "
    "o ON o.id = "
    "n.order_id JOIN invoices v ON v.id = n.invoice_id ";

CreditNoteRow note_row(const Rows& r, std::size_t i) {
  CreditNoteRow n;
  n.id = r.i(i, "id");
  n.order_id = r.i(i, "order_id");
  n.invoice_id = r.i(i, "invoice_id");
  n.note_number = r.s(i, "note_number");
  n.order_number = r.s(i, "order_number");
  n.invoice_number = r.s(i, "invoice_number");
  n.invoice_date = r.s(i, "invoice_date");
  n.note_date = r.s(i, "note_date");
  n.reason = r.s(i, "reason");
  n.issued_by = r.s(i, "issued_by");
  n.supply_kind = r.s(i, "supply_kind");
  n.buyer_gstin = r.s(i, "buyer_gstin");
  n.buyer_name = r.s(i, "buyer_name");
  n.place_of_supply = r.s(i, "place_of_supply");
  n.created_at = r.s(i, "created_at");
  n.taxable = r.i(i, "taxable_paise");
  n.cgst = r.i(i, "cgst_paise");
  n.sgst = r.i(i, "sgst_paise");
  n.igst = r.i(i, "igst_paise");
  n.total = r.i(i, "total_paise");
  n.loyalty_points_reversed = r.i(i, "loyalty_points_reversed");
  // The keys have to match those that refund writes into lines_json. A key missing from a stored
  // line reads as 0 or as empty text instead of failing the whole note.
  for (const auto& l : parse_or(r.s(i, "lines_json"), json::array())) {
    n.lines.push_back({l.value("order_item_id", std::int64_t{0}),
                       l.value("quantity", std::int64_t{0}),
                       l.value("amount_paise", std::int64_t{0}), l.value("item_name", "")});
  }
  for (const auto& p : parse_or(r.s(i, "refunds_json"), json::array())) {
    n.refunds.push_back({p.value("method", ""), p.value("amount_paise", std::int64_t{0})});
  }
  return n;
}

// The outlet's identity and zone.
struct Outlet {
  // The state is the one worked out by load_gst_outlet, not the raw column. The zone decides on
  // which local date, and so in which month, a document falls.
  std::string state, gstin, name, timezone;
};
Result<Outlet> load_gst_outlet(Connection& c, const Tenant& t) {
  ZM_TRY(r, c.query("SELECT name, state_code, gstin, timezone FROM locations WHERE id = $1 AND "
                    "business_id = $2",
                    {t.location_id, t.business_id}));
  if (r.empty()) return Error::not_found("Outlet not found");
  // No place of supply is named in the first argument, so the state has to come from the outlet's
  // own state code and GSTIN. An error here stops the buyer change, the refund or the monthly
  // return that asked for the outlet.
  ZM_TRY(state, domain::place_of_supply("", r.s(0, "state_code"), r.s(0, "gstin")));
  return Outlet{state, r.s(0, "gstin"), r.s(0, "name"), r.s(0, "timezone")};
}

// Stored times are turned into the outlet's calendar date: 2024-05-31T20:00:00Z is already
// 2024-06-01 in India, at five and a half hours ahead. A text that can't be parsed falls back to
// its first ten characters, the date part of an ISO time.
std::string local_date_of(const std::string& iso, const std::string& zone) {
  auto ms = domain::parse_iso_time(iso);
  return ms ? domain::local_date(*ms, zone) : iso.substr(0, 10);
}

// The lines a refund takes back: those named (each at most what is left of it), else all that
// is left. Refusals name the line by its place in the request.
struct TakenLine {
  // The row is an index into the order's item rows, not a database id; refund uses it to read the
  // same rows again. The gross is in paise.
  std::int64_t item_row = 0, quantity = 0, gross = 0;
};
Result<std::vector<TakenLine>> refunded_lines(const Rows& items, const RefundInput& in,
                                              bool& final) {
  // Quantities are added up per item, so naming one line twice can't get round the limit. With 3
  // left, two requests of 2 make 4, and the second is refused.
  std::map<std::int64_t, std::int64_t> asked;  // item row → quantity
  for (std::size_t k = 0; k < in.lines.size(); ++k) {
    const auto& l = in.lines[k];
    // Gives the error the path of the field, such as "lines[1].quantity", so that the client can
    // mark the entry that caused it.
    std::string at = "lines[" + std::to_string(k) + "].";
    std::optional<std::size_t> row;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items.i(i, "id") == l.order_item_id) row = i;
    }
    if (!row) return Error::invalid(at + "order_item_id: is not a line of this order");
    // What earlier refunds took is subtracted first: of 5 sold with 2 refunded, 3 are left.
    std::int64_t left = items.i(*row, "quantity") - items.i(*row, "refunded_quantity");
    asked[static_cast<std::int64_t>(*row)] += l.quantity;
    if (asked[static_cast<std::int64_t>(*row)] > left) {
      return Error::invalid(at + "quantity: only " + std::to_string(left) + " of " +
                            items.s(*row, "item_name") + " left to refund");
    }
  }
  // An empty request means a refund of the whole rest. Lines that are already fully refunded are
  // skipped, so the map stays empty when nothing remains, and the conflict below answers that
  // case.
  if (in.lines.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::int64_t left = items.i(i, "quantity") - items.i(i, "refunded_quantity");
      if (left > 0) asked[static_cast<std::int64_t>(i)] = left;
    }
  }
  if (asked.empty()) return Error::conflict("Nothing is left to refund on this order");
  std::vector<TakenLine> out;
  // Starts true and turns false at the first item that would still have something left. The loop
  // therefore has to pass over every item of the order, including those this refund doesn't touch.
  final = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto it = asked.find(static_cast<std::int64_t>(i));
    std::int64_t take = it == asked.end() ? 0 : it->second;
    std::int64_t quantity = items.i(i, "quantity");
    if (items.i(i, "refunded_quantity") + take < quantity) final = false;
    // Stands after the test for final, so that untouched lines still count there, and before the
    // division, so that a row nobody takes from is never divided by its quantity. For a line of
    // 90000 with quantity 3, taking 2 gives 90000 / 3 * 2 = 60000.
    if (take == 0) continue;
    // A line's amount is its unit (with add-ons) times its quantity: the share is exact.
    out.push_back(
        {static_cast<std::int64_t>(i), take, items.i(i, "total_price_paise") / quantity * take});
  }
  return out;
}

}  // namespace

Result<std::vector<InvoiceRow>> GstStore::invoices(const Tenant& t, int days) {
  // The window is counted back from this moment in blocks of 24 hours, not from local midnight.
  // The days are widened to 64 bits first, because 30 * 86400000 is 2592000000, more than a 32-bit
  // int can hold.
  std::string cutoff = domain::iso_time(clock_.now_ms() - std::int64_t{days} * 86400000);
  return all_rows<InvoiceRow>(db_,
                              std::string(kInvoiceSelect) +
                                  "WHERE v.business_id = $1 AND v.location_id = $2 AND "
                                  "v.invoice_date >= $3 ORDER BY v.invoice_date DESC, v.id DESC",
                              {t.business_id, t.location_id, cutoff}, invoice_row);
}

// Changes the buyer of an issued invoice and brings its tax columns and the order into line, all
// in one transaction. The refusals come before the first write.
Result<InvoiceRow> GstStore::set_buyer(const Tenant& t, const BuyerInput& in) {
  return in_tx<InvoiceRow>(db_, true, [&](Connection& c) -> Result<InvoiceRow> {
    ZM_TRY(order, load_order_state(c, t, in.order_id, true));
    ZM_TRY(inv, c.query("SELECT id, supply_kind FROM invoices WHERE order_id = $1 AND "
                        "business_id = $2",
                        {in.order_id, t.business_id}));
    // An order has no invoice until a payment settles it, so there is no row to change yet; the
    // message says this instead of a plain "not found".
    if (inv.empty()) {
      return Error::conflict("Order " + order.order_number +
                             " is not paid yet: its invoice is issued with the payment that "
                             "settles it");
    }
    std::int64_t id = inv.i(0, "id");
    if (inv.s(0, "supply_kind") == domain::supply_kind_name(SupplyKind::kEco)) {
      return Error::conflict("An aggregator's order is invoiced by the aggregator");
    }
    // Credit notes copy the buyer, the place of supply and the tax split of their invoice.
    // Changing these afterwards would leave the notes disagreeing with the document they correct.
    ZM_TRY(notes, c.query("SELECT COUNT(*) AS n FROM credit_notes WHERE invoice_id = $1", {id}));
    if (notes.i(0, "n") > 0) {
      return Error::conflict("An invoice with credit notes cannot change its buyer");
    }
    ZM_TRY(outlet, load_gst_outlet(c, t));
    // Without a place of supply in the request, the sale counts as one within the outlet's own
    // state.
    std::string pos = in.place_of_supply.empty() ? outlet.state : in.place_of_supply;
    // Under GST a supply within one state carries CGST and SGST, and one between states carries
    // IGST. The split starts from the order's figures, not from the invoice's, so changing the
    // buyer several times doesn't build on an earlier split.
    domain::TaxSplit tax = domain::split_tax(order.cgst, order.sgst, pos, outlet.state);
    // The GSTIN alone decides between B2B and B2C. Without one the invoice's buyer name is
    // cleared, even if the request named somebody; that name still goes to the order.
    bool b2b = !in.gstin.empty();
    std::string name = in.name.empty() ? order.customer_name : in.name;
    ZM_CHECK(c.query(
        "UPDATE invoices SET supply_kind = $1, buyer_gstin = $2, buyer_name = $3, "
        "place_of_supply = $4, cgst_paise = $5, sgst_paise = $6, igst_paise = $7 WHERE id = $8",
        {std::string(domain::supply_kind_name(b2b ? SupplyKind::kB2b : SupplyKind::kB2c)), in.gstin,
         b2b ? name : std::string(), pos, tax.cgst, tax.sgst, tax.igst, id}));
    // The order keeps the place of supply as it was given, possibly empty, while the invoice holds
    // the resolved state. The unary plus leaves the value of business_id as it is but keeps the
    // term from matching a plain index on that column, so the row is looked up by its id. The
    // version rises because the order's own data changed.
    ZM_CHECK(
        c.query("UPDATE orders SET customer_gstin = $1, place_of_supply = $2, customer_name = $3, "
                "version = version + 1 WHERE id = $4 AND +business_id = $5",
                {in.gstin, in.place_of_supply, name, in.order_id, t.business_id}));
    return load_invoice(c, t, id);
  });
}

// Refunds appear in this list too, since refund writes them as payment rows with a negative
// amount, or with a zero amount for points.
Result<std::vector<PaymentRow>> GstStore::payments(const Tenant& t, int days) {
  std::string cutoff = domain::iso_time(clock_.now_ms() - std::int64_t{days} * 86400000);
  using List = std::vector<PaymentRow>;
  return in_tx<List>(db_, false, [&](Connection& c) -> Result<List> {
    ZM_TRY(rows, c.query("SELECT p.*, o.order_number FROM payments p JOIN orders o ON o.id = "
                         "p.order_id WHERE p.business_id = $1 AND p.location_id = $2 AND "
                         "p.created_at >= $3 ORDER BY p.created_at DESC, p.id DESC",
                         {t.business_id, t.location_id, cutoff}));
    List out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out.push_back(payment_row(rows, i));
      // The order number comes from the join and not from the payment's own columns, so it is
      // filled in after payment_row; this is why the rows are built in a loop here.
      out.back().order_number = rows.s(i, "order_number");
    }
    return out;
  });
}

Result<std::vector<CreditNoteRow>> GstStore::credit_notes(const Tenant& t, int days) {
  // The window goes by the date of the note, so a recent refund of an old invoice is included.
  std::string cutoff = domain::iso_time(clock_.now_ms() - std::int64_t{days} * 86400000);
  return all_rows<CreditNoteRow>(db_,
                                 std::string(kNoteSelect) +
                                     "WHERE n.business_id = $1 AND n.location_id = $2 AND "
                                     "n.note_date >= $3 ORDER BY n.note_date DESC, n.id DESC",
                                 {t.business_id, t.location_id, cutoff}, note_row);
}

// Runs in stages on one connection: checks, then amounts, then tenders, then the writes. The
// payments, customer, items, stock, order, credit note and audit entry have to change together,
// because the next refund works out what is left from these rows.
Result<Created> GstStore::refund(const Tenant& t, const ActingStaff& by, std::int64_t order_id,
                                 const RefundInput& in, const std::optional<Idempotency>& idem,
                                 const Answer<Refund>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/orders/refund", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(order, load_order_state(c, t, order_id, true));
        // Tested before the general check, so that a fully refunded order gets its own message. A
        // partly refunded order still has the status "paid" and passes both tests.
        if (order.payment_status == "refunded") {
          return Error::conflict("Order " + order.order_number + " is already refunded in full");
        }
        if (order.payment_status != "paid") {
          return Error::conflict("Only a paid order can be refunded; order " + order.order_number +
                                 " is " + order.payment_status);
        }
        ZM_TRY(inv, c.query("SELECT * FROM invoices WHERE order_id = $1 AND business_id = $2",
                            {order_id, t.business_id}));
        if (inv.empty()) return Error::conflict("Order " + order.order_number + " has no invoice");
        ZM_TRY(items, c.query("SELECT * FROM order_items WHERE order_id = $1 AND business_id = $2 "
                              "ORDER BY id",
                              {order_id, t.business_id}));
        // Set by refunded_lines. It goes on to the amounts and decides the order's payment status
        // further down.
        bool final = false;
        ZM_TRY(taken, refunded_lines(items, in, final));
        // The sum of the taken lines as they stand in the order. It serves as the measure of the
        // share, not as the money to pay back.
        std::int64_t gross = 0;
        for (const auto& l : taken) gross += l.gross;

        // What the invoice's earlier notes took back.
        ZM_TRY(before, c.query("SELECT COALESCE(SUM(taxable_paise), 0) AS tx, "
                               "COALESCE(SUM(cgst_paise), 0) AS c, COALESCE(SUM(sgst_paise), 0) "
                               "AS s, COALESCE(SUM(igst_paise), 0) AS i, "
                               "COALESCE(SUM(total_paise), 0) AS t FROM credit_notes WHERE "
                               "invoice_id = $1",
                               {inv.i(0, "id")}));
        // The taxable value is the subtotal less the discount plus the charge: 100000 - 10000 +
        // 5000 = 95000. gstr1_source uses the same formula, so the two have to change together.
        DocAmounts invoice{
            inv.i(0, "subtotal_paise") - inv.i(0, "discount_paise") + inv.i(0, "charge_paise"),
            inv.i(0, "cgst_paise"), inv.i(0, "sgst_paise"), inv.i(0, "igst_paise"),
            inv.i(0, "total_paise")};
        // A discount larger than subtotal and charge together would make the taxable value
        // negative; it is held at zero.
        invoice.taxable = std::max<std::int64_t>(0, invoice.taxable);
        DocAmounts credited{before.i(0, "tx"), before.i(0, "c"), before.i(0, "s"), before.i(0, "i"),
                            before.i(0, "t")};
        // The gross is set against the order's subtotal, so lines worth 60000 of 120000 stand for
        // half of the invoice. The earlier notes and the final flag go in as well, as the notes of
        // an invoice together have to come out at its total.
        DocAmounts amounts = domain::credit_share(invoice, credited, gross, order.subtotal, final);

        // Tenders, newest first, then points that paid.
        ZM_TRY(paid, c.query("SELECT method, SUM(amount_paise) AS net, MAX(id) AS latest FROM "
                             "payments WHERE order_id = $1 AND business_id = $2 AND method <> "
                             "'loyalty' GROUP BY method ORDER BY latest DESC",
                             {order_id, t.business_id}));
        // Points are counted in loyalty_paise over every payment row, whatever its method, while
        // the query above leaves out the 'loyalty' rows. In both sums earlier refunds are
        // negative, so the result is what can still go back.
        ZM_TRY(points_paid,
               c.query("SELECT COALESCE(SUM(loyalty_paise), 0) AS net FROM payments WHERE "
                       "order_id = $1 AND business_id = $2",
                       {order_id, t.business_id}));
        std::vector<domain::TenderBalance> tenders;
        // The money paid on this order, without points and after earlier refunds. It is read
        // before this refund's rows are written; the reversal of earned points below depends on
        // that.
        std::int64_t money_net = 0;
        for (std::size_t i = 0; i < paid.size(); ++i) {
          tenders.push_back({paid.s(i, "method"), paid.i(i, "net")});
          money_net += paid.i(i, "net");
        }
        // Added last, behind the money tenders, so that points stand at the end of the order in
        // which the tenders are offered to allocate_refund.
        tenders.push_back({"loyalty", points_paid.i(0, "net")});
        ZM_TRY(refunds, domain::allocate_refund(amounts.total, tenders));
        ZM_TRY(shift, register_shift_of(c, t, in.shift_id,
                                        "Choose the register this refund is given from"));

        // One clock reading serves the payments, the stock, the order, the note and the audit
        // entry, so they can't fall on two sides of a year or month end.
        std::int64_t now_ms = clock_.now_ms();
        std::string now = domain::iso_time(now_ms);
        std::string fy = domain::financial_year(static_cast<std::time_t>(now_ms / 1000));
        // The counter is kept per outlet and financial year. It is advanced only after the checks
        // on order, lines, tenders and register, so those refusals don't use up a number.
        ZM_TRY(seq, next_fy_counter(c, "credit_note_counters", t.location_id, fy));
        ZM_TRY(number, domain::credit_note_number(fy, seq));

        // The money back by tender, and the points that paid given back.
        std::int64_t money_back = 0, points_back = 0;
        json refunds_json = json::array();
        for (const auto& r : refunds) {
          refunds_json.push_back({{"method", r.method}, {"amount_paise", r.amount}});
          bool points = r.method == "loyalty";
          // One point stands for 100 paise, so 5000 paise give back 50 points. The whole-number
          // division drops a remainder below 100.
          std::int64_t back_points = points ? r.amount / 100 : 0;
          if (points) {
            points_back += back_points;
          } else {
            money_back += r.amount;
          }
          // A refund is stored as a payment with the opposite sign, so plain sums give the
          // balance: a card payment of 50000 and a refund of 20000 leave 30000 for the next one.
          // For points the minus goes into loyalty_paise and the money amount stays zero. The
          // credit note's number serves as the reference.
          ZM_CHECK(c.query(
              "INSERT INTO payments (business_id, location_id, order_id, invoice_id, method, "
              "amount_paise, status, transaction_reference, card_last4, cash_tendered_paise, "
              "change_paise, loyalty_points_redeemed, loyalty_paise, created_at, shift_id) VALUES "
              "($1, $2, $3, $4, $5, $6, 'refunded', $7, '', NULL, NULL, $8, $9, $10, $11)",
              {t.business_id, t.location_id, order_id, inv.i(0, "id"), r.method,
               points ? 0 : -r.amount, number, -back_points, points ? -r.amount : 0, now,
               shift ? Value{*shift} : Value{nullptr}}));
        }
        // The points the refunded money had earned go, as far as the customer still has them.
        std::int64_t points_reversed =
            domain::points_earned(money_net) - domain::points_earned(money_net - money_back);
        // The points to take back are the difference between what the money earned before and
        // after this refund. Rounding then follows the order's total and doesn't add up over
        // several partial refunds.
        ZM_TRY(account, loyalty_account(c, t, order));
        if (account) {
          // Paid points are given back before earned points are taken, and the balance stops at
          // zero: 10 points, plus 5 given back, less 20 earned would be -5 and becomes 0. Only
          // returned money lowers the lifetime spend, not returned points.
          ZM_CHECK(c.query(
              "UPDATE customers SET loyalty_points = CASE WHEN loyalty_points + $1 - $2 > 0 THEN "
              "loyalty_points + $1 - $2 ELSE 0 END, lifetime_spend_paise = CASE WHEN "
              "lifetime_spend_paise > $3 THEN lifetime_spend_paise - $3 ELSE 0 END WHERE id = $4 "
              "AND business_id = $5",
              {points_back, points_reversed, money_back, account->id, t.business_id}));
        } else {
          // Without a loyalty account nothing was taken from anybody, so the note has to record
          // zero.
          points_reversed = 0;
        }

        // The lines, their stock, and the order.
        json lines_json = json::array();
        std::vector<SoldLine> returned;
        std::int64_t quantity = 0;
        for (const auto& l : taken) {
          std::size_t i = static_cast<std::size_t>(l.item_row);
          lines_json.push_back({{"order_item_id", items.i(i, "id")},
                                {"item_name", items.s(i, "item_name")},
                                {"quantity", l.quantity},
                                {"amount_paise", l.gross}});
          // The variant and the add-ons go along with the item, so that the stock can be returned
          // for what was really sold and not just for the base dish.
          returned.push_back({items.i(i, "menu_item_id"), opt_i(items, i, "variant_id"), l.quantity,
                              sold_addons(parse_or(items.s(i, "addons_json"), json::array()))});
          quantity += l.quantity;
          // This column is what refunded_lines subtracts the next time, so it keeps a line from
          // being refunded beyond its quantity.
          ZM_CHECK(
              c.query("UPDATE order_items SET refunded_quantity = refunded_quantity + $1 "
                      "WHERE id = $2",
                      {l.quantity, items.i(i, "id")}));
        }
        ZM_CHECK(return_sold_lines(c, t, order_id, returned, "Refund " + number, now));
        // The status stays "paid" until the last line is back, which is what lets a further refund
        // through the check at the top. The amount added is the note's total, including the part
        // returned as points.
        ZM_CHECK(
            c.query("UPDATE orders SET refunded_paise = refunded_paise + $1, payment_status = $2, "
                    "version = version + 1, updated_at = $3 WHERE id = $4 AND +business_id = $5",
                    {amounts.total, final ? "refunded" : "paid", now, order_id, t.business_id}));

        ZM_TRY(outlet, load_gst_outlet(c, t));
        // There are 25 columns but 24 values: $6 is used for both the note date and the creation
        // time. The period is the month in the outlet's zone, so a refund at 20:00 UTC on 31 May
        // belongs to June in India. Kind, buyer and place are copied from the invoice, so the note
        // matches the document it corrects.
        ZM_TRY(note_id,
               insert_id(c,
                         "INSERT INTO credit_notes (business_id, location_id, order_id, "
                         "invoice_id, note_number, note_date, period, reason, issued_by, "
                         "issued_by_user_id, supply_kind, buyer_gstin, buyer_name, "
                         "place_of_supply, eco_gstin, taxable_paise, cgst_paise, sgst_paise, "
                         "igst_paise, total_paise, item_quantity, lines_json, refunds_json, "
                         "loyalty_points_reversed, created_at) VALUES ($1, $2, $3, $4, $5, $6, "
                         "$7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, "
                         "$21, $22, $23, $24, $6)",
                         {t.business_id,
                          t.location_id,
                          order_id,
                          inv.i(0, "id"),
                          number,
                          now,
                          domain::local_month(now_ms, outlet.timezone),
                          in.reason,
                          by.name,
                          by.staff_id,
                          inv.s(0, "supply_kind"),
                          inv.s(0, "buyer_gstin"),
                          inv.s(0, "buyer_name"),
                          inv.s(0, "place_of_supply"),
                          inv.s(0, "eco_gstin"),
                          amounts.taxable,
                          amounts.cgst,
                          amounts.sgst,
                          amounts.igst,
                          amounts.total,
                          quantity,
                          lines_json.dump(),
                          refunds_json.dump(),
                          points_reversed}));
        // The reason is added with a colon only when one was given, so the audit text doesn't end
        // in an empty part.
        ZM_CHECK(write_audit(
            c, t,
            {"Refund", by.staff_id, by.name, by.role,
             domain::rupees_text(amounts.total) + " back on " + order.order_number +
                 " by credit note " + number + (in.reason.empty() ? "" : ": " + in.reason),
             "order", order_id},
            now));
        // The note is read again through kNoteSelect to get the joined order and invoice numbers,
        // and the order is loaded after its update, so the answer shows the new status and
        // quantities.
        ZM_TRY(rows, c.query(std::string(kNoteSelect) + "WHERE n.id = $1", {note_id}));
        ZM_TRY(after, load_order(c, t, order_id, false));
        return Created{201, answer(Refund{note_row(rows, 0), std::move(after)})};
      });
}

// Collects the invoices and credit notes of one outlet and month. The period is compared as text,
// so it has to be written as domain::local_month writes it.
Result<Gstr1Source> GstStore::gstr1_source(const Tenant& t, const std::string& period) {
  return in_tx<Gstr1Source>(db_, false, [&](Connection& c) -> Result<Gstr1Source> {
    ZM_TRY(outlet, load_gst_outlet(c, t));
    Gstr1Source out{outlet.state, outlet.gstin, outlet.name, {}, {}};
    ZM_TRY(inv, c.query("SELECT invoice_number, invoice_date, status, supply_kind, buyer_gstin, "
                        "buyer_name, place_of_supply, eco_gstin, subtotal_paise, discount_paise, "
                        "charge_paise, cgst_paise, sgst_paise, igst_paise, total_paise, "
                        "item_quantity FROM invoices WHERE business_id = $1 AND location_id = $2 "
                        "AND period = $3",
                        {t.business_id, t.location_id, period}));
    // The columns are looked up once before the loop, so that a month with many invoices doesn't
    // search each name again for every row.
    Col number = inv.col("invoice_number"), date = inv.col("invoice_date"),
        status = inv.col("status"), kind = inv.col("supply_kind"), gstin = inv.col("buyer_gstin"),
        name = inv.col("buyer_name"), pos = inv.col("place_of_supply"), eco = inv.col("eco_gstin"),
        sub = inv.col("subtotal_paise"), disc = inv.col("discount_paise"),
        chg = inv.col("charge_paise"), cg = inv.col("cgst_paise"), sg = inv.col("sgst_paise"),
        ig = inv.col("igst_paise"), tot = inv.col("total_paise"), qty = inv.col("item_quantity");
    out.invoices.reserve(inv.size());
    for (std::size_t i = 0; i < inv.size(); ++i) {
      domain::Gstr1Doc d;
      d.number = inv.s(i, number);
      d.date = local_date_of(inv.s(i, date), outlet.timezone);
      // A kind that isn't recognised counts as a sale to a consumer, so one odd row doesn't stop
      // the whole return.
      d.kind = domain::supply_kind_named(inv.text(i, kind)).value_or(SupplyKind::kB2c);
      d.buyer_gstin = inv.s(i, gstin);
      d.buyer_name = inv.s(i, name);
      d.place_of_supply = inv.s(i, pos);
      d.eco_gstin = inv.s(i, eco);
      // The same taxable value as in refund, also held at zero, so that an invoice and its credit
      // notes are measured alike.
      d.amounts = {std::max<std::int64_t>(0, inv.i(i, sub) - inv.i(i, disc) + inv.i(i, chg)),
                   inv.i(i, cg), inv.i(i, sg), inv.i(i, ig), inv.i(i, tot)};
      d.quantity = inv.i(i, qty);
      // Cancelled invoices aren't filtered out by the query. They are passed on with this flag,
      // and the code that builds the return has to decide about them.
      d.cancelled = inv.text(i, status) == "cancelled";
      out.invoices.push_back(std::move(d));
    }
    // Notes are chosen by their own period: an invoice from May refunded in June appears in May's
    // return, and its note in June's.
    ZM_TRY(notes, c.query("SELECT n.*, v.invoice_number, v.invoice_date FROM credit_notes n JOIN "
                          "invoices v ON v.id = n.invoice_id WHERE n.business_id = $1 AND "
                          "n.location_id = $2 AND n.period = $3",
                          {t.business_id, t.location_id, period}));
    for (std::size_t i = 0; i < notes.size(); ++i) {
      domain::Gstr1Doc d;
      d.number = notes.s(i, "note_number");
      d.date = local_date_of(notes.s(i, "note_date"), outlet.timezone);
      d.kind = domain::supply_kind_named(notes.s(i, "supply_kind")).value_or(SupplyKind::kB2c);
      d.buyer_gstin = notes.s(i, "buyer_gstin");
      d.buyer_name = notes.s(i, "buyer_name");
      d.place_of_supply = notes.s(i, "place_of_supply");
      d.eco_gstin = notes.s(i, "eco_gstin");
      // Unlike an invoice, a note stores its taxable value ready made, so there is nothing to work
      // out here.
      d.amounts = {notes.i(i, "taxable_paise"), notes.i(i, "cgst_paise"), notes.i(i, "sgst_paise"),
                   notes.i(i, "igst_paise"), notes.i(i, "total_paise")};
      d.quantity = notes.i(i, "item_quantity");
      d.invoice_number = notes.s(i, "invoice_number");
      // The number and date of the original invoice tie the note to it. The date is converted to
      // the outlet's zone like the others, so that it equals the one reported for the invoice
      // itself.
      d.invoice_date = local_date_of(notes.s(i, "invoice_date"), outlet.timezone);
      out.notes.push_back(std::move(d));
    }
    return out;
  });
}

}  // namespace zelmora::store
