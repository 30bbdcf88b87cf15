#pragma once
// The ids the entries of a stored list (a dish's variants, an add-on group's options) keep across
// edits of that list. Pure: no I/O.
#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::domain {

// An entry of such a list as far as its id goes.
struct ListEntry {
  std::int64_t id = 0;  // 0: none yet
  std::string name;
  std::string sku;  // empty: none (add-on options never have one)
};

// Gives each entry of `next` (the list's new entries) sent without an id the id of the list's
// current entry that is the same one and that no other entry keeps, else one above every id the
// list has or is given, so that a new entry never takes the id (and the outlet prices or the
// recipe) of another. The same one: of the same SKU when both have one, else of the same name.
// Ids sent are kept; callers refuse an id sent twice.
void keep_list_ids(std::vector<ListEntry>& next, const std::vector<ListEntry>& current);

}  // namespace zelmora::domain
