#pragma once
// Fixtures the server suites share, on top of the harness: members of a business signed in by
// e-mail, and orders placed and paid through the real API.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "server/tests/harness.h"

namespace zelmora::testing {

// The password of every member add_member makes.
inline constexpr const char* kMemberPassword = "staff-secret-1";

// A member the owner added through /v2/staff, signed in with their e-mail.
struct Member {
  std::int64_t id = 0;
  Session session;
};
// Adds a member to `owner`'s business with the /v2/staff fields of `fields` (name, role, pin,
// e-mail, …) and the password kMemberPassword, and signs them in. A refused create fails the
// calling test and gives an empty Member.
Member add_member(const Session& owner, json fields);

// The id of the first dish of `s`'s menu (null when the menu has none).
json first_dish(const Session& s);

// A line of a test order: unit price in rupees, quantity and dish (0: first_dish).
struct TestLine {
  double price = 0;
  int quantity = 1;
  std::int64_t dish = 0;
};
// A new takeaway order of `s` with `lines`, the members of `extra` (a taken time, a customer, …)
// over the body; its answer's data. A refusal fails the calling test.
json place_order(const Session& s, const std::vector<TestLine>& lines, const json& extra = {});
// Order `o` paid in full by `method`, the members of `extra` over the body; the answer's data.
// A refusal fails the calling test.
json pay_order(const Session& s, const json& o, const std::string& method = "cash",
               const json& extra = {});

// The calendar time in India (UTC+5:30) now, moved by `days` whole days.
std::tm india_now(int days = 0);
// The calendar date in India `days` from today, "YYYY-MM-DD".
std::string india_date(int days);

}  // namespace zelmora::testing
