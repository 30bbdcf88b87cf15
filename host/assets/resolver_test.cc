/*
 * Checks the resolver against small tables that are compressed when the test runs. Table owns the
 * packed bytes and exposes them as the entries serve_asset expects, and client() shares one such
 * table among the tests. A parameterised suite covers requests that succeed, and single tests
 * cover the log text, binary bodies, failures, content types and URL parsing.
 */
#include "host/assets/resolver.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmora::assets {
namespace {

using namespace std::string_literals;

// The s suffix makes a string of the full literal length; built from a plain pointer it would end
// at the first NUL.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
// Starts with a gzip signature: an .svg must still be served as SVG.
const std::string kIndex = "<!doctype html><div id=\"root\"></div>";
const std::string kSvgz = "\x1f\x8b\x08\0<svg/>"s;

// Returns the bytes as a std::string, which may hold NULs. size carries the capacity in and the
// written length out.
std::string compress(const std::string& in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The entries hold views and pointers into stored_, so a Table must outlive every span taken from
// it and must not be copied: the copy's entries would still point into the source.
class Table {
 public:
  Table(std::vector<std::pair<std::string, std::string>> files) {
    // All files are stored before the first entry is made, because a growing vector moves its
    // strings and would leave earlier entries dangling.
    for (auto& [path, content] : files) stored_.push_back({path, compress(content)});
    for (auto& [path, packed] : stored_)
      entries_.push_back(
          {path, reinterpret_cast<const unsigned char*>(packed.data()), packed.size()});
  }
  // Adds an entry whose bytes are not a Brotli stream.
  void add_raw(const std::string& path, const std::string& bytes) {
    stored_.push_back({path, bytes});
    // push_back may have moved the stored strings, so every entry is rebuilt and not just the new
    // one added. Spans taken before this call are no longer valid.
    entries_.clear();
    for (auto& [p, packed] : stored_)
      entries_.push_back({p, reinterpret_cast<const unsigned char*>(packed.data()), packed.size()});
  }
  std::span<const AssetEntry> span() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> stored_;
  std::vector<AssetEntry> entries_;
};

const Table& client() {
  static const Table table({
      {"/index.html", "<!doctype html><div id=\"root\"></div>"},
      {"/assets/index-Dc8aJGNV.css", "body{margin:0}"},
      {"/assets/index-BXdT0mez.js", "console.log(1)"},
      {"/logo.png", kPng},
      {"/vite.svg", kSvgz},
      {"/about.html", "about page"},
      {"/docs/index.html", "docs page"},
      {"/data.json", "{}"},
  });
  return table;
}

// One request with its expected answer. body is a std::string so that the PNG case keeps its NUL
// bytes.
struct Case {
  const char* request;
  std::string body;
  const char* type;
  bool logs_fallback;
};

class ServeAsset : public testing::TestWithParam<Case> {};

TEST_P(ServeAsset, ServesTheExpectedEntryAndType) {
  const Case& c = GetParam();
  std::vector<std::string> log;
  AssetResponse r = serve_asset(c.request, client().span(),
                                [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, c.body);
  EXPECT_EQ(r.content_type, c.type);
  // The fall-back writes exactly one line, and a direct hit or a match on one of the earlier keys
  // writes none.
  EXPECT_EQ(log.size(), c.logs_fallback ? 1u : 0u);
}

// The cases cover each step of the lookup: "/about" matches through ".html", "/docs" through
// "/index.html", and "/pos" only through the logged fall-back. "/%zz" keeps its percent sign,
// since z is no hex digit, and so matches no entry.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeAsset,
    testing::Values(
        Case{"/", kIndex, "text/html", false}, Case{"", kIndex, "text/html", false},
        Case{"/index.html/", kIndex, "text/html", false},
        // A client route is answered with the entry page, typed by its own (missing) extension.
        Case{"/pos", kIndex, "text/html", true},
        Case{"/assets/index-Dc8aJGNV.css", "body{margin:0}", "text/css", false},
        Case{"/assets/index-BXdT0mez.js", "console.log(1)", "text/javascript", false},
        // Content inspection decides for the PNG; "png" alone would give text/html.
        Case{"/logo.png", kPng, "image/png", false}, Case{"/logo%2Epng", kPng, "image/png", false},
        Case{"/logo%2epng", kPng, "image/png", false},
        Case{"/vite.svg", kSvgz, "image/svg+xml", false},
        Case{"/about", "about page", "text/html", false},
        Case{"/docs", "docs page", "text/html", false},
        Case{"/docs/", "docs page", "text/html", false},
        Case{"/data.json", "{}", "application/json", false},
        Case{"/%zz", kIndex, "text/html", true}));

TEST(ServeAsset, FallbackLogNamesThePath) {
  std::vector<std::string> log;
  serve_asset("/pos/orders", client().span(), [&](const std::string& l) { log.push_back(l); });
  ASSERT_EQ(log.size(), 1u);
  // The logged path is the decoded one without its leading slash.
  EXPECT_EQ(log[0], "Asset `pos/orders` not found; fallback to index.html");
}

TEST(ServeAsset, BinaryBodySurvivesIntact) {
  // The PNG holds NUL bytes: the body must not be cut at the first one.
  AssetResponse r = serve_asset("/logo.png", client().span(), nullptr);
  EXPECT_EQ(r.body.size(), kPng.size());
}

TEST(ServeAsset, Status500WhenNothingCanBeServed) {
  // With an empty table even the last try for "/index.html" finds nothing. The temporary Table
  // lives until the end of the full expression, so its span is valid during the call.
  EXPECT_EQ(serve_asset("/", Table({}).span(), nullptr).status, 500);
  Table corrupt({});
  // Here the fall-back does find an entry, and the failure comes from decompressing it.
  corrupt.add_raw("/index.html", "not brotli at all");
  AssetResponse r = serve_asset("/anything", corrupt.span(), nullptr);
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.empty());
}

TEST(ContentType, ExtensionTableAndSniffing) {
  struct {
    const char* path;
    std::string content;
    const char* type;
  } cases[] = {
      {"a.less", "x", "text/css"},
      {"a.csv", "a,b", "text/csv"},
      {"a.ico", "x", "image/vnd.microsoft.icon"},
      {"a.mjs", "x", "text/javascript"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.mp4", "x", "video/mp4"},
      {"a.bin", "x", "application/octet-stream"},
      {"a.rtf", "x", "application/rtf"},
      {"a.txt", "x", "text/plain"},
      {"a.unknown", "x", "text/html"},
      {"noext", "x", "text/html"},
      {"a.txt", kPng, "image/png"},
      {"a.svg", kPng, "image/svg+xml"},
  };
  // The last two cases use the same PNG bytes: the signature overrides ".txt", but ".svg"
  // overrides the signature. Printing the path shows which case failed.
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.content), c.type) << c.path;
}

TEST(RequestPath, StripsOriginQueryAndFragment) {
  EXPECT_EQ(request_path_of("zelmora://localhost"), "/");
  EXPECT_EQ(request_path_of("zelmora://localhost/"), "/");
  EXPECT_EQ(request_path_of("zelmora://localhost/a/b.js?v=1#x"), "/a/b.js");
  // The path comes back still encoded; decoding is left to serve_asset.
  EXPECT_EQ(request_path_of("zelmora://localhost/logo%2Epng"), "/logo%2Epng");
}

}  // namespace
}  // namespace zelmora::assets
