// Page URLs against the asset resolver: path extraction, percent-decoding, the fall-back chain
// and the content-type choice, over a small table holding a real Brotli stream.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/assets/resolver.h"

using namespace zelmora::assets;

namespace {

// Compresses text in one call. size goes in as the buffer's capacity and comes back as the number
// of bytes written, so the final resize cuts off the unused end.
std::vector<unsigned char> compressed(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             out.data())) {
    std::abort();
  }
  out.resize(size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so each text is compressed once per process and the pointers held by table stay valid
  // for later inputs.
  static const auto index = compressed("<!doctype html><title>ZelMora</title>");
  static const auto script = compressed("console.log(1)");
  static const unsigned char broken[] = {0x1b, 0xff, 0x00};
  static const AssetEntry table[] = {
      {"/assets/app.js", script.data(), script.size()},
      {"/broken.html", broken, sizeof broken},
      {"/index.html", index.data(), index.size()},
  };
  std::string_view url(reinterpret_cast<const char*>(data), size);
  std::string path = request_path_of(url);
  // A log that does nothing, rather than a null one, so that the fall-back message is built as
  // well.
  AssetResponse r = serve_asset(path, table, [](const std::string&) {});
  if (r.status == 200 && r.content_type.empty()) std::abort();
  // serve_asset sniffs only decompressed table entries; here the raw input itself goes through the
  // signature checks as content.
  content_type_for(path, url);
  brotli_decompress(data, size);
  return 0;
}
