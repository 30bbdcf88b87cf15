/*
 * Pulls a single matching file out of an in-memory ZIP archive. The end record is located first
 * and gives the position and entry count of the central directory, which is then walked until a
 * name has the wanted extension. That entry's local header leads to its bytes, which are copied or
 * inflated and then compared with the recorded CRC-32. Failures come back as error text in the
 * result.
 */
#include "services/updater/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace zelmora::updater {
namespace {

using R = services::Result<ZipEntry>;

// Reads a little-endian number by folding bytes from the highest down, so 50 4b 05 06 gives
// 0x06054b50. There is no bounds check here: callers must first ensure that at + size lies within
// b.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  // Without this test, s.end() - tail.size() would point before the start of a shorter name.
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - tail.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndSize = 22, kDirectorySize = 46, kLocalSize = 30;
// Refuse entries that would inflate past this: no package is this large.
constexpr std::uint64_t kMaxEntrySize = 1ull << 31;

services::Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> in,
                                                        std::size_t size) {
  using V = services::Result<std::vector<std::uint8_t>>;
  std::vector<std::uint8_t> out(size);
  z_stream z{};
  // Negative window bits select raw deflate, since ZIP entries carry no zlib header or trailer.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return V::fail("the archive cannot be unpacked");
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // One call must finish the stream, because out has exactly the declared size. A stream that
  // needs more room never reaches Z_STREAM_END, and one that ends early leaves produced below
  // size.
  int rc = inflate(&z, Z_FINISH);
  std::size_t produced = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != size) return V::fail("the archive is damaged");
  return V::ok(std::move(out));
}

}  // namespace

bool looks_like_zip(std::span<const std::uint8_t> b) {
  return b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
         ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8));
}

R extract_zip_entry(std::span<const std::uint8_t> archive, const std::string& extension) {
  if (archive.size() < kEndSize) return R::fail("the archive is damaged");
  // The end record sits in the last 22 bytes plus at most 65535 bytes of archive comment.
  std::size_t end = archive.size() - kEndSize;
  // For a 100000-byte archive the search runs from 99978 down to 34443. Smaller archives stop at
  // 0, which keeps the unsigned subtraction from wrapping.
  std::size_t lowest = archive.size() > kEndSize + 65535 ? archive.size() - kEndSize - 65535 : 0;
  while (le(archive, end, 4) != kEndOfDirectory) {
    if (end == lowest) return R::fail("the archive is damaged");
    --end;
  }
  std::size_t count = le(archive, end + 10, 2);
  std::size_t at = le(archive, end + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (at + kDirectorySize > archive.size() || le(archive, at, 4) != kDirectoryEntry)
      return R::fail("the archive is damaged");
    std::uint16_t flags = le(archive, at + 8, 2);
    std::uint16_t method = le(archive, at + 10, 2);
    std::uint32_t crc = le(archive, at + 16, 4);
    std::uint64_t packed = le(archive, at + 20, 4), size = le(archive, at + 24, 4);
    std::size_t name_length = le(archive, at + 28, 2), extra = le(archive, at + 30, 2),
                comment = le(archive, at + 32, 2);
    std::size_t local = le(archive, at + 42, 4);
    if (at + kDirectorySize + name_length > archive.size())
      return R::fail("the archive is damaged");
    std::string name(archive.begin() + at + kDirectorySize,
                     archive.begin() + at + kDirectorySize + name_length);
    // Advancing before the name test lets continue move straight to the next record. The extra and
    // comment lengths are not checked here; an overshoot is caught by the bounds test on the next
    // pass.
    at += kDirectorySize + name_length + extra + comment;
    if (!ends_with_nocase(name, extension) || name.back() == '/') continue;

    if (flags & 1) return R::fail("the archive's package is encrypted");
    // Checked before inflate_raw allocates a buffer of this declared size.
    if (size > kMaxEntrySize) return R::fail("the archive's package is too large");
    if (local + kLocalSize > archive.size() || le(archive, local, 4) != kLocalHeader)
      return R::fail("the archive is damaged");
    // The name and extra lengths are read again because the local header's extra field may differ
    // in length from the directory's.
    std::size_t data = local + kLocalSize + le(archive, local + 26, 2) + le(archive, local + 28, 2);
    // Testing data first keeps archive.size() - data from wrapping below zero.
    if (data > archive.size() || packed > archive.size() - data)
      return R::fail("the archive is damaged");
    auto input = archive.subspan(data, packed);
    ZipEntry entry{name, {}};
    if (method == 0) {
      if (packed != size) return R::fail("the archive is damaged");
      entry.data.assign(input.begin(), input.end());
    } else if (method == 8) {
      auto inflated = inflate_raw(input, size);
      if (!inflated) return R::fail(inflated.error());
      entry.data = std::move(*inflated);
    } else {
      return R::fail("the archive's package uses an unsupported compression method");
    }
    if (crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())) != crc)
      return R::fail("the archive is damaged");
    return R::ok(std::move(entry));
  }
  return R::fail("the archive holds no " + extension + " package");
}

}  // namespace zelmora::updater
