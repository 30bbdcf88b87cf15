// The release feed: semantic versions, the feed's JSON object, the choice of the package for
// this machine's target keys, and the placeholders of the feed address. No I/O here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/common/result.h"

namespace zelmora::updater {

using Json = nlohmann::json;

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

// Parses "1.2.3", "1.2.3-rc.1", "1.2.3+build" (build metadata is ignored); nullopt otherwise.
std::optional<SemVer> parse_semver(const std::string& text);
// <0, 0 or >0 in semantic-version precedence.
int compare_semver(const SemVer& a, const SemVer& b);

// The target keys this build looks for, in order: "linux-<arch>-deb", then "linux-<arch>".
std::vector<std::string> default_target_keys();
std::string target_arch();

// The release a feed offers for this machine.
struct Release {
  std::string version;
  std::optional<std::string> date;  // pub_date as the feed gives it (checked to be RFC 3339)
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
  Json raw;
};

// True when feed has the shape of a release feed: an object with a semantic `version`.
bool is_feed(const Json& feed);

// Picks the package for the first of target_keys the feed carries (or its single-target form).
// Fails with the texts the client shows: no platform found, `url` or `signature` missing, an
// unreadable `pub_date`. Call only with is_feed(feed).
services::Result<Release> choose_release(const Json& feed,
                                         const std::vector<std::string>& target_keys);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} (also percent-encoded)
// in a feed address.
std::string expand_feed_url(std::string url, const std::string& current_version,
                            const std::string& target, const std::string& arch,
                            const std::string& bundle_type);

// True when text is an RFC 3339 date-time ("2026-12-01T10:00:00Z", "…+05:30", fractions).
bool is_rfc3339(const std::string& text);

}  // namespace zelmora::updater
