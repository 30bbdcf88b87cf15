/*
 * Drives the real API over a signed-in session to set up members, orders and payments, and works
 * out dates in India. The usual path is place_order, then pay_order with the order it returned,
 * whose id and total become the payment. A refusal is recorded with EXPECT, so the test goes on
 * with whatever the helper returns.
 */
#include "server/tests/fixtures.h"

#include <gtest/gtest.h>

namespace zelmora::testing {

Member add_member(const Session& owner, json fields) {
  fields["password"] = kMemberPassword;
  auto r = owner.post("/v2/staff", fields);
  EXPECT_EQ(r.status, 201) << r.text;
  if (r.status != 201) return {};
  return {r.body["data"]["id"], login(owner.port, fields["email"], kMemberPassword)};
}

json first_dish(const Session& s) {
  // The json(...) copy keeps the categories alive for the loop; the response itself is a temporary
  // that is gone before the first pass.
  for (const auto& c : json(s.get("/v2/menu").body["data"]["categories"])) {
    if (!c["items"].empty()) return c["items"][0]["id"];
  }
  return nullptr;
}

json place_order(const Session& s, const std::vector<TestLine>& lines, const json& extra) {
  json items = json::array();
  for (const TestLine& l : lines) {
    json dish = l.dish != 0 ? json(l.dish) : first_dish(s);
    items.push_back({{"menu_item_id", dish}, {"unit_price", l.price}, {"quantity", l.quantity}});
  }
  json body = {{"order_type", "takeaway"}, {"items", items}};
  // The default extra is null, on which update would throw.
  if (extra.is_object()) body.update(extra);
  auto r = s.post("/v2/orders", body);
  EXPECT_EQ(r.status, 201) << r.text;
  return r.body["data"];
}

json pay_order(const Session& s, const json& o, const std::string& method, const json& extra) {
  json body = {{"order_id", o["id"]}, {"amount", o["total_amount"]}, {"method", method}};
  if (extra.is_object()) body.update(extra);
  auto r = s.post("/v2/payments", body);
  EXPECT_EQ(r.status, 201) << r.text;
  return r.body["data"];
}

std::tm india_now(int days) {
  // Shifting by 330 minutes and then reading the result as UTC keeps the machine's own time zone
  // out.
  std::time_t t = std::time(nullptr) + 330 * 60 + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::string india_date(int days) {
  std::tm tm = india_now(days);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace zelmora::testing
