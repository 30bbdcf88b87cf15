/*
 * Gathers an outlet's paid orders, their lines and payments, and its expenses over a range of
 * business days, as plain rows for later computation. The three order queries share one filter and
 * one parameter list, so they select the same orders. Expenses are chosen by their own date.
 * Everything is read in one transaction, and any failed query ends the whole call with its error.
 */
#include "server/src/store/insights_store.h"

#include "server/src/domain/business_day.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Offset 0 keeps the day number from shifting: the day is already a calendar day, not a moment to
// convert.
std::string day_text(std::int64_t day) { return domain::local_date(day * kDayMs, 0); }

}  // namespace

// Both days are inclusive. An outlet that is not of this business gives not found before any
// figures are read.
Result<InsightsRows> InsightsStore::rows(const Tenant& t, std::int64_t from_day,
                                         std::int64_t to_day) {
  return in_tx<InsightsRows>(db_, false, [&](Connection& c) -> Result<InsightsRows> {
    ZM_TRY(outlet, c.query("SELECT timezone FROM locations WHERE id = $1 AND business_id = $2",
                           {t.location_id, t.business_id}));
    if (outlet.empty()) return Error::not_found("Outlet not found");
    InsightsRows out;
    out.timezone = outlet.s(0, "timezone");
    // An unknown zone falls back to the default one. The default must itself resolve, since its
    // optional is dereferenced even when the outlet's zone is known.
    int offset = domain::zone_offset_minutes(out.timezone)
                     .value_or(*domain::zone_offset_minutes(domain::kDefaultTimeZone));
    out.source.from_day = from_day;
    out.source.to_day = to_day;
    // The business day of an order lies within a day of its UTC time, so the time bounds only
    // let the recent-orders index narrow the scan; the business day decides.
    const std::string orders_of_period =
        "o.business_id = $1 AND o.location_id = $2 AND o.created_at >= $3 AND o.created_at < $4 "
        "AND o.business_date >= $5 AND o.business_date <= $6 AND o.status <> 'cancelled' AND "
        "o.payment_status = 'paid'";
    // The order must match $1 to $6 in the filter above. For days 10 to 12, created_at runs from
    // day 9 up to but excluding day 14, while business_date runs from 10 through 12.
    const Params p{t.business_id,        t.location_id,      day_text(from_day - 1),
                   day_text(to_day + 2), day_text(from_day), day_text(to_day)};

    // Revenue is net of tax and of the taxable part of the order's credit notes; COALESCE keeps an
    // order without notes from becoming null.
    ZM_TRY(orders, c.query("SELECT o.business_date, o.created_at, o.total_paise - o.tax_paise - "
                           "COALESCE((SELECT SUM(n.taxable_paise) FROM credit_notes n WHERE "
                           "n.order_id = o.id), 0) AS revenue FROM orders o WHERE " +
                               orders_of_period,
                           p));
    for (std::size_t i = 0; i < orders.size(); ++i) {
      auto day = domain::parse_date(orders.s(i, "business_date"));
      auto taken = domain::parse_iso_time(orders.s(i, "created_at"));
      if (!day || !taken) continue;
      std::int64_t local_ms = *taken + static_cast<std::int64_t>(offset) * 60 * 1000;
      // The hour is the outlet's wall clock: 20:30 UTC at offset 330 is 26:00, which wraps to hour
      // 2. Adding kDayMs before the second modulo keeps a negative remainder in range.
      int hour = static_cast<int>(((local_ms % kDayMs + kDayMs) % kDayMs) / (60 * 60 * 1000));
      out.source.orders.push_back({*day, hour, orders.i(i, "revenue")});
    }

    ZM_TRY(lines, c.query("SELECT i.menu_item_id, i.variant_id, i.item_name, i.quantity, "
                          "i.refunded_quantity, i.total_price_paise FROM order_items i JOIN "
                          "orders o ON o.id = i.order_id WHERE i.status <> 'cancelled' AND " +
                              orders_of_period,
                          p));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::int64_t quantity = lines.i(i, "quantity");
      std::int64_t left = quantity - lines.i(i, "refunded_quantity");
      // Fully refunded lines drop out, and a zero quantity must not reach the division below.
      if (quantity <= 0 || left <= 0) continue;
      // The value of what is left at the line's own price (add-ons included).
      std::int64_t value = lines.i(i, "total_price_paise") * left / quantity;
      // With 3 sold for 1000 paise and 1 refunded, left is 2 and value is 1000 * 2 / 3 = 666,
      // rounded down.
      out.source.lines.push_back(
          {lines.i(i, "menu_item_id"), lines.s(i, "item_name"), left, value, std::nullopt});
      // Pushed only together with its line, so entry i here belongs to source.lines[i].
      out.line_variants.push_back(opt_i(lines, i, "variant_id"));
    }

    ZM_TRY(tenders, c.query("SELECT p.method, p.amount_paise + p.loyalty_paise AS amount FROM "
                            "payments p JOIN orders o ON o.id = p.order_id WHERE " +
                                orders_of_period,
                            p));
    // One entry per payment row, not summed by method; refunds are stored as negative amounts and
    // so reduce their tender.
    for (std::size_t i = 0; i < tenders.size(); ++i) {
      out.source.tenders.push_back({tenders.s(i, "method"), tenders.i(i, "amount")});
    }

    // Has its own parameters, because here $3 and $4 are the exact inclusive days rather than the
    // widened scan bounds.
    ZM_TRY(expenses,
           c.query("SELECT category_id, amount_paise FROM expenses WHERE business_id = "
                   "$1 AND location_id = $2 AND expense_date >= $3 AND expense_date <= $4",
                   {t.business_id, t.location_id, day_text(from_day), day_text(to_day)}));
    for (std::size_t i = 0; i < expenses.size(); ++i) {
      out.source.expenses.push_back({expenses.i(i, "category_id"), expenses.i(i, "amount_paise")});
    }
    return out;
  });
}

}  // namespace zelmora::store
