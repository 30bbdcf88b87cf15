// Customers of a business and their loyalty points.
#include "server/src/store/customer_store.h"

#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Reads cells by column name, so the order of columns in a SELECT does not matter, but a misspelt
// or absent column reads as 0 or "" instead of failing.
CustomerRow customer_row(const Rows& r, std::size_t i) {
  CustomerRow c;
  c.id = r.i(i, "id");
  c.name = r.s(i, "name");
  c.phone = r.s(i, "phone");
  c.email = r.s(i, "email");
  c.tier_name = r.s(i, "tier_name");
  c.tier_discount_percent = r.d(i, "tier_discount_percent");
  c.loyalty_points = r.i(i, "loyalty_points");
  c.lifetime_spend = r.i(i, "lifetime_spend_paise");
  c.total_orders = r.i(i, "total_orders");
  c.tags = parse_or(r.s(i, "tags_json"), json::array());
  c.allergens = parse_or(r.s(i, "allergens_json"), json::array());
  c.created_at = r.s(i, "created_at");
  c.date_of_birth = r.s(i, "date_of_birth");
  c.anniversary_date = r.s(i, "anniversary_date");
  return c;
}

// Filters on the business as well as the id, so another business's customer gives the same
// not-found error as an id that does not exist.
Result<CustomerRow> load_customer(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM customers WHERE id = $1 AND business_id = $2",
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Customer " + std::to_string(id) + " not found");
  return customer_row(rows, 0);
}

// Filled by position: all five fields are strings, so reordering CustomerInput would still compile
// and silently swap values here.
CustomerInput input_of(const CustomerRow& c) {
  return {c.name, c.phone, c.email, c.date_of_birth, c.anniversary_date};
}

// Overwrites all five fields, empty ones included, so callers pass a complete input built from the
// current row. Deriving phone_digits here keeps the key that save_customer looks up in step with
// the phone.
Status write_customer(Connection& c, const Tenant& t, std::int64_t id, const CustomerInput& f) {
  ZM_CHECK(
      c.query("UPDATE customers SET name = $1, phone = $2, phone_digits = $3, email = $4, "
              "date_of_birth = $5, anniversary_date = $6 WHERE id = $7 AND business_id = $8",
              {f.name, f.phone, domain::phone_key(f.phone), f.email, f.date_of_birth,
               f.anniversary_date, id, t.business_id}));
  return ok_status();
}

}  // namespace

Result<std::vector<CustomerRow>> CustomerStore::customers(const Tenant& t) {
  return all_rows<CustomerRow>(db_, "SELECT * FROM customers WHERE business_id = $1 ORDER BY id",
                               {t.business_id}, customer_row);
}

Result<CustomerRow> CustomerStore::customer(const Tenant& t, std::int64_t id) {
  return in_tx<CustomerRow>(db_, false, [&](Connection& c) { return load_customer(c, t, id); });
}

Result<Created> CustomerStore::save_customer(const Tenant& t, const CustomerInput& in,
                                             const std::optional<Idempotency>& idem,
                                             const Answer<CustomerRow>& answer) {
  std::string digits = domain::phone_key(in.phone);
  // May run more than once through the retry loop below, so it looks the phone up afresh on each
  // run and leaves its captures unchanged.
  auto save = [&](Connection& c) -> Result<Created> {
    // A known phone number names the same guest: update that customer instead of adding one.
    if (!digits.empty()) {
      // Matches on the digits key, not the phone as typed. A phone with an empty key skips this
      // lookup, so such a guest is always inserted.
      ZM_TRY(found, c.query("SELECT * FROM customers WHERE business_id = $1 AND phone_digits = $2",
                            {t.business_id, digits}));
      if (!found.empty()) {
        CustomerRow cur = customer_row(found, 0);
        // Empty means "not given" here: with "Asha" stored, a given "" keeps "Asha" and a given
        // "Asha R" replaces it. This path therefore cannot clear a field.
        auto given_or = [](const std::string& given, const std::string& kept) {
          return given.empty() ? kept : given;
        };
        CustomerInput merged{given_or(in.name, cur.name), in.phone, given_or(in.email, cur.email),
                             given_or(in.date_of_birth, cur.date_of_birth),
                             given_or(in.anniversary_date, cur.anniversary_date)};
        ZM_CHECK(write_customer(c, t, cur.id, merged));
        ZM_TRY(saved, load_customer(c, t, cur.id));
        return Created{200, answer(saved)};
      }
    }
    // The "Guest Customer" default applies only to new rows; an update without a name keeps the
    // stored one.
    ZM_TRY(id,
           insert_id(c,
                     "INSERT INTO customers (business_id, name, phone, phone_digits, email, "
                     "date_of_birth, anniversary_date, tier_name, tier_discount_percent, "
                     "loyalty_points, lifetime_spend_paise, total_orders, tags_json, "
                     "allergens_json, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, "
                     "'Regular', 0, 0, 0, 0, '[\"New Guest\"]', '[]', $8)",
                     {t.business_id, in.name.empty() ? "Guest Customer" : in.name, in.phone, digits,
                      in.email, in.date_of_birth, in.anniversary_date, clock_.now_iso()}));
    return created(load_customer(c, t, id), answer);
  };
  // At most two attempts: a unique violation on attempt 0 loops once, and attempt 1 returns
  // whatever it gets, even another violation.
  for (int attempt = 0;; ++attempt) {
    auto r = idempotent(db_, clock_, t, "POST /v2/customers", idem, save);
    // Two first visits of one phone at once: the loser updates the winner's row.
    if (!r && r.error().unique_violation && attempt == 0) continue;
    return r;
  }
}

Result<CustomerRow> CustomerStore::update_customer(const Tenant& t, std::int64_t id,
                                                   const Edit<CustomerInput>& edit) {
  // Load, edit and write share one transaction. The edit starts from the stored values, so unlike
  // save_customer it can blank a field, and its error returns before anything is written.
  return in_tx<CustomerRow>(db_, true, [&](Connection& c) -> Result<CustomerRow> {
    ZM_TRY(cur, load_customer(c, t, id));
    CustomerInput next = input_of(cur);
    ZM_CHECK(edit(next));
    // The status is kept rather than checked at once, so that a duplicate phone becomes a conflict
    // the caller can understand; other errors pass through unchanged below.
    auto st = write_customer(c, t, id, next);
    if (!st && st.error().unique_violation) {
      return Error::conflict("Another customer already has phone " + next.phone);
    }
    ZM_CHECK(st);
    return load_customer(c, t, id);
  });
}

Result<LoyaltyRow> CustomerStore::loyalty(const Tenant& t, std::int64_t customer_id) {
  return in_tx<LoyaltyRow>(db_, false, [&](Connection& c) -> Result<LoyaltyRow> {
    ZM_TRY(cust, load_customer(c, t, customer_id));
    LoyaltyRow out{std::move(cust), {}};
    std::string digits = domain::phone_key(out.customer.phone);
    // Without this guard, an empty key would match every scanned order whose phone also gives an
    // empty key.
    if (!digits.empty()) {
      // Scans the business's newest 1000 paid orders by id, so a guest's older orders do not
      // appear even when the history holds fewer than 50.
      ZM_TRY(rows, c.query("SELECT o.id, o.order_number, o.total_paise, o.updated_at, "
                           "o.customer_phone FROM orders o WHERE o.business_id = $1 AND "
                           "o.payment_status = 'paid' ORDER BY o.id DESC LIMIT 1000",
                           {t.business_id}));
      for (std::size_t i = 0; i < rows.size() && out.history.size() < 50; ++i) {
        // Orders are tied to the customer by phone key, compared here because the query selects
        // only the phone as written on the order.
        if (domain::phone_key(rows.s(i, "customer_phone")) != digits) continue;
        out.history.push_back({rows.i(i, "id"), rows.s(i, "order_number"), rows.i(i, "total_paise"),
                               rows.s(i, "updated_at")});
      }
    }
    return out;
  });
}

}  // namespace zelmora::store
