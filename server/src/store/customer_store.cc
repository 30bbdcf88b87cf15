// Customers of a business and their loyalty points.
#include "server/src/store/customer_store.h"

#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

json customer_json(const Rows& r, std::size_t i) {
  std::int64_t points = r.i(i, "loyalty_points");
  json c = {{"id", r.i(i, "id")},
            {"name", r.s(i, "name")},
            {"phone", r.s(i, "phone")},
            {"email", r.s(i, "email")},
            {"tier_name", r.s(i, "tier_name")},
            {"tier_discount_percent", r.d(i, "tier_discount_percent")},
            {"loyalty_points", points},
            {"points_monetary_value", domain::redemption_value_paise(points) / 100},
            {"lifetime_spend", domain::from_paise(r.i(i, "lifetime_spend_paise"))},
            {"total_orders", r.i(i, "total_orders")},
            {"tags", parse_or(r.s(i, "tags_json"), json::array())},
            {"allergens", parse_or(r.s(i, "allergens_json"), json::array())},
            {"created_at", r.s(i, "created_at")}};
  if (!r.s(i, "date_of_birth").empty()) c["date_of_birth"] = r.s(i, "date_of_birth");
  if (!r.s(i, "anniversary_date").empty()) c["anniversary_date"] = r.s(i, "anniversary_date");
  return c;
}

Result<json> load_customer(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM customers WHERE id = $1 AND business_id = $2",
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Customer " + std::to_string(id) + " not found");
  return customer_json(rows, 0);
}

Status write_customer(Connection& c, const Tenant& t, std::int64_t id, const CustomerInput& f) {
  ZM_CHECK(
      c.query("UPDATE customers SET name = $1, phone = $2, phone_digits = $3, email = $4, "
              "date_of_birth = $5, anniversary_date = $6 WHERE id = $7 AND business_id = $8",
              {f.name, f.phone, domain::phone_key(f.phone), f.email, f.date_of_birth,
               f.anniversary_date, id, t.business_id}));
  return ok_status();
}

}  // namespace

Result<json> CustomerStore::customers(const Tenant& t) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(rows,
           c.query("SELECT * FROM customers WHERE business_id = $1 ORDER BY id", {t.business_id}));
    json list = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i) list.push_back(customer_json(rows, i));
    return list;
  });
}

Result<json> CustomerStore::customer(const Tenant& t, std::int64_t id) {
  return in_tx<json>(db_, false, [&](Connection& c) { return load_customer(c, t, id); });
}

Result<Created> CustomerStore::save_customer(const Tenant& t, const CustomerInput& in,
                                             const std::optional<Idempotency>& idem) {
  std::string digits = domain::phone_key(in.phone);
  auto save = [&](Connection& c) -> Result<Created> {
    // A known phone number names the same guest: update that customer instead of adding one.
    if (!digits.empty()) {
      ZM_TRY(found, c.query("SELECT * FROM customers WHERE business_id = $1 AND phone_digits = $2",
                            {t.business_id, digits}));
      if (!found.empty()) {
        json cur = customer_json(found, 0);
        CustomerInput merged{
            in.name.empty() ? cur["name"].get<std::string>() : in.name, in.phone,
            in.email.empty() ? cur["email"].get<std::string>() : in.email,
            in.date_of_birth.empty() ? cur.value("date_of_birth", "") : in.date_of_birth,
            in.anniversary_date.empty() ? cur.value("anniversary_date", "") : in.anniversary_date};
        std::int64_t id = cur["id"];
        ZM_CHECK(write_customer(c, t, id, merged));
        ZM_TRY(saved, load_customer(c, t, id));
        return Created{200, saved};
      }
    }
    ZM_TRY(id,
           insert_id(c,
                     "INSERT INTO customers (business_id, name, phone, phone_digits, email, "
                     "date_of_birth, anniversary_date, tier_name, tier_discount_percent, "
                     "loyalty_points, lifetime_spend_paise, total_orders, tags_json, "
                     "allergens_json, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, "
                     "'Regular', 0, 0, 0, 0, '[\"New Guest\"]', '[]', $8)",
                     {t.business_id, in.name.empty() ? "Guest Customer" : in.name, in.phone, digits,
                      in.email, in.date_of_birth, in.anniversary_date, clock_.now_iso()}));
    ZM_TRY(saved, load_customer(c, t, id));
    return Created{201, saved};
  };
  for (int attempt = 0;; ++attempt) {
    auto r = idempotent(db_, clock_, t, "POST /v2/customers", idem, save);
    // Two first visits of one phone at once: the loser updates the winner's row.
    if (!r && r.error().unique_violation && attempt == 0) continue;
    return r;
  }
}

Result<json> CustomerStore::update_customer(const Tenant& t, std::int64_t id,
                                            const Edit<CustomerInput>& edit) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(cur, load_customer(c, t, id));
    CustomerInput next{cur["name"], cur["phone"], cur["email"], cur.value("date_of_birth", ""),
                       cur.value("anniversary_date", "")};
    ZM_CHECK(edit(next));
    auto st = write_customer(c, t, id, next);
    if (!st && st.error().unique_violation) {
      return Error::conflict("Another customer already has phone " + next.phone);
    }
    ZM_CHECK(st);
    return load_customer(c, t, id);
  });
}

Result<json> CustomerStore::loyalty(const Tenant& t, std::int64_t customer_id) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(cust, load_customer(c, t, customer_id));
    std::string digits = domain::phone_key(cust["phone"].get<std::string>());
    json history = json::array();
    if (!digits.empty()) {
      ZM_TRY(rows, c.query("SELECT o.id, o.order_number, o.total_paise, o.updated_at, "
                           "o.customer_phone FROM orders o WHERE o.business_id = $1 AND "
                           "o.payment_status = 'paid' ORDER BY o.id DESC LIMIT 1000",
                           {t.business_id}));
      for (std::size_t i = 0; i < rows.size() && history.size() < 50; ++i) {
        if (domain::phone_key(rows.s(i, "customer_phone")) != digits) continue;
        history.push_back({{"order_id", rows.i(i, "id")},
                           {"order_number", rows.s(i, "order_number")},
                           {"points", domain::points_earned(rows.i(i, "total_paise"))},
                           {"type", "earned"},
                           {"created_at", rows.s(i, "updated_at")}});
      }
    }
    json points = cust["loyalty_points"];
    return json{
        {"customer_id", customer_id},
        {"current_points", points},
        {"customer_loyalty", {{"current_points", points}, {"tier_name", cust["tier_name"]}}},
        {"history", history}};
  });
}

}  // namespace zelmora::store
