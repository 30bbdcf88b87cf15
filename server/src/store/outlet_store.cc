#include "server/src/store/outlet_store.h"

#include <utility>
#include <vector>

namespace zelmora::store {

Status OutletStore::set_identity(std::int64_t business_id, std::int64_t location_id,
                                 const OutletIdentity& id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_TRY(found, c.query("SELECT id FROM locations WHERE id = $1 AND business_id = $2",
                          {location_id, business_id}));
    if (found.empty())
      return Error::not_found("Outlet " + std::to_string(location_id) + " not found");
    // Column names are constants of this file; only the values are bound.
    const std::pair<const char*, const std::optional<std::string>*> kBusiness[] = {
        {"legal_name", &id.legal_name}, {"phone", &id.business_phone}};
    const std::pair<const char*, const std::optional<std::string>*> kOutlet[] = {
        {"name", &id.outlet_name},
        {"address_line1", &id.address_line1},
        {"city", &id.city},
        {"state", &id.state},
        {"state_code", &id.state_code},
        {"postal_code", &id.postal_code},
        {"gstin", &id.gstin},
        {"fssai_number", &id.fssai_number},
        {"phone", &id.phone},
        {"timezone", &id.timezone}};
    for (const auto& [column, value] : kBusiness) {
      if (!*value) continue;
      ZM_CHECK(c.query(std::string("UPDATE businesses SET ") + column + " = $1 WHERE id = $2",
                       {**value, business_id}));
    }
    for (const auto& [column, value] : kOutlet) {
      if (!*value) continue;
      ZM_CHECK(c.query(std::string("UPDATE locations SET ") + column + " = $1 WHERE id = $2",
                       {**value, location_id}));
    }
    if (id.day_cutoff_hour) {
      ZM_CHECK(c.query("UPDATE locations SET day_cutoff_hour = $1 WHERE id = $2",
                       {*id.day_cutoff_hour, location_id}));
    }
    return ok_status();
  });
}

}  // namespace zelmora::store
