#pragma once
// The rows an outlet's sales insights are computed from: the paid orders of a period of business
// days, what is left of their lines after refunds, their payments and refunds by tender, and the
// expenses dated in the period.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/sales_insights.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct InsightsRows {
  domain::InsightsSource source;  // lines without their portion cost
  // Per line of source.lines: the variant sold, if any (recipes are kept per dish and variant).
  std::vector<std::optional<std::int64_t>> line_variants;
  std::string timezone;  // the outlet's
};

class InsightsStore {
 public:
  // The clock is taken like every store's; the rows are read for days the caller names.
  InsightsStore(Database& db, const domain::Clock&) : db_(db) {}

  // Business days `from_day` through `to_day` (days since 1970-01-01) of the tenant's outlet.
  // Orders count when paid (a fully refunded order is no longer "paid") and not cancelled; their
  // hour is that of the time they were taken, in the outlet's zone.
  Result<InsightsRows> rows(const Tenant& t, std::int64_t from_day, std::int64_t to_day);

 private:
  Database& db_;
};

}  // namespace zelmora::store
