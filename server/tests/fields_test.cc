// The declarative field tables that read request bodies into typed inputs.
#include "server/src/api/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelmora::api {
namespace {

// The starting values stand for defaults: a field missing from the body must leave its member
// alone, which "kept" and 1 make visible. The optional members can also hold no value at all, for
// a table or a tip that was not given.
struct Input {
  std::string name = "kept", kind = "veg";
  std::int64_t quantity = 1, price = 0;
  std::optional<std::int64_t> table_id, tip;
  double x = 50;
  bool active = true;
};

// Each row ties a rule to the member it fills, and the two must suit each other: amounts go into
// integers of paise, while x stays a double. Price alone is required, so a body with neither it
// nor its alias is refused even if the rest is fine.
const Field<Input> kFields[] = {
    {text("name", 8).not_empty(), &Input::name},
    {choice("kind", {"veg", "egg"}), &Input::kind},
    {whole("quantity", 1, 999), &Input::quantity},
    {money("price").required().alias("unit_price"), &Input::price},
    {id("table_id"), &Input::table_id},
    {money("tip"), &Input::tip},
    {number("x"), &Input::x},
    {flag("active"), &Input::active},
};

TEST(FieldsTest, AbsentFieldsKeepTheirValuesAndGivenOnesAreConverted) {
  Input in;
  // Numerals sent as text and a whole number written as 7.0 are taken, "0" counts as false, and
  // outer spaces are trimmed from text. The null tip is accepted because that field is not
  // required.
  auto body = json::parse(R"({"price": "0.13", "quantity": "3", "table_id": 7.0,
                              "name": "  Dal  ", "x": 12.5, "active": "0", "tip": null})");
  ASSERT_TRUE(read_fields(body, kFields, in).ok());
  EXPECT_EQ(in.name, "Dal");
  EXPECT_EQ(in.kind, "veg");
  EXPECT_EQ(in.quantity, 3);
  EXPECT_EQ(in.price, 13);  // rupees to paise
  EXPECT_EQ(in.table_id, 7);
  EXPECT_EQ(in.tip, std::nullopt);
  EXPECT_DOUBLE_EQ(in.x, 12.5);
  EXPECT_FALSE(in.active);

  // The alias also satisfies the required check: 280 rupees arrive as 28000 paise though no member
  // called price is sent.
  Input aliased;
  ASSERT_TRUE(read_fields(json{{"unit_price", 280}}, kFields, aliased).ok());
  EXPECT_EQ(aliased.price, 28000);
  EXPECT_EQ(aliased.name, "kept");
}

// Every refusal names its field and says why, in one shape.
TEST(FieldsTest, RefusalsReadFieldColonReason) {
  // Rows that test another field carry a price of 1, since a missing price would be a fault of its
  // own. Some values sit just past a limit: nine characters against 8, or 0.125 rupees, which is
  // 12.5 paise. The array has no field to name, so its message has no prefix.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "price: is required"},
      {R"({"price": null})", "price: is required"},
      {R"({"price": -1})", "price: must be an amount of at least 0"},
      {R"({"price": 1e12})", "price: must be an amount of at least 0"},
      {R"({"price": "ten"})", "price: must be an amount of at least 0"},
      {R"({"price": 0.125})", "price: must be whole paise (at most 2 decimals)"},
      {R"({"price": "10.001"})", "price: must be whole paise (at most 2 decimals)"},
      {R"({"price": "0x10"})", "price: must be an amount of at least 0"},
      {R"({"price": "1e3"})", "price: must be an amount of at least 0"},
      {R"({"price": "inf"})", "price: must be an amount of at least 0"},
      {R"({"price": 1, "quantity": "0x2"})", "quantity: must be a whole number from 1 to 999"},
      {R"({"price": 1, "name": ""})", "name: must not be empty"},
      {R"({"price": 1, "name": "abcdefghi"})", "name: is longer than 8 characters"},
      {R"({"price": 1, "name": {"a": 1}})", "name: must be text"},
      {R"({"price": 1, "kind": "fish"})", "kind: must be veg or egg"},
      {R"({"price": 1, "quantity": 0})", "quantity: must be a whole number from 1 to 999"},
      {R"({"price": 1, "quantity": 1.5})", "quantity: must be a whole number from 1 to 999"},
      {R"({"price": 1, "table_id": "12x"})", "table_id: must be a positive integer"},
      {R"({"price": 1, "table_id": -3})", "table_id: must be a positive integer"},
      {R"({"price": 1, "x": [1]})", "x: must be a number of at least 0"},
      {R"({"price": 1, "active": 2})", "active: must be true or false"},
      {R"([1, 2])", "Request body must be a JSON object"},
  };
  for (auto [body, message] : cases) {
    // A fresh Input for each row keeps values read from one body out of the next.
    Input in;
    auto st = read_fields(json::parse(body), kFields, in);
    ASSERT_FALSE(st.ok()) << body;
    EXPECT_EQ(st.error().kind, ErrorKind::kInvalid) << body;
    EXPECT_EQ(st.error().message, message) << body;
  }
}

TEST(FieldsTest, NestedValuesNameTheirPath) {
  Input in;
  // The last argument is joined to the field's name with a dot; 1000 is one past the limit.
  auto st = read_fields(json::parse(R"({"price": 1, "quantity": 1000})"), kFields, in, "items[2]");
  EXPECT_EQ(st.error().message, "items[2].quantity: must be a whole number from 1 to 999");
  // A value that is no object has no field to add, so the path is named alone.
  st = read_fields(json("text"), kFields, in, "items[0].addons[1]");
  EXPECT_EQ(st.error().message, "items[0].addons[1]: must be an object");
}

}  // namespace
}  // namespace zelmora::api
