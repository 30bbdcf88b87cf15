#pragma once
// The demonstration catalogue, floor and guests, with the ids and prices the client shows
// offline, so a new install looks the same online.
#include <cstdint>

#include "server/src/domain/clock.h"
#include "server/src/domain/result.h"
#include "server/src/store/database.h"

namespace zelmora::store {

class DemoSeed {
 public:
  DemoSeed(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}
  // Loads the demonstration data into a business that has no menu yet; 409 when it has one.
  Status run(std::int64_t business_id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
