#pragma once
// The customers of a business and their loyalty points.
#include <cstdint>
#include <optional>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct CustomerInput {
  std::string name, phone, email, date_of_birth, anniversary_date;
};

class CustomerStore {
 public:
  CustomerStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<json> customers(const Tenant& t);
  Result<json> customer(const Tenant& t, std::int64_t id);
  // A new customer (201), or the one with the same phone number updated with what `in` gives
  // (200).
  Result<Created> save_customer(const Tenant& t, const CustomerInput& in,
                                const std::optional<Idempotency>& idem);
  Result<json> update_customer(const Tenant& t, std::int64_t id, const Edit<CustomerInput>& edit);
  Result<json> loyalty(const Tenant& t, std::int64_t customer_id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
