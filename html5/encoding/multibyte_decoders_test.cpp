// The multi-byte decoders against the Encoding standard: a table of byte
// sequences per encoding with the code points its decoder gives (every
// error path included), and every pointer of every index against the
// decoded files encoding_rs ships as its own test data.
#include "html5/encoding/multibyte_decoders.h"

#include "testing/test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tagweave::html5 {
namespace {

namespace test_text = tagweave::testing;

std::string utf8_of(std::u32string_view points) {
  std::string out;
  for (char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string decoded(multibyte_encoding e, std::string_view bytes) {
  std::string out;
  decode_multibyte(e, bytes, out);
  return out;
}

/// Bytes and what the decoder gives for them: the standard's code points
/// (U+FFFD for each error), line ends already folded to LF.
struct decoding {
  std::string_view bytes;
  std::u32string_view points;
};

void expect_decodings(multibyte_encoding e,
                      const std::vector<decoding>& cases) {
  for (const decoding& c : cases) {
    EXPECT_EQ(test_text::quoted(decoded(e, c.bytes)),
              test_text::quoted(utf8_of(c.points)))
        << "bytes " << test_text::quoted(c.bytes);
  }
}

TEST(MultibyteDecoders, Gb18030) {
  expect_decodings(
      multibyte_encoding::gb18030,
      {
          {"s", U"s"},
          {"\x80", U"\u20AC"},
          {"\xFF", U"\uFFFD"},
          // Two bytes: both ends of the index, and index gb18030's one
          // exception to GB18030 (0xA3 0xA0 is U+3000).
          {"\x81\x40", U"\u4E02"},
          {"\x81\xFE", U"\u4FA2"},
          {"\xFE\xFE", U"\uE4C5"},
          {"\xA3\xA0", U"\u3000"},
          // GB18030-2022: pointers that were Private Use are characters
          // now; the four-byte sequences of those characters stay.
          {"\xA6\xD9\xA6\xDA\xA6\xDB", U"\uFE10\uFE12\uFE11"},
          {"\xA6\xF3\xFE\x59\xFE\xA0", U"\uFE19\u9FB4\u9FBB"},
          {"\x84\x31\x82\x36\x82\x35\x90\x37", U"\uFE10\u9FB4"},
          // A bad trail byte: an ASCII one is read again, any other is
          // part of the error.
          {"\x81\x28", U"\uFFFD("},
          {"\x81\x7F", U"\uFFFD\u007F"},
          {"\x81\xFF", U"\uFFFD"},
          {"\x81\x80\x81\xFF\x81", U"\u4E90\uFFFD\uFFFD"},
          // Truncated at the end: one error whatever the length.
          {"\x81", U"\uFFFD"},
          {"a\x81\x30", U"a\uFFFD"},
          {"\x81\x30\xFE", U"\uFFFD"},
          // Four bytes: the ranges, their ends and the special pointer.
          {"\x81\x30\x81\x30", U"\u0080"},
          {"\x81\x35\xF4\x37", U"\uE7C7"},
          {"\x84\x31\xA4\x39", U"\uFFFF"},
          {"\x90\x30\x81\x30", U"\U00010000"},
          {"\xE3\x32\x9A\x35", U"\U0010FFFF"},
          // Four bytes out of the ranges: one error for all four.
          {"\x84\x31\xA5\x30", U"\uFFFD"},
          {"\x8F\x39\xFE\x39", U"\uFFFD"},
          {"\xE3\x32\x9A\x36x", U"\uFFFDx"},
          {"\xFE\x39\xFE\x39", U"\uFFFD"},
          // A bad third or fourth byte: the error is the lead alone and
          // decoding goes on at the second byte.
          {"\x81\x30\x20", U"\uFFFD0 "},
          {"\x81\x30\x81\x29", U"\uFFFD0\uFFFD)"},
          {"\x81\x30\x81\xFF", U"\uFFFD0\uFFFD"},
          // Line ends fold across characters, not across errors.
          {"\r\n\x81\x40\r\r\n", U"\n\u4E02\n\n"},
          {"a\x81\r\nb", U"a\uFFFD\nb"},
          {"\r\x81\n", U"\n\uFFFD\n"},
      });
}

TEST(MultibyteDecoders, Big5) {
  expect_decodings(
      multibyte_encoding::big5,
      {
          {"a\x7F", U"a\u007F"},
          {"\x87\x40\xA4\x40\xFE\xFE", U"\u43F0\u4E00\u79D4"},
          // Code points beyond U+FFFF.
          {"\x87\x45", U"\U00027267"},
          // The four pointers that give two code points.
          {"\x88\x62\x88\x64", U"\u00CA\u0304\u00CA\u030C"},
          {"\x88\xA3\x88\xA5", U"\u00EA\u0304\u00EA\u030C"},
          // Neighbours of those: one code point each.
          {"\x88\x63\x88\xA4", U"\u1EBE\u1EBF"},
          // Bytes that start nothing.
          {"\x80\xFF", U"\uFFFD\uFFFD"},
          // Pointers without a code point, trail bytes out of range.
          {"\x81\x40", U"\uFFFD@"},
          {"\xA1\x7F", U"\uFFFD\u007F"},
          {"\xA1\xA0", U"\uFFFD"},
          {"\xA1\x30\xA1\xFF", U"\uFFFD0\uFFFD"},
          {"\xA4", U"\uFFFD"},
          {"x\xA4\r\n", U"x\uFFFD\n"},
      });
}

TEST(MultibyteDecoders, EucJp) {
  expect_decodings(multibyte_encoding::euc_jp,
                   {
                       {"\xA4\xA2\xAD\xA1", U"\u3042\u2460"},
                       // 0x8E: half-width katakana.
                       {"\x8E\xA1\x8E\xDF", U"\uFF61\uFF9F"},
                       {"\x8E\xE0", U"\uFFFD"},
                       {"\x8E\x41", U"\uFFFDA"},
                       // 0x8F: JIS X 0212 in two more bytes.
                       {"\x8F\xB0\xA1\x8F\xA2\xAF", U"\u4E02\u02D8"},
                       {"\x8F\xA1\xA1", U"\uFFFD"},
                       {"\x8F\xA2\x41", U"\uFFFDA"},
                       {"\x8F\xA2\xFF", U"\uFFFD"},
                       {"\x8F\x41", U"\uFFFDA"},
                       {"\x8F\xA2", U"\uFFFD"},
                       {"\x8F", U"\uFFFD"},
                       // Bytes that start nothing, pointers without a code
                       // point, and trail bytes out of range.
                       {"\x80\xA0\xFF", U"\uFFFD\uFFFD\uFFFD"},
                       {"\xA9\xA1", U"\uFFFD"},
                       {"\xA4\x41", U"\uFFFDA"},
                       {"\xA4\xFF", U"\uFFFD"},
                       {"\xA4", U"\uFFFD"},
                       {"\xA4\r\n\xA4\xA2", U"\uFFFD\n\u3042"},
                   });
}

TEST(MultibyteDecoders, ShiftJis) {
  expect_decodings(
      multibyte_encoding::shift_jis,
      {
          {"\\~", U"\\~"},
          {"\x82\xA0\xFC\x4B", U"\u3042\u9ED1"},
          // Single bytes: U+0080 and half-width katakana.
          {"\x80\xA1\xDF", U"\u0080\uFF61\uFF9F"},
          {"\xA0\xFD\xFE\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
          // End-user-defined characters: Private Use from U+E000.
          {"\xF0\x40\xF9\xFC", U"\uE000\uE757"},
          // Pointers without a code point, trail bytes out of range.
          {"\x85\x40", U"\uFFFD@"},
          {"\x85\x80", U"\uFFFD"},
          {"\x81\x7F", U"\uFFFD\u007F"},
          {"\x81\x39", U"\uFFFD9"},
          {"\x81\xFD", U"\uFFFD"},
          {"\x81", U"\uFFFD"},
          {"\x81\r\n", U"\uFFFD\n"},
      });
}

TEST(MultibyteDecoders, EucKr) {
  expect_decodings(multibyte_encoding::euc_kr,
                   {
                       {"\xB0\xA1\x81\x41", U"\uAC00\uAC02"},
                       {"\x80\xFF", U"\uFFFD\uFFFD"},
                       {"\x81\x40", U"\uFFFD@"},
                       {"\xC9\xA1", U"\uFFFD"},
                       {"\xA2\xE8", U"\uFFFD"},
                       {"\xA1\xFF", U"\uFFFD"},
                       {"\xB0", U"\uFFFD"},
                       {"\xB0\r\r\n", U"\uFFFD\n\n"},
                   });
}

TEST(MultibyteDecoders, Iso2022Jp) {
  expect_decodings(
      multibyte_encoding::iso_2022_jp,
      {
          {"abc\r\n", U"abc\n"},
          // Each state, and an escape right at the start.
          {"\x1B(B\\~", U"\\~"},
          {"\x1B(J\\~a", U"\u00A5\u203Ea"},
          {"\x1B(I\x21\x5F", U"\uFF61\uFF9F"},
          {"\x1B$B\x24\x22\x1B(Bz", U"\u3042z"},
          {"\x1B$@\x24\x22", U"\u3042"},
          // Bytes no state has.
          {"\x0E\x0F\x80", U"\uFFFD\uFFFD\uFFFD"},
          {"\x1B(J\x0E", U"\uFFFD"},
          {"\x1B(I\x20\x60", U"\uFFFD\uFFFD"},
          {"\x1B$B\n\x24\x22", U"\uFFFD\u3042"},
          {"\x1B$B\x24\n", U"\uFFFD"},
          {"\x1B$B\x29\x21", U"\uFFFD"},
          // Truncated: a lead byte, an ESC, an escape's second byte (which
          // is read again).
          {"\x1B$B\x24", U"\uFFFD"},
          {"\x1B", U"\uFFFD"},
          {"\x1B(", U"\uFFFD("},
          {"\x1B$B\x1B$", U"\uFFFD\uFFFD"},
          // Escape sequences ISO-2022-JP doesn't have: the ESC is the
          // error, the bytes after it are read again in the current state.
          {"\x1Bx", U"\uFFFDx"},
          {"\x1B(X", U"\uFFFD(X"},
          {"\x1B$A", U"\uFFFD$A"},
          {"\x1B(I\x1B(X", U"\uFFFD\uFF68\uFF98"},
          {"\x1B\x1B(B", U"\uFFFD"},
          // An ESC in place of a trail byte is an error, and starts an
          // escape sequence.
          {"\x1B$B\x24\x1B(Ba", U"\uFFFDa"},
          // Two escape sequences with nothing between them: an error.
          {"\x1B(B\x1B(B", U"\uFFFD"},
          {"\x1B(J\x1B$B\x24\x22", U"\uFFFD\u3042"},
          {"\x1B$B\x1B(B", U"\uFFFD"},
          {"\x1B(Ba\x1B(Bb", U"ab"},
          {"\x1B(J\x1B\x1B(B", U"\uFFFD"},
          // Line ends: only the ASCII and Roman states have them.
          {"\x1B(J\r\n\\", U"\n\u00A5"},
          {"\r\x1B(B\n", U"\n"},
          {"\r\x1Bx\n", U"\n\uFFFDx\n"},
      });
}

// --- Every pointer, against encoding_rs's test data ------------------------

/// The test data of Debian's encoding_rs source package: for each index, a
/// file with one byte sequence a line (every pointer) and its decoding by
/// encoding_rs, the Encoding standard as of 2022.
std::filesystem::path encoding_rs_test_data() {
  std::filesystem::path registry = "/usr/share/cargo/registry";
  std::error_code error;
  std::filesystem::path found;
  for (const auto& entry :
       std::filesystem::directory_iterator(registry, error)) {
    std::filesystem::path data = entry.path() / "src" / "test_data";
    if (entry.path().filename().string().starts_with("encoding_rs-") &&
        std::filesystem::exists(data / "big5_in.txt") &&
        (found.empty() || data > found)) {
      found = data;
    }
  }
  return found;
}

std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Where the Encoding standard changed after encoding_rs 0.8.31 (December
/// 2022): GB18030-2022's eighteen two-byte sequences, adopted in 2024, which
/// the older data decodes to Private Use code points. Each is the line's
/// bytes and what it decodes to now (whatever the data's version says).
const std::map<std::string, std::u32string>& gb18030_2022_lines() {
  static const std::map<std::string, std::u32string> lines = {
      {"\xA6\xD9", U"\uFE10"}, {"\xA6\xDA", U"\uFE12"}, {"\xA6\xDB", U"\uFE11"},
      {"\xA6\xDC", U"\uFE13"}, {"\xA6\xDD", U"\uFE14"}, {"\xA6\xDE", U"\uFE15"},
      {"\xA6\xDF", U"\uFE16"}, {"\xA6\xEC", U"\uFE17"}, {"\xA6\xED", U"\uFE18"},
      {"\xA6\xF3", U"\uFE19"}, {"\xFE\x59", U"\u9FB4"}, {"\xFE\x61", U"\u9FB5"},
      {"\xFE\x66", U"\u9FB6"}, {"\xFE\x67", U"\u9FB7"}, {"\xFE\x6D", U"\u9FB8"},
      {"\xFE\x7E", U"\u9FB9"}, {"\xFE\x90", U"\u9FBA"}, {"\xFE\xA0", U"\u9FBB"},
  };
  return lines;
}

struct index_file {
  std::string_view name;  ///< the files NAME_in.txt and NAME_in_ref.txt
  multibyte_encoding encoding;
  const std::map<std::string, std::u32string>* changed_since;
};

class MultibyteIndexFiles : public ::testing::TestWithParam<index_file> {};

TEST_P(MultibyteIndexFiles, EveryPointerDecodesAsEncodingRsDoes) {
  const index_file& file = GetParam();
  std::filesystem::path data = encoding_rs_test_data();
  if (data.empty()) {
    GTEST_SKIP()
        << "no encoding_rs test data (Debian: librust-encoding-rs-dev)";
  }
  std::string name(file.name);
  std::string input = file_contents(data / (name + "_in.txt"));
  std::vector<std::string> bytes = lines_of(input);
  std::vector<std::string> expected =
      lines_of(file_contents(data / (name + "_in_ref.txt")));
  std::vector<std::string> lines = lines_of(decoded(file.encoding, input));
  ASSERT_EQ(lines.size(), expected.size());
  ASSERT_EQ(bytes.size(), expected.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (file.changed_since != nullptr) {
      auto now = file.changed_since->find(bytes[i]);
      if (now != file.changed_since->end()) {
        ++changed;
        EXPECT_EQ(lines[i], utf8_of(now->second)) << "line " << i + 1;
        continue;
      }
    }
    EXPECT_EQ(lines[i], expected[i]) << name << "_in.txt line " << i + 1 << ": "
                                     << test_text::quoted(bytes[i]);
  }
  if (file.changed_since != nullptr) {
    EXPECT_EQ(changed, file.changed_since->size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    EncodingRs, MultibyteIndexFiles,
    ::testing::Values(
        index_file{"big5", multibyte_encoding::big5, nullptr},
        index_file{"euc_kr", multibyte_encoding::euc_kr, nullptr},
        index_file{"gb18030", multibyte_encoding::gb18030,
                   &gb18030_2022_lines()},
        index_file{"jis0208", multibyte_encoding::euc_jp, nullptr},
        index_file{"jis0212", multibyte_encoding::euc_jp, nullptr},
        index_file{"shift_jis", multibyte_encoding::shift_jis, nullptr},
        index_file{"iso_2022_jp", multibyte_encoding::iso_2022_jp, nullptr}),
    [](const ::testing::TestParamInfo<index_file>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace tagweave::html5
