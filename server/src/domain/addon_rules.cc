/*
 * Works out which menu option a sold add-on refers to. The stored till id first passes through
 * sold_addon_id, which yields an integer or nothing; match_sold_addon then tries its rules from
 * strictest to loosest and stops at the first that fits. Its candidates come from options_where,
 * whose output order decides what front() picks.
 */
#include "server/src/domain/addon_rules.h"

#include <algorithm>

#include "server/src/domain/validation.h"

namespace zelmora::domain {

std::optional<std::int64_t> sold_addon_id(const nlohmann::json& id) {
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (!id.is_string()) return std::nullopt;
  const std::string text = trim(id.get<std::string>());
  // Eighteen digits stay below the 64-bit limit of about 9.2e18, so std::stoll cannot overflow.
  // Text with a sign is refused: "-5" gives none, while the JSON integer -5 gives -5.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return std::stoll(text);
}

namespace {

// Every option of the groups of `ids` (in that order) that `fits`.
template <typename Fits>
std::vector<AddonRef> options_where(const std::vector<AddonGroupOptions>& groups,
                                    const std::vector<std::int64_t>& ids, Fits fits) {
  std::vector<AddonRef> out;
  for (auto gid : ids) {
    auto g = std::find_if(groups.begin(), groups.end(),
                          [gid](const AddonGroupOptions& x) { return x.id == gid; });
    if (g == groups.end()) continue;
    for (const auto& o : g->options) {
      if (fits(o)) out.push_back({g->id, o.id});
    }
  }
  return out;
}

}  // namespace

std::optional<AddonRef> match_sold_addon(const SoldAddon& sold,
                                         const std::vector<std::int64_t>& dish_groups,
                                         const std::vector<AddonGroupOptions>& groups) {
  const std::string name = lower(trim(sold.name));
  // An empty sold name matches nothing; otherwise it would equal an option whose name is blank.
  auto named = [&](const AddonOption& o) { return !name.empty() && lower(trim(o.name)) == name; };
  if (sold.id) {
    auto both = options_where(groups, dish_groups,
                              [&](const AddonOption& o) { return o.id == *sold.id && named(o); });
    if (!both.empty()) return both.front();
    auto by_id =
        options_where(groups, dish_groups, [&](const AddonOption& o) { return o.id == *sold.id; });
    // Two of the dish's groups may both hold id 3; that is ambiguous, so the match falls through
    // to the name rule.
    if (by_id.size() == 1) return by_id.front();
  }
  auto by_name = options_where(groups, dish_groups, named);
  if (!by_name.empty()) return by_name.front();
  std::vector<std::int64_t> others;
  for (const auto& g : groups) {
    if (std::find(dish_groups.begin(), dish_groups.end(), g.id) == dish_groups.end()) {
      others.push_back(g.id);
    }
  }
  auto elsewhere = options_where(groups, others, named);
  if (elsewhere.size() == 1) return elsewhere.front();
  return std::nullopt;
}

}  // namespace zelmora::domain
