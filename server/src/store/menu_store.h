#pragma once
// The menu catalogue of a business: categories, items with variants and add-on groups.
#include <cstdint>
#include <optional>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

class MenuStore {
 public:
  MenuStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<json> menu_tree(const Tenant& t);
  Result<Created> create_category(const Tenant& t, const json& body,
                                  const std::optional<Idempotency>& idem);
  Result<json> update_category(const Tenant& t, std::int64_t id, const json& body);
  Status delete_category(const Tenant& t, std::int64_t id);
  Result<json> menu_item(const Tenant& t, std::int64_t id);
  Result<Created> create_menu_item(const Tenant& t, const json& body,
                                   const std::optional<Idempotency>& idem);
  Result<json> update_menu_item(const Tenant& t, std::int64_t id, const json& body);
  Status delete_menu_item(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
