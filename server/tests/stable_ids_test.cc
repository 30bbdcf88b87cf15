// The ids the entries of a stored list keep across edits: add-on options (by name) and dish
// variants (by SKU where both have one, else by name).
#include <gtest/gtest.h>

#include "server/src/domain/stable_ids.h"

namespace zelmora::domain {
namespace {

std::vector<std::int64_t> ids_of(const std::vector<ListEntry>& entries) {
  std::vector<std::int64_t> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

TEST(StableIds, EntriesKeepTheirIdsAndANewOneTakesNoIdOfAnother) {
  // An add-on group's options: no SKUs.
  const std::vector<ListEntry> options = {
      {101, "Mozzarella", ""}, {102, "Mayo", ""}, {103, "Peri", ""}};
  // A dish's variants: Family has no SKU.
  const std::vector<ListEntry> variants = {
      {1, "Half", "H-1"}, {2, "Full", "F-1"}, {3, "Family", ""}};
  const struct {
    const char* what;
    std::vector<ListEntry> current;
    std::vector<ListEntry> next;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"as they are, without ids", options, {{0, "Mozzarella", ""}, {0, "Mayo", ""}}, {101, 102}},
      {"renamed with its id, new one above all",
       options,
       {{102, "Garlic Mayo", ""}, {0, "Olives", ""}},
       {102, 104}},
      {"an id sent wins over a name", options, {{103, "Mayo", ""}, {0, "Mayo", ""}}, {103, 102}},
      {"a new option above an id sent", options, {{500, "X", ""}, {0, "Y", ""}}, {500, 501}},
      {"all new", options, {{0, "A", ""}, {0, "B", ""}}, {104, 105}},
      {"an empty list starts at 1", {}, {{0, "A", ""}, {0, "B", ""}}, {1, 2}},
      {"renamed, found by its SKU", variants, {{0, "Half Plate", "H-1"}}, {1}},
      {"a new SKU under a known name is new", variants, {{0, "Full", "F-2"}}, {4}},
      {"no SKU on one side: by name", variants, {{0, "Family", "FAM-1"}, {0, "Half", ""}}, {3, 1}},
      {"one SKU twice: the second is new",
       variants,
       {{0, "Half", "H-1"}, {0, "Half again", "H-1"}},
       {1, 4}},
  };
  for (const auto& c : cases) {
    auto next = c.next;
    keep_list_ids(next, c.current);
    EXPECT_EQ(ids_of(next), c.want) << c.what;
  }
}

}  // namespace
}  // namespace zelmora::domain
