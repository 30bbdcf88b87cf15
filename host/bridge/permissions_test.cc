/*
 * Checks the permission sets and the origin parsing without a dispatcher. Admission and scope are
 * tested as two steps, as a family meets them: admit first decides on origin, family and command,
 * then scope_allows matches an address against the patterns that came back.
 */
#include "host/bridge/permissions.h"

#include <gtest/gtest.h>

#include "host/contract/command.h"

namespace zelmora::bridge {
namespace {

// Spelled out rather than taken from the configuration, so a change to kAssetOrigin makes these
// tests fail.
constexpr char kOwn[] = "zelmora://localhost";

// The refused rows each break one condition: a foreign or empty origin, an unlisted command of a
// listed family, an unknown family, or an empty command name.
TEST(ProductPermissions, AdmitsOnlyListedCommandsOfTheOwnOrigin) {
  const PermissionSet set = product_permissions();
  struct {
    const char* origin;
    const char* family;
    const char* command;
    bool allowed;
  } cases[] = {
      {kOwn, "cache", "stats", true},
      {kOwn, "cache", "set", true},
      {kOwn, "process", "restart", true},
      {kOwn, "updater", "download_and_install", true},
      {kOwn, "app", "version", true},
      {kOwn, "resources", "close", true},
      {kOwn, "window", "title", true},
      {kOwn, "secrets", "get", true},
      {"http://127.0.0.1:8080", "cache", "stats", false},
      {"zelmora://other", "cache", "stats", false},
      {"", "cache", "stats", false},
      {kOwn, "webview", "print", false},
      {kOwn, "window", "set_title", false},
      {kOwn, "http", "fetch", false},
      {kOwn, "http", "fetch_send", false},
      {kOwn, "http", "fetch_read_body", false},
      {kOwn, "http", "fetch_cancel", false},
      {kOwn, "http", "fetch_cancel_body", false},
      {kOwn, "http", "check_certificate", true},
      {kOwn, "http", "trust_certificate", true},
      {"http://127.0.0.1:8080", "http", "trust_certificate", false},
      {kOwn, "nothing", "stats", false},
      {kOwn, "cache", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(admit(set, c.origin, c.family, c.command).allowed, c.allowed)
        << c.origin << " " << c.family << "|" << c.command;
}

TEST(ProductPermissions, OpenerCarriesItsUrlScope) {
  Admission a = admit(product_permissions(), kOwn, "opener", "open_url");
  // Without this stop, a refused admission would bring an empty scope, which matches nothing, and
  // the EXPECT_FALSE lines would pass for the wrong reason.
  ASSERT_TRUE(a.allowed);
  EXPECT_TRUE(scope_allows(a.scope, "https://quorvane.com/x"));
  EXPECT_TRUE(scope_allows(a.scope, "mailto:a@b.c"));
  EXPECT_TRUE(scope_allows(a.scope, "tel:+911234"));
  EXPECT_FALSE(scope_allows(a.scope, "file:///etc/passwd"));
  EXPECT_FALSE(scope_allows(a.scope, "javascript:alert(1)"));
}

TEST(ProductPermissions, CertificateTrustCarriesAnHttpsOnlyScope) {
  for (const char* command : {"check_certificate", "trust_certificate"}) {
    Admission a = admit(product_permissions(), kOwn, "http", command);
    ASSERT_TRUE(a.allowed) << command;
    EXPECT_TRUE(scope_allows(a.scope, "https://192.168.1.10:8787"));
    EXPECT_FALSE(scope_allows(a.scope, "http://192.168.1.10:8787"));
    EXPECT_FALSE(scope_allows(a.scope, "file:///etc/passwd"));
  }
}

TEST(TestHostPermissions, AdmitsHttpOnlyToLoopback) {
  const PermissionSet set = test_host_permissions();
  for (const char* command :
       {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}) {
    Admission a = admit(set, kOwn, "http", command);
    ASSERT_TRUE(a.allowed) << command;
    EXPECT_TRUE(scope_allows(a.scope, "http://127.0.0.1:4000/v2/x"));
    EXPECT_TRUE(scope_allows(a.scope, "http://localhost:1420/"));
    EXPECT_FALSE(scope_allows(a.scope, "https://example.com/"));
  }
  // Scope and origin are separate: a loopback server may be fetched from, but a page that it
  // serves may call nothing.
  EXPECT_FALSE(admit(set, "http://127.0.0.1:4000", "http", "fetch").allowed);
  EXPECT_FALSE(admit(set, kOwn, "webview", "print").allowed);
}

TEST(OriginOf, SchemeAndAuthorityOnly) {
  EXPECT_EQ(origin_of("zelmora://localhost/index.html"), kOwn);
  EXPECT_EQ(origin_of("zelmora://localhost"), kOwn);
  EXPECT_EQ(origin_of("ZELMORA://LOCALHOST/x"), kOwn);
  EXPECT_EQ(origin_of("http://127.0.0.1:9/a?b#c"), "http://127.0.0.1:9");
  // The host is kept whole, so a longer name that begins with "localhost" stays a different origin
  // and fails admit's equality test.
  EXPECT_EQ(origin_of("zelmora://localhost.evil.com/"), "zelmora://localhost.evil.com");
  EXPECT_EQ(origin_of("zelmora://user@localhost/"), kOwn);
  // There is no "://" here, so the result is the empty origin that admit refuses.
  EXPECT_EQ(origin_of("about:blank"), "");
  EXPECT_EQ(origin_of(""), "");
}

}  // namespace
}  // namespace zelmora::bridge
