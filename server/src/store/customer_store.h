#pragma once
// The customers of a business and their loyalty points.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct CustomerInput {
  std::string name, phone, email, date_of_birth, anniversary_date;
};

struct CustomerRow {
  std::int64_t id = 0, loyalty_points = 0, total_orders = 0;
  std::int64_t lifetime_spend = 0;  // paise
  std::string name, phone, email, tier_name, created_at;
  std::string date_of_birth, anniversary_date;  // "" when not known
  double tier_discount_percent = 0;
  json tags, allergens;  // lists of labels, as stored
};

// A paid order of the customer, from which points were earned.
struct LoyaltyEarning {
  std::int64_t order_id = 0;
  std::string order_number;
  std::int64_t total = 0;  // paise
  std::string paid_at;
};

struct LoyaltyRow {
  CustomerRow customer;
  std::vector<LoyaltyEarning> history;  // newest first, at most 50
};

class CustomerStore {
 public:
  CustomerStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<std::vector<CustomerRow>> customers(const Tenant& t);
  Result<CustomerRow> customer(const Tenant& t, std::int64_t id);
  // A new customer (201), or the one with the same phone number updated with what `in` gives
  // (200); either answered with `answer` of the saved row.
  Result<Created> save_customer(const Tenant& t, const CustomerInput& in,
                                const std::optional<Idempotency>& idem,
                                const Answer<CustomerRow>& answer);
  Result<CustomerRow> update_customer(const Tenant& t, std::int64_t id,
                                      const Edit<CustomerInput>& edit);
  Result<LoyaltyRow> loyalty(const Tenant& t, std::int64_t customer_id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
