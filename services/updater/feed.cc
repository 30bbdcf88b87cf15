/*
 * Turns an update feed, already parsed to JSON, into one release to download. The caller checks
 * the object with is_feed first. choose_release then copies the descriptive fields, walks the
 * target keys in order, and takes url and signature from the first matching platform object, or
 * from the feed itself when it has no platforms. Version strings go through parse_semver, and
 * compare_semver relies on the digit limits set there. The functions share no mutable state; an
 * unreadable version gives nullopt, an unusable feed entry a failed Result.
 */
#include "services/updater/feed.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace zelmora::updater {
namespace {

bool all_digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A numeric part: digits without a leading zero, small enough to hold.
std::optional<unsigned long long> numeric(const std::string& s) {
  // The 18-digit cap keeps std::stoull from throwing: the largest value let through,
  // 999999999999999999, fits in 64 bits. "0" passes, while "" and "01" do not.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 18) return std::nullopt;
  return std::stoull(s);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto end = s.find(sep, start);
    // For the last part end is npos, and npos - start still exceeds what remains, so substr takes
    // the rest. Empty parts are kept: "1..2" gives "1", "" and "2", which lets callers refuse
    // them.
    parts.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool identifier_ok(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(),
                                    [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a value that contains its own placeholder
  // cannot loop forever.
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

std::optional<SemVer> parse_semver(const std::string& text) {
  // Build metadata is cut before the dash is looked for, because it may hold dashes itself:
  // "1.2.3+a-b" has no pre-release. Without a plus, find gives npos and the whole text is kept.
  std::string core = text.substr(0, text.find('+'));
  if (auto plus = text.find('+'); plus != std::string::npos) {
    for (const auto& id : split(text.substr(plus + 1), '.'))
      if (!identifier_ok(id)) return std::nullopt;
  }
  SemVer v;
  if (auto dash = core.find('-'); dash != std::string::npos) {
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b".
    for (const auto& id : split(core.substr(dash + 1), '.')) {
      // An all-digit identifier must also pass numeric, so "rc.01" is refused while "rc.01a" is
      // fine. This is also what bounds the std::stoull calls in compare_semver.
      if (!identifier_ok(id) || (all_digits(id) && !numeric(id))) return std::nullopt;
      v.pre.push_back(id);
    }
    core.resize(dash);
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return std::nullopt;
  auto major = numeric(parts[0]), minor = numeric(parts[1]), patch = numeric(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  // Tuples compare major first, then minor, then patch, so 1.10.0 ranks above 1.9.9.
  auto three = [](const SemVer& v) { return std::tie(v.major, v.minor, v.patch); };
  if (three(a) != three(b)) return three(a) < three(b) ? -1 : 1;
  // A pre-release ranks below its release.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() - b.pre.empty();
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    if (x == y) continue;
    bool xn = all_digits(x), yn = all_digits(y);
    // Compared as numbers, "rc.2" ranks below "rc.10"; as text the order would be reversed. A
    // SemVer not made by parse_semver must keep its digit limit, or std::stoull may throw.
    if (xn && yn) return std::stoull(x) < std::stoull(y) ? -1 : 1;
    if (xn != yn) return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    return x < y ? -1 : 1;
  }
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-rc is below 1.0.0-rc.1.
  return a.pre.size() == b.pre.size() ? 0 : (a.pre.size() < b.pre.size() ? -1 : 1);
}

// The value is fixed when the program is built, so a 32-bit x86 build reports "x86" even on a
// 64-bit system.
std::string target_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
#error "unknown architecture"
#endif
}

std::vector<std::string> default_target_keys() {
  const std::string base = "linux-" + target_arch();
  return {base + "-deb", base};
}

bool is_feed(const Json& feed) {
  if (!feed.is_object()) return false;
  auto version = feed.find("version");
  if (version == feed.end() || !version->is_string() || !parse_semver(version->get<std::string>()))
    return false;
  // A missing or null `platforms` means the single-target form. Arrays and strings are refused
  // here, so choose_release can look up keys without checking the type again.
  auto platforms = feed.find("platforms");
  return platforms == feed.end() || platforms->is_object() || platforms->is_null();
}

bool is_rfc3339(const std::string& text) {
  // Groups 2 to 6 are month to second. Groups 9 and 10 are the offset's hours and minutes, and
  // stay unmatched when the zone is Z.
  static const std::regex kPattern(
      R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-](\d{2}):(\d{2}))$)");
  std::smatch m;
  if (!std::regex_match(text, m, kPattern)) return false;
  int month = std::stoi(m[2]), day = std::stoi(m[3]), hour = std::stoi(m[4]),
      minute = std::stoi(m[5]), second = std::stoi(m[6]);
  // Second 60 is allowed for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  return !m[9].matched || (std::stoi(m[9]) <= 23 && std::stoi(m[10]) <= 59);
}

services::Result<Release> choose_release(const Json& feed,
                                         const std::vector<std::string>& target_keys) {
  using R = services::Result<Release>;
  Release release;
  // Throws when `version` is missing or not a string, which is why is_feed must have accepted the
  // feed.
  release.version = feed.at("version").get<std::string>();
  release.raw = feed;
  if (auto notes = feed.find("notes"); notes != feed.end() && notes->is_string())
    release.notes = notes->get<std::string>();
  // A null date counts as absent, but one of another type or format fails the whole release. Notes
  // of the wrong type are merely left out.
  if (auto date = feed.find("pub_date"); date != feed.end() && !date->is_null()) {
    if (!date->is_string()) return R::fail("invalid value for `pub_date`: not a string");
    if (!is_rfc3339(date->get<std::string>()))
      return R::fail("invalid value for `pub_date`: " + date->get<std::string>() +
                     " is not an RFC 3339 date-time");
    release.date = date->get<std::string>();
  }

  const Json* chosen = nullptr;
  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || platforms->is_null()) {
    chosen = &feed;
  } else {
    // Preference follows target_keys, not the feed's order: "linux-x86_64-deb" wins over
    // "linux-x86_64" when both exist. An entry that is not an object is passed over like a missing
    // one.
    for (const auto& key : target_keys) {
      if (auto it = platforms->find(key); it != platforms->end() && it->is_object()) {
        chosen = &*it;
        break;
      }
    }
    if (!chosen) {
      std::string tried;
      for (const auto& key : target_keys) tried += (tried.empty() ? "" : ", ") + key;
      return R::fail("None of the fallback platforms `[" + tried +
                     "]` were found in the response `platforms` object");
    }
  }
  // Once an entry is chosen there is no falling back: a missing `url` fails even if a later key
  // has one.
  auto url = chosen->find("url");
  if (url == chosen->end() || !url->is_string())
    return R::fail("the `url` field was not set on the updater response");
  auto signature = chosen->find("signature");
  if (signature == chosen->end() || !signature->is_string())
    return R::fail("the `signature` field was not set on the updater response");
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return R::ok(std::move(release));
}

std::string expand_feed_url(std::string url, const std::string& current_version,
                            const std::string& target, const std::string& arch,
                            const std::string& bundle_type) {
  const std::pair<std::string, const std::string*> fields[] = {
      {"current_version", &current_version},
      {"target", &target},
      {"arch", &arch},
      {"bundle_type", &bundle_type}};
  // Fields are replaced in turn, so a later placeholder inside an earlier value is expanded too:
  // target "linux-{{arch}}" with arch "arm" ends as "linux-arm". Values are inserted as given,
  // without percent-encoding.
  for (const auto& [name, value] : fields) {
    replace_all(url, "{{" + name + "}}", *value);
    replace_all(url, "%7B%7B" + name + "%7D%7D", *value);
    replace_all(url, "%7b%7b" + name + "%7d%7d", *value);
  }
  return url;
}

}  // namespace zelmora::updater
