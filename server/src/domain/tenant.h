#pragma once
// Who a request acts for: one business and one of its outlets. Set by authentication before any
// route runs; every store call takes it and filters every statement by its business.
#include <cstdint>

namespace zelmora::domain {

struct Tenant {
  std::int64_t business_id = 0;
  std::int64_t location_id = 0;
};

}  // namespace zelmora::domain
