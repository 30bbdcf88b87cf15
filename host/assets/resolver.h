// Maps a request of the asset origin to one entry of the asset table and builds the response.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/assets/asset_table.h"

namespace zelmora::assets {

struct AssetResponse {
  int status = 200;
  std::string content_type;  // empty when status is not 200
  std::string body;
};

// The path of a URL ("zelmora://localhost/a/b?x#y" -> "/a/b"); "/" when the URL has none.
std::string request_path_of(std::string_view url);

// Percent-decodes s; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s);

// The content type for a served file: a recognised binary signature of content decides unless
// the path ends in ".svg"; otherwise the extension of path does ("text/html" when unknown).
std::string content_type_for(std::string_view path, std::string_view content);

// Decompresses a Brotli stream; nullopt when it is corrupt or truncated.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

// Serves request_path from table: trailing slash and percent-decoding, then the fall-back chain
// (".html", "/index.html", "index.html"; log receives the line written before the last try).
// Status 500 with an empty body when nothing can be served.
AssetResponse serve_asset(std::string_view request_path, std::span<const AssetEntry> table,
                          const std::function<void(const std::string&)>& log);

}  // namespace zelmora::assets
