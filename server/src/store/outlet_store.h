#pragma once
// The legal identity a business prints on its bills and its outlet's business day settings.
#include <cstdint>
#include <optional>
#include <string>

#include "server/src/store/database.h"

namespace zelmora::store {

// Each given member replaces the stored value; absent members stay as they are.
struct OutletIdentity {
  std::optional<std::string> legal_name, business_phone;  // the business's
  std::optional<std::string> outlet_name, address_line1, city, state, state_code, postal_code,
      gstin, fssai_number, phone, timezone;  // the outlet's
  std::optional<std::int64_t> day_cutoff_hour;
};

class OutletStore {
 public:
  explicit OutletStore(Database& db) : db_(db) {}
  // Writes the given members for the business and its outlet; 404 when the outlet is not the
  // business's. The values are taken as checked by the caller.
  Status set_identity(std::int64_t business_id, std::int64_t location_id,
                      const OutletIdentity& identity);

 private:
  Database& db_;
};

}  // namespace zelmora::store
