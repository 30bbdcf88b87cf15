// Payments, invoices and the loyalty they move.
#include "server/src/store/payment_store.h"

#include "server/src/domain/business_day.h"
#include "server/src/domain/gst.h"
#include "server/src/domain/loyalty.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/settlement.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/inventory_store.h"
#include "server/src/store/order_rows.h"
#include "server/src/store/shift_store.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Takes `points` from the customer unless another payment spent them first: one statement, so
// on both stores two payments cannot both spend the same points.
Status spend_points(Connection& c, const Tenant& t, std::int64_t customer_id, std::int64_t points) {
  // The returned id shows whether the UPDATE matched. With 100 points and two payments of 80, the
  // first leaves 20; the second finds no row with at least 80 and is refused.
  ZM_TRY(spent, c.query("UPDATE customers SET loyalty_points = loyalty_points - $1 WHERE id = $2 "
                        "AND business_id = $3 AND loyalty_points >= $1 RETURNING id",
                        {points, customer_id, t.business_id}));
  if (!spent.empty()) return ok_status();
  // Read only to word the refusal; a customer row that is gone is reported as 0 points.
  ZM_TRY(left, c.query("SELECT loyalty_points FROM customers WHERE id = $1", {customer_id}));
  return Error::conflict("loyalty_points_redeemed: the customer has only " +
                         std::to_string(left.empty() ? 0 : left.i(0, "loyalty_points")) +
                         " points");
}

// The next invoice of the outlet for the financial year of now; the new invoice's id. It names
// the order's buyer (a registered buyer's GSTIN, or the aggregator of a supply under section
// 9(5)), the place of supply (the outlet's state unless the order names one; IGST across states)
// and its month in the outlet's zone.
Result<std::int64_t> issue_invoice(Connection& c, const Tenant& t, std::int64_t order_id,
                                   const OrderState& o, const std::string& fy, std::int64_t now_ms,
                                   std::string& number_out) {
  // One read gathers the buyer, the outlet's tax identity and the item count. COALESCE makes the
  // count 0 rather than NULL for an order without items.
  ZM_TRY(facts, c.query("SELECT o.customer_name, o.customer_gstin, o.place_of_supply, "
                        "o.aggregator_name, o.aggregator_gstin, l.state_code, l.gstin, "
                        "l.timezone, (SELECT COALESCE(SUM(i.quantity), 0) FROM order_items i "
                        "WHERE i.order_id = o.id) AS item_quantity FROM orders o JOIN locations "
                        "l ON l.id = o.location_id WHERE o.id = $1 AND o.business_id = $2",
                        {order_id, t.business_id}));
  if (facts.empty()) return Error::internal("Order vanished while issuing its invoice");
  // Worked out even when the order names its own place of supply, because the tax split compares
  // the two.
  ZM_TRY(outlet_state, domain::place_of_supply("", facts.s(0, "state_code"), facts.s(0, "gstin")));
  std::string pos = facts.s(0, "place_of_supply");
  if (pos.empty()) pos = outlet_state;
  // The aggregator is tested first, so an order with both an aggregator and a customer GSTIN
  // counts as kEco, not kB2b.
  domain::SupplyKind kind = !facts.s(0, "aggregator_name").empty()  ? domain::SupplyKind::kEco
                            : !facts.s(0, "customer_gstin").empty() ? domain::SupplyKind::kB2b
                                                                    : domain::SupplyKind::kB2c;
  domain::TaxSplit tax = domain::split_tax(o.cgst, o.sgst, pos, outlet_state);
  // The month is the outlet's, not that of UTC: 20:00 UTC on 30 June is already 01:30 on 1 July in
  // Asia/Kolkata, so that invoice belongs to July.
  std::string period = domain::local_month(now_ms, facts.s(0, "timezone"));
  // The sequence runs per outlet and financial year, and is drawn on the same connection that
  // inserts the invoice.
  ZM_TRY(seq, next_fy_counter(c, "invoice_counters", t.location_id, fy));
  ZM_TRY(number, domain::invoice_number(fy, seq));
  number_out = number;
  std::string now = domain::iso_time(now_ms);
  // $5 serves as both invoice date and creation time and the status is a literal, so the values
  // after the total start at $13; keep the list in step when adding a column. The buyer's name is
  // kept only for kB2b and the aggregator's GSTIN only for kEco. The total tax comes from the
  // order unchanged; just its split depends on the states.
  return insert_id(
      c,
      "INSERT INTO invoices (business_id, location_id, order_id, invoice_number, "
      "invoice_date, subtotal_paise, discount_paise, charge_paise, cgst_paise, "
      "sgst_paise, tax_paise, total_paise, status, created_at, supply_kind, buyer_gstin, "
      "buyer_name, place_of_supply, eco_gstin, igst_paise, item_quantity, period) VALUES ($1, $2, "
      "$3, $4, $5, $6, $7, $8, $9, $10, $11, $12, 'paid', $5, $13, $14, $15, $16, $17, $18, $19, "
      "$20)",
      {t.business_id,
       t.location_id,
       order_id,
       number,
       now,
       o.subtotal,
       o.discount,
       o.charge,
       tax.cgst,
       tax.sgst,
       o.tax,
       o.total,
       std::string(domain::supply_kind_name(kind)),
       facts.s(0, "customer_gstin"),
       kind == domain::SupplyKind::kB2b ? facts.s(0, "customer_name") : std::string(),
       pos,
       kind == domain::SupplyKind::kEco ? facts.s(0, "aggregator_gstin") : std::string(),
       tax.igst,
       facts.i(0, "item_quantity"),
       period});
}

// The order is settled: it completes with its invoice, its tickets close, its table frees and
// its customer earns points on the money paid (not on redeemed points). The invoice's id.
Result<std::int64_t> complete_settled(Connection& c, const Tenant& t, std::int64_t order_id,
                                      const OrderState& o,
                                      const std::optional<LoyaltyAccount>& account,
                                      std::int64_t paid, const std::string& fy,
                                      std::int64_t now_ms) {
  std::string number;
  std::string now = domain::iso_time(now_ms);
  // Must precede the order update below, which stores the `number` filled in here.
  ZM_TRY(invoice_id, issue_invoice(c, t, order_id, o, fy, now_ms, number));
  // Links every payment of the order, not just the last one, so the final payment must already be
  // inserted.
  ZM_CHECK(c.query("UPDATE payments SET invoice_id = $1 WHERE order_id = $2 AND business_id = $3",
                   {invoice_id, order_id, t.business_id}));
  ZM_CHECK(
      c.query("UPDATE orders SET status = 'completed', payment_status = 'paid', "
              "paid_paise = $1, invoice_number = $2, version = version + 1, updated_at = $3 "
              "WHERE id = $4 AND +business_id = $5",
              {paid, number, now, order_id, t.business_id}));
  ZM_CHECK(sync_tickets(c, t, order_id, "completed"));
  ZM_CHECK(release_table(c, t, order_id));
  ZM_CHECK(deduct_settled_order(c, t, order_id, now));
  if (account) {
    // Sums the money alone, as the value of redeemed points sits in `loyalty_paise`. A bill of
    // 50000 paise met by 20000, then 25000 plus points worth 5000, counts as 45000 spent.
    ZM_TRY(money, c.query("SELECT COALESCE(SUM(amount_paise), 0) AS paid FROM payments WHERE "
                          "order_id = $1 AND business_id = $2",
                          {order_id, t.business_id}));
    std::int64_t spent = money.i(0, "paid");
    // The changes are relative to the stored row, because spend_points may have lowered the
    // balance since `account` was read.
    ZM_CHECK(
        c.query("UPDATE customers SET lifetime_spend_paise = lifetime_spend_paise + $1, "
                "loyalty_points = loyalty_points + $2, total_orders = total_orders + 1 "
                "WHERE id = $3 AND business_id = $4",
                {spent, domain::points_earned(spent), account->id, t.business_id}));
  }
  return invoice_id;
}

// Keeps "not given" apart from zero in the database; record_payment uses it for the optional shift
// id too.
Value money_or_null(const std::optional<std::int64_t>& v) { return v ? Value{*v} : Value{nullptr}; }

}  // namespace

// Works in stages on one connection: load and check the order, settle the tender, spend the
// points, insert the payment, then either complete the order or mark it partly paid. The answer is
// built from rows read back at the end.
Result<Created> PaymentStore::record_payment(const Tenant& t, const PaymentInput& in,
                                             const std::optional<Idempotency>& idem,
                                             const ActingStaff& by,
                                             const Answer<PaymentRecorded>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/payments", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(order, load_order_state(c, t, in.order_id, true));
        ZM_CHECK(domain::check_payable(order.status, order.payment_status));
        ZM_TRY(account, loyalty_account(c, t, order));
        // The last member is the amount still due: a total of 50000 with 20000 paid leaves 30000.
        // The points balance is filled in only when the order has a loyalty account.
        domain::TenderRequest request{in.method,        in.amount,
                                      in.cash_tendered, in.loyalty_points_redeemed,
                                      std::nullopt,     order.total - order.paid};
        if (account) request.points_balance = account->points;
        ZM_TRY(tender, domain::settle_tender(request));
        // Resolved before points are spent or a payment is stored, so a refused register changes
        // neither.
        ZM_TRY(shift,
               register_shift_of(c, t, in.shift_id, "Choose the register this payment goes to"));
        // The tender was judged on a balance read earlier; spend_points tests it again at the
        // moment of writing.
        if (in.loyalty_points_redeemed > 0) {
          ZM_CHECK(spend_points(c, t, account->id, in.loyalty_points_redeemed));
        }
        // One clock reading dates the payment, the order and the invoice, and picks the financial
        // year, so they cannot disagree.
        std::int64_t now_ms = clock_.now_ms();
        std::string now = domain::iso_time(now_ms);
        // An `invoice_id` of 0 means not invoiced yet. `amount_paise` takes only the money
        // applied, with the points' value in its own column, which complete_settled relies on when
        // it sums the spend. A staff id of 0 or less is stored as NULL.
        ZM_TRY(payment_id,
               insert_id(
                   c,
                   "INSERT INTO payments (business_id, location_id, order_id, invoice_id, "
                   "method, amount_paise, status, transaction_reference, card_last4, "
                   "cash_tendered_paise, change_paise, loyalty_points_redeemed, loyalty_paise, "
                   "created_at, staff_id, staff_name, shift_id) VALUES ($1, $2, $3, 0, $4, $5, "
                   "'completed', $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)",
                   {t.business_id, t.location_id, in.order_id, in.method, tender.applied,
                    in.transaction_reference, in.card_last4, money_or_null(tender.cash_tendered),
                    money_or_null(tender.change), in.loyalty_points_redeemed, tender.points_value,
                    now, by.staff_id > 0 ? Value{by.staff_id} : Value{nullptr}, by.name,
                    money_or_null(shift)}));
        // The default reference is made from the row's own id, hence a second statement: payment
        // 42 becomes TXN-42.
        if (in.transaction_reference.empty()) {
          ZM_CHECK(c.query("UPDATE payments SET transaction_reference = $1 WHERE id = $2",
                           {"TXN-" + std::to_string(payment_id), payment_id}));
        }
        // Redeemed points count towards the bill here, though not towards the customer's spend:
        // 20000 paid before, 25000 applied and 5000 in points make 50000.
        std::int64_t paid = order.paid + tender.applied + tender.points_value;
        std::optional<OrderInvoiceRow> invoice;
        // Only a payment that leaves nothing due issues an invoice; otherwise `invoice` stays
        // empty and the payment keeps its invoice id of 0.
        if (tender.due_after == 0) {
          std::string fy = domain::financial_year(static_cast<std::time_t>(now_ms / 1000));
          ZM_TRY(invoice_id, complete_settled(c, t, in.order_id, order, account, paid, fy, now_ms));
          ZM_TRY(inv, c.query("SELECT * FROM invoices WHERE id = $1", {invoice_id}));
          invoice = order_invoice_row(inv, 0);
        } else {
          ZM_CHECK(
              c.query("UPDATE orders SET payment_status = 'partly_paid', paid_paise = $1, "
                      "version = version + 1, updated_at = $2 WHERE id = $3 AND +business_id = $4",
                      {paid, now, in.order_id, t.business_id}));
        }
        // Read back only now, since the reference and the invoice id may have been written after
        // the insert.
        ZM_TRY(pay, c.query("SELECT * FROM payments WHERE id = $1", {payment_id}));
        ZM_TRY(after, load_order(c, t, in.order_id, false));
        return Created{201,
                       answer(PaymentRecorded{payment_row(pay, 0), invoice, std::move(after)})};
      });
}

}  // namespace zelmora::store
