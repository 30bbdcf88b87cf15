/*
 * Fills in missing ids in list order, after collecting the ids already sent so that none of them
 * is handed out again.
 */
#include "server/src/domain/stable_ids.h"

#include <algorithm>
#include <set>

namespace zelmora::domain {

void keep_list_ids(std::vector<ListEntry>& next, const std::vector<ListEntry>& current) {
  std::set<std::int64_t> used;
  for (const auto& e : next) {
    if (e.id != 0) used.insert(e.id);
  }
  std::int64_t fresh = used.empty() ? 1 : *used.rbegin() + 1;
  // Current ids count even when their entries were removed: with 3 and 5 stored and no higher id
  // sent, the first unmatched entry gets 6.
  for (const auto& e : current) fresh = std::max(fresh, e.id + 1);
  for (auto& e : next) {
    if (e.id != 0) continue;
    auto same = std::find_if(current.begin(), current.end(), [&](const ListEntry& c) {
      return !used.count(c.id) &&
             (e.sku.empty() || c.sku.empty() ? c.name == e.name : c.sku == e.sku);
    });
    e.id = same != current.end() ? same->id : fresh++;
    // Marking the id as used stops a second entry of the same name from claiming it too.
    used.insert(e.id);
  }
}

}  // namespace zelmora::domain
