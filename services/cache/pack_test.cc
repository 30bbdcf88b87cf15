/*
 * Checks the packed form end to end by packing JSON values, looking at the raw bytes behind the
 * Base64 text and unpacking them again. One table of values drives the round trip and names the
 * header and first payload bytes expected for the chosen method. A second table feeds damaged
 * input to unpack_value and matches the start of the error text, so a row pins the stage at which
 * unpacking stops. Separate tests cover the size threshold, the .xz codec by itself and the UTF-8
 * check.
 */
#include "services/cache/pack.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::cache {
namespace {

using Json = nlohmann::json;

// Builds an array whose JSON text is about the requested size. The count starts at 2 for the
// brackets and adds a comma per element, one more than the text really has, so the result can fall
// one byte short of bytes.
Json array_of_size(std::size_t bytes) {
  Json a = Json::array();
  for (std::size_t i = 0, size = 2; size < bytes; ++i) {
    a.push_back({{"id", i}, {"name", "item " + std::to_string(i * 7919 % 1000)}});
    size += a.back().dump().size() + 1;
  }
  return a;
}

// A failed decode is reported without ending the test and yields an empty vector, which the length
// check in the round-trip test then catches.
Bytes decoded(const std::string& base64) {
  auto bytes = base64_decode(base64);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

struct PackCase {
  const char* name;
  Json value;
  Method method;
  Bytes header;       // expected first bytes of the packed form
  Bytes stream_head;  // expected first bytes of the payload
};

class PackTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackTest, PacksWithHeaderAndRoundTrips) {
  const PackCase& c = GetParam();
  auto packed = pack_value(c.value, c.method);
  ASSERT_TRUE(packed) << packed.error();
  Bytes bytes = decoded(*packed);
  // The length has to be checked first, because the two ranges below would run past the end of a
  // shorter result.
  ASSERT_GE(bytes.size(), c.header.size() + c.stream_head.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), c.header);
  EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 2 + c.stream_head.size()), c.stream_head);
  auto back = unpack_value(*packed);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, c.value);
}

const Bytes kXzMagic = {0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x04};  // flags: CRC64 check

INSTANTIATE_TEST_SUITE_P(
    Values, PackTest,
    testing::Values(
        PackCase{"ShortStringStaysPlain", "hello", Method::kZlib, {0, 0}, {'"', 'h'}},
        PackCase{"ShortValueWithXzStaysPlain", Json{{"a", 1}}, Method::kXz, {0, 0}, {'{'}},
        PackCase{"TenKilobytesXz", array_of_size(10'000), Method::kXz, {1, 2}, kXzMagic},
        PackCase{"TenKilobytesZlib", array_of_size(10'000), Method::kZlib, {1, 1}, {0x78}},
        // Larger than one compressor piece, so the value is fed in several pieces.
        PackCase{"ManyPiecesXz", array_of_size(300'000), Method::kXz, {1, 2}, kXzMagic},
        PackCase{"ManyPiecesZlib", array_of_size(300'000), Method::kZlib, {1, 1}, {0x78}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackTest, ThresholdIsExclusive) {
  std::string text(1021, 'x');  // JSON text of 1023 bytes: plain; 1024 bytes: compressed
  EXPECT_EQ(decoded(*pack_value(text, Method::kZlib))[0], 0);
  EXPECT_EQ(decoded(*pack_value(text + "x", Method::kZlib))[0], 1);
}

TEST(PackTest, XzStreamDecodesWithStandardDecoder) {
  std::string text = array_of_size(10'000).dump();
  Bytes bytes = decoded(*pack_value(Json::parse(text), Method::kXz));
  // The two header bytes are skipped, which leaves a bare .xz stream.
  auto plain = xz_decompress(bytes.data() + 2, bytes.size() - 2);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, text);
}

struct DamageCase {
  const char* name;
  Bytes packed;  // before Base64; empty means the text below is used as is
  std::string raw_text;
  std::string error_prefix;
};

Bytes with_header(std::uint8_t a, std::uint8_t b, const Bytes& payload) {
  Bytes out(payload.size() + 2);
  out[0] = a;
  out[1] = b;
  std::copy(payload.begin(), payload.end(), out.begin() + 2);
  return out;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, AnswersTheErrorText) {
  const DamageCase& c = GetParam();
  std::string input = c.packed.empty() ? c.raw_text : base64_encode(c.packed);
  auto result = unpack_value(input);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind(c.error_prefix, 0), 0u) << result.error();
}

// Half of a valid stream still starts with the right signature, so the decoder has to notice the
// missing end instead of answering partial text.
Bytes truncated_xz() {
  Bytes xz = *xz_compress(std::string(5000, 'a'), 6);
  xz.resize(xz.size() / 2);
  return with_header(1, 2, xz);
}

// The last two rows fail at different steps: 0xC3 needs a continuation byte and 0x28 is not one,
// while a lone brace is valid UTF-8 but unfinished JSON.
INSTANTIATE_TEST_SUITE_P(
    Values, DamageTest,
    testing::Values(DamageCase{"UnknownMarker", with_header(1, 9, text_bytes("x")), "",
                               "Unknown compression method marker: 9"},
                    DamageCase{"BadBase64", {}, "@@not base64@@", "Failed to decode base64: "},
                    DamageCase{"Base64WithTrailingJunk", {}, "AAA=!", "Failed to decode base64: "},
                    DamageCase{"BadZlib", with_header(1, 1, text_bytes("not zlib")), "",
                               "Failed to decompress Zlib data: "},
                    DamageCase{"BadXz", with_header(1, 2, text_bytes("not xz")), "",
                               "Failed to decompress LZMA2 data: "},
                    DamageCase{"TruncatedXz", truncated_xz(), "",
                               "Failed to decompress LZMA2 data: "},
                    DamageCase{"ZlibOfNonJson", with_header(1, 1, *zlib_compress("not json", 6)),
                               "", "Failed to parse decompressed JSON: "},
                    DamageCase{"PlainInvalidUtf8", with_header(0, 0, {'"', 0xC3, 0x28, '"'}), "",
                               "Failed to decode uncompressed data: "},
                    DamageCase{"PlainNonJson", with_header(0, 0, text_bytes("{")), "",
                               "Failed to deserialize value: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Test, RejectsMalformedSequences) {
  EXPECT_TRUE(valid_utf8("plain ₹ 😀"));
  // In order: an overlong slash, the surrogate U+D800, the value U+110000 just past the limit, a
  // three-byte sequence cut after two bytes, and a continuation byte with no lead.
  for (std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"})
    EXPECT_FALSE(valid_utf8(bad)) << testing::PrintToString(bad);
}

}  // namespace
}  // namespace zelmora::cache
