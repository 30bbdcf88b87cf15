#pragma once
// Add-on options: which option a sold add-on (as an order line names it) is. The ids options
// keep across edits of their group: domain/stable_ids.h. Pure: no I/O.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::domain {

struct AddonOption {
  std::int64_t id = 0;  // 0: none yet
  std::string name;
};

struct AddonGroupOptions {
  std::int64_t id = 0;
  std::vector<AddonOption> options;
};

// An add-on as an order line carries it: the till's id for it (the option's id when it has
// one) and its name.
struct SoldAddon {
  std::optional<std::int64_t> id;
  std::string name;
};

// The till's id of a stored add-on: an integer, or text holding one; none otherwise.
std::optional<std::int64_t> sold_addon_id(const nlohmann::json& id);

struct AddonRef {
  std::int64_t group_id = 0, option_id = 0;
  bool operator==(const AddonRef&) const = default;
};

// Which option `sold` is, on a line of a dish offering the groups `dish_groups` (in its order),
// among the business's `groups`. Option ids are only unique within a group, so, among the
// dish's groups: the option of that id and name; else the only option of that id (renamed
// since); else the first of that name. Else the only option of that name in any group (the
// group was taken off the dish since). Names compare trimmed and case-blind. None: no option
// fits, or several do outside the dish's groups.
std::optional<AddonRef> match_sold_addon(const SoldAddon& sold,
                                         const std::vector<std::int64_t>& dish_groups,
                                         const std::vector<AddonGroupOptions>& groups);

}  // namespace zelmora::domain
