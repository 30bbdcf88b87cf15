// The compiled-in client: each file of the built client, Brotli-compressed at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zelmora::assets {

struct AssetEntry {
  std::string_view path;  // absolute, "/index.html"
  const unsigned char* data;
  std::size_t size;
};

// The table generated from the client's build output (sorted by path).
std::span<const AssetEntry> embedded_assets();

}  // namespace zelmora::assets
