#pragma once
// The floor of an outlet: dining tables, reservations and the waitlist.
#include <cstdint>
#include <optional>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

class FloorStore {
 public:
  FloorStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<json> tables(const Tenant& t);
  Result<Created> create_table(const Tenant& t, const json& body,
                               const std::optional<Idempotency>& idem);
  Result<json> update_table(const Tenant& t, std::int64_t id, const json& body);
  Status delete_table(const Tenant& t, std::int64_t id);
  Result<json> reservations(const Tenant& t);
  Result<Created> create_reservation(const Tenant& t, const json& body,
                                     const std::optional<Idempotency>& idem);
  Result<json> waitlist(const Tenant& t);
  Result<Created> add_to_waitlist(const Tenant& t, const json& body,
                                  const std::optional<Idempotency>& idem);
  Result<json> update_waitlist_status(const Tenant& t, std::int64_t id, const std::string& status);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
