#pragma once
// The business's outlets (its `locations` rows): the legal identity each prints on its bills and
// its business day settings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// Each given member replaces the stored value; absent members stay as they are.
struct OutletIdentity {
  std::optional<std::string> legal_name, business_phone;  // the business's
  std::optional<std::string> outlet_name, address_line1, city, state, state_code, postal_code,
      gstin, fssai_number, phone, timezone;  // the outlet's
  std::optional<std::int64_t> day_cutoff_hour;
};

// An outlet's fields as the caller checked them. An empty code on create is made from the id.
struct OutletInput {
  std::string code, name, address_line1, city, state, state_code, postal_code, phone, gstin,
      fssai_number, timezone = "Asia/Kolkata", status = "active";
  std::int64_t day_cutoff_hour = 4;
};
struct Outlet {
  std::int64_t id = 0;
  OutletInput fields;
};

class OutletStore {
 public:
  OutletStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}
  // Writes the given members for the business and its outlet; 404 when the outlet is not the
  // business's. The values are taken as checked by the caller.
  Status set_identity(std::int64_t business_id, std::int64_t location_id,
                      const OutletIdentity& identity);

  // The business's outlets in id order.
  Result<std::vector<Outlet>> outlets(std::int64_t business_id);
  // 404 when the outlet is not the business's.
  Result<Outlet> outlet(std::int64_t business_id, std::int64_t id);
  // A new outlet of the tenant's business; at once one of the outlets its sessions may name.
  // 409 when another outlet of the business has the code.
  Result<Created> create_outlet(const Tenant& t, const OutletInput& in,
                                const std::optional<Idempotency>& idem,
                                const Answer<Outlet>& answer);
  // `edit` changes the current fields; 404 for another business's outlet, 409 for a taken code.
  Result<Outlet> update_outlet(std::int64_t business_id, std::int64_t id,
                               const Edit<OutletInput>& edit);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
