// Sniffing, the user's choice and each decoder, through decode_input: the
// cases html5lib-tests do not pin down.
#include "html5/encoding/encoding.h"
#include "html5/encoding/utf8_output.h"

#include "testing/test_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tagweave::html5 {
namespace {

// Qualified, or argument-dependent lookup would also find std::quoted.
namespace test_text = tagweave::testing;

using namespace std::string_literals;

// U+FFFD as its three UTF-8 bytes. Each decoder error writes one of these, so expected texts are
// built by joining copies of it with the text around the error.
constexpr std::string_view fffd = "\xEF\xBF\xBD";

/// encoding_rs's src/ folder, wherever the build or the environment says.
std::filesystem::path encoding_rs_source() {
  // The environment variable wins over the path fixed when the build compiled this file, so a run
  // can point at another copy of the source. getenv gives null when it is unset, which falls
  // through to the built-in path.
  if (const char* dir = std::getenv("ENCODING_RS_SRC")) return dir;
  // The folder named here may not exist; standard_labels then reads nothing and returns no labels,
  // which the tests that need it turn into a skip.
  return TAGWEAVE_ENCODING_RS_SRC;
}

// n copies of s joined; n of zero gives an empty string. The sniffing tests use it to pad input to
// an exact byte count around prescan_window.
std::string repeated(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// --- Labels ------------------------------------------------------------------

struct label_case {
  // The label exactly as handed to lookup_label, with the surrounding whitespace and case under
  // test.
  std::string label;
  // nullopt where the label must match no encoding at all.
  std::optional<encoding> found;
  // The name lookup_label reports. In this table it is empty exactly where found is nullopt, so a
  // miss is checked on both fields.
  std::string_view canonical_name;
};

TEST(EncodingLabels, TrimsFoldsCaseAndNamesTheEncoding) {
  // Each row checks found and canonical_name together. The junk rows pin the edges: only the
  // whitespace trimmed in the second row is trimmed, so a leading vertical tab leaves the label
  // unmatched. A prefix such as "utf-" matches nothing, and a real label with 20 extra bytes after
  // it is refused rather than cut short.
  const std::vector<label_case> cases = {
      {"utf-8", encoding::utf8, "UTF-8"},
      {" \t\n\f\rUTF8\r\n", encoding::utf8, "UTF-8"},
      {"unicode-1-1-utf-8", encoding::utf8, "UTF-8"},
      {"UTF-16", encoding::utf16le, "UTF-16LE"},
      {"ucs-2", encoding::utf16le, "UTF-16LE"},
      {"utf-16be", encoding::utf16be, "UTF-16BE"},
      {"ISO-8859-1", encoding::windows1252, "windows-1252"},
      {"Latin1", encoding::windows1252, "windows-1252"},
      {"us-ascii", encoding::windows1252, "windows-1252"},
      {"ascii", encoding::windows1252, "windows-1252"},
      {"ansi_x3.4-1968", encoding::windows1252, "windows-1252"},
      {"x-cp1252", encoding::windows1252, "windows-1252"},
      {"866", encoding::ibm866, "IBM866"},
      {"Shift_JIS", encoding::shift_jis, "Shift_JIS"},
      {"iso8859-2", encoding::iso8859_2, "ISO-8859-2"},
      {"ISO-8859-8-I", encoding::iso8859_8_i, "ISO-8859-8-I"},
      {"x-x-big5", encoding::big5, "Big5"},
      {"iso-2022-kr", encoding::replacement, "replacement"},
      {"replacement", encoding::replacement, "replacement"},
      {"x-user-defined", encoding::x_user_defined, "x-user-defined"},
      {"iso-8859-11", encoding::windows874, "windows-874"},
      {"iso-8859-9", encoding::windows1254, "windows-1254"},
      {"koi", encoding::koi8_r, "KOI8-R"},
      {"koi8-ru", encoding::koi8_u, "KOI8-U"},
      {"x-gbk", encoding::gbk, "GBK"},
      // Junk: no trimming of other white space, no partial matches.
      {"", std::nullopt, ""},
      {"\vutf-8", std::nullopt, ""},
      {"utf-8\xC2\xA0", std::nullopt, ""},
      {"utf-", std::nullopt, ""},
      {"utf-8x", std::nullopt, ""},
      {"utf 8", std::nullopt, ""},
      {"0", std::nullopt, ""},
      {"zzz", std::nullopt, ""},
      {"iso-8859-1" + std::string(20, 'x'), std::nullopt, ""},
  };
  for (const label_case& c : cases) {
    // Quoting the label in the trace makes invisible whitespace show in a failure message.
    SCOPED_TRACE("label " + test_text::quoted(c.label));
    label_lookup got = lookup_label(c.label);
    EXPECT_EQ(got.found, c.found);
    EXPECT_EQ(got.canonical_name, c.canonical_name);
  }
}

TEST(EncodingLabels, EveryEncodingsNameIsOneOfItsLabels) {
  // Walks the enum by casting 0 to encoding_count - 1, so the loop assumes the encodings are
  // numbered densely from zero.
  for (std::size_t i = 0; i < encoding_count; ++i) {
    auto e = static_cast<encoding>(i);
    SCOPED_TRACE(std::string(name_of(e)));
    // A round trip: each canonical name, fed back as a label, must find the same encoding. A name
    // missing from the label table fails here.
    EXPECT_EQ(lookup_label(name_of(e)).found, e);
  }
  // Exact spelling and case are spot-checked here, since the round trip alone cannot catch a
  // wrongly cased name: lookup folds case.
  EXPECT_EQ(name_of(encoding::utf8), "UTF-8");
  EXPECT_EQ(name_of(encoding::windows1252), "windows-1252");
  EXPECT_EQ(name_of(encoding::x_user_defined), "x-user-defined");
}

/// encoding_rs's test of its labels (test_labels_names.rs), a second copy
/// of the standard's 228 labels beside the lib.rs the label table is made
/// from: each label with the constant of its encoding ("ISO_8859_8_I").
std::vector<std::pair<std::string, std::string>> standard_labels() {
  // The Rust file is read as plain text and never compiled. If it is missing, the stream is left
  // failed and text stays empty, so no labels come back.
  std::filesystem::path file = encoding_rs_source() / "test_labels_names.rs";
  std::ifstream in(file, std::ios::binary);
  // The default-constructed iterator ({}) marks the end of the stream, so this reads the whole
  // file in one go.
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::pair<std::string, std::string>> labels;
  // Each match starts a call whose byte-string argument is the label. The first "Some(" after it
  // holds the expected constant.
  constexpr std::string_view call = "Encoding::for_label(b\"";
  // Searching from at + 1 steps past the match just found, so find cannot return it again.
  for (std::size_t at = text.find(call); at != std::string::npos;
       at = text.find(call, at + 1)) {
    std::size_t label_start = at + call.size();
    std::size_t label_end = text.find('"', label_start);
    // Taking the first Some( after the label's closing quote assumes each call's expected value
    // comes before the next call.
    std::size_t some = text.find("Some(", label_end);
    std::size_t close = text.find(')', some);
    // find from npos returns npos, so one missing piece makes every later piece npos as well. This
    // check then ends the scan before substr could be fed npos arithmetic.
    if (label_end == std::string::npos || some == std::string::npos ||
        close == std::string::npos) {
      break;
    }
    // some + 5 skips the five bytes of "Some(". For example "Some(ISO_8859_8_I)" yields
    // ISO_8859_8_I, up to but not including the ')'.
    labels.emplace_back(text.substr(label_start, label_end - label_start),
                        text.substr(some + 5, close - some - 5));
  }
  return labels;
}

/// An encoding's name as encoding_rs's constant spells it.
std::string constant_of(encoding e) {
  // Starts from the canonical name. For example "ISO-8859-8-I" becomes ISO_8859_8_I and
  // "windows-1252" becomes WINDOWS_1252, which are the spellings standard_labels extracts.
  std::string out(name_of(e));
  for (char& c : out) {
    // toupper is applied per char, which is enough because every canonical name is ASCII.
    c = c == '-' ? '_' : static_cast<char>(std::toupper(c));
  }
  return out;
}

TEST(EncodingLabels, EveryLabelOfTheStandardNamesItsEncoding) {
  // An empty list means the source was not found or held no calls. Both cases skip rather than
  // fail.
  auto labels = standard_labels();
  if (labels.empty()) {
    GTEST_SKIP()
        << "encoding_rs's source not found at " << encoding_rs_source()
        << " (Debian: librust-encoding-rs-dev; or set ENCODING_RS_SRC)";
  }
  // Pinning the count catches a parse that stopped early, which would otherwise pass silently on
  // fewer labels.
  EXPECT_EQ(labels.size(), 228u);
  for (const auto& [label, constant] : labels) {
    SCOPED_TRACE("label " + label);
    label_lookup got = lookup_label(label);
    // ASSERT ends the whole test on a miss, because *got.found below would otherwise dereference
    // an empty optional.
    ASSERT_TRUE(got.found.has_value());
    EXPECT_EQ(constant_of(*got.found), constant);
    // Every label is also tried upper-cased and wrapped in a space and an LF. This proves that
    // case folding and trimming hold for all labels, not just the table above.
    std::string shouted;
    for (char c : label) shouted += static_cast<char>(std::toupper(c));
    EXPECT_EQ(lookup_label(" " + shouted + "\n").found, got.found);
  }
}

// --- Decoders ----------------------------------------------------------------

struct decode_case {
  // Passed to decode_input as the user's choice, so the meta prescan does not decide the encoding.
  std::string label;
  // Raw input bytes; the "s" literals keep embedded NULs.
  std::string bytes;
  // Expected UTF-8 output after line ends have folded to LF.
  std::string text;
};

void expect_decoded(const std::vector<decode_case>& cases) {
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.label + " bytes " + test_text::quoted(c.bytes));
    // Passing a label takes the override path. A byte order mark would still outrank it, but none
    // of these rows start with one.
    decoded_input got = decode_input(c.bytes, c.label);
    // Both sides pass through test_text::quoted, so a failure shows them in the same escaped form.
    EXPECT_EQ(test_text::quoted(got.text), test_text::quoted(c.text));
  }
}

/// Code points as UTF-8.
std::string utf8(std::u32string_view points) {
  // Unlike preprocessed_utf8 in the decoders test, this does no CR folding. The expected texts
  // built with it spell their LFs out.
  std::string out;
  for (char32_t c : points) append_code_point(out, c);
  return out;
}

TEST(EncodingDecoders, Utf8ReplacesEachMaximalInvalidSubpart) {
  const std::string r(fffd);
  // The U+FFFD counts follow the standard decoder's bounds for the first continuation byte: A0..BF
  // after E0, 80..9F after ED, 90..BF after F0, 80..8F after F4. So E0 80 AF fails at 80, which is
  // then read again as a lone continuation and fails too, then AF fails: three errors. ED 9F BF
  // sits on the upper bound and passes.
  expect_decoded({
      {"utf-8", "plain", "plain"},
      {"utf-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"utf-8", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      // Bytes that never start a sequence.
      {"utf-8", "\x80", r},
      {"utf-8", "\xBF\x80", r + r},
      {"utf-8", "\xC0\xAF", r + r},
      {"utf-8", "\xC1\xBF", r + r},
      {"utf-8", "\xF5\x80\x80\x80", r + r + r + r},
      {"utf-8", "\xFFx", r + "x"},
      // The lower and upper boundaries: overlong, surrogate, past U+10FFFF.
      {"utf-8", "\xE0\x80\xAF", r + r + r},
      {"utf-8", "\xE0\x9F\xBF", r + r + r},
      {"utf-8", "\xED\xA0\x80", r + r + r},
      {"utf-8", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"utf-8", "\xF0\x8F\xBF\xBF", r + r + r + r},
      {"utf-8", "\xF4\x90\x80\x80", r + r + r + r},
      // A sequence cut short is one U+FFFD; the byte that cut it is read
      // again.
      {"utf-8", "\xE2\x82x", r + "x"},
      {"utf-8", "\xF0\x9F\x98\xC3\xA9", r + "\xC3\xA9"},
      {"utf-8", "\xF0\x9F\x98", r},
      {"utf-8", "x\xE2", "x" + r},
      {"utf-8", "\xE2\x82\r\n", r + "\n"},
      // The Unicode standard's example of maximal subparts.
      {"utf-8", "a\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      // U+0000 and U+FEFF past the start pass through.
      {"utf-8", "a\0b"s + "\xEF\xBB\xBF", "a\0b"s + "\xEF\xBB\xBF"},
  });
}

TEST(EncodingDecoders, Utf16PairsSurrogatesAndReplacesTheRest) {
  const std::string r(fffd);
  // A pair becomes 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00). Lead D83D and trail DE00
  // give 0x10000 + 0xF400 + 0x200 = 0x1F600, which is F0 9F 98 80. In the row D800 D800 DC00, the
  // first lead is replaced when a second lead follows, and that second lead pairs with DC00 to
  // give 0x10000.
  expect_decoded({
      {"utf-16le", "a\0\xE9\0\xAC\x20"s, "a\xC3\xA9\xE2\x82\xAC"},
      {"utf-16be", "\0a\0\xE9\x20\xAC"s, "a\xC3\xA9\xE2\x82\xAC"},
      {"utf-16le", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"utf-16be", "\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
      {"utf-16be", "\xDB\xFF\xDF\xFF"s, "\xF4\x8F\xBF\xBF"},
      // A lead surrogate without its trail, then the unit read afresh.
      {"utf-16le", "\x00\xD8x\0"s, r + "x"},
      {"utf-16le", "\x00\xD8\x00\xD8\x00\xDC"s, r + "\xF0\x90\x80\x80"},
      {"utf-16le", "\x00\xD8"s, r},
      // A trail surrogate alone.
      {"utf-16be", "\xDC\x00\0x"s, r + "x"},
      // An odd byte at the end, with or without a pending lead: one error.
      {"utf-16le", "x\0y"s, "x" + r},
      {"utf-16le", "\x00\xD8y"s, r},
      {"utf-16be", "\0\0"s, "\0"s},
  });
}

TEST(EncodingDecoders, Windows1252FollowsTheStandardsIndex) {
  // The rows cover a remapped byte, the bytes cp1252 leaves undefined (each comes out as C2 plus
  // that byte, the same code point), and the latin1 label, which names windows-1252.
  expect_decoded({
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      // Bytes cp1252 leaves undefined map to the same code point.
      {"windows-1252", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"windows-1252", "\x8A\x9F", "\xC5\xA0\xC5\xB8"},
      {"windows-1252", "\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF"},
      {"latin1", "caf\xE9 \x93q\x94", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
  });
}

TEST(EncodingDecoders, SingleByteEncodingsFollowTheStandardsIndexes) {
  // A few bytes of each index, by its name, with the code points the
  // Encoding standard's index gives them; ASCII passes through.
  expect_decoded({
      {"IBM866", "a\x80\xA0\xE0\xF0\xFF",
       utf8(U"a\u0410\u0430\u0440\u0401\u00A0")},
      {"ISO-8859-2", "\x80\xA1\xB1\xE8", utf8(U"\u0080\u0104\u0105\u010D")},
      {"ISO-8859-3", "\xA1\xDD\xFE", utf8(U"\u0126\u016C\u015D")},
      {"ISO-8859-4", "\xA1\xA2\xF3", utf8(U"\u0104\u0138\u0137")},
      {"ISO-8859-5", "\xA1\xB0\xD0\xF0", utf8(U"\u0401\u0410\u0430\u2116")},
      {"ISO-8859-6", "\xAC\xBF\xC7", utf8(U"\u060C\u061F\u0627")},
      {"ISO-8859-7", "\xA1\xA4\xC1\xE1", utf8(U"\u2018\u20AC\u0391\u03B1")},
      {"ISO-8859-8", "\xDF\xE0\xFA\xFD", utf8(U"\u2017\u05D0\u05EA\u200E")},
      {"ISO-8859-8-I", "\xDF\xE0\xFA\xFD", utf8(U"\u2017\u05D0\u05EA\u200E")},
      {"ISO-8859-10", "\xA1\xBD\xFF", utf8(U"\u0104\u2015\u0138")},
      {"ISO-8859-13", "\xA1\xE0\xFF", utf8(U"\u201D\u0105\u2019")},
      {"ISO-8859-14", "\xA1\xD0\xFE", utf8(U"\u1E02\u0174\u0177")},
      {"ISO-8859-15", "\xA4\xBC\xBE", utf8(U"\u20AC\u0152\u0178")},
      {"ISO-8859-16", "\xA1\xA4\xAA\xFE", utf8(U"\u0104\u20AC\u0218\u021B")},
      {"KOI8-R", "\x80\xA3\xB3\xC1\xE1",
       utf8(U"\u2500\u0451\u0401\u0430\u0410")},
      // KOI8-U's 0xAE and 0xBE are the Belarusian short U of KOI8-RU.
      {"KOI8-U", "\xA4\xAD\xAE\xBE\xC1",
       utf8(U"\u0454\u0491\u045E\u040E\u0430")},
      {"macintosh", "\x80\xA5\xDB\xF0", utf8(U"\u00C4\u2022\u20AC\uF8FF")},
      {"windows-874", "\x80\x81\x85\xA1\xFB",
       utf8(U"\u20AC\u0081\u2026\u0E01\u0E5B")},
      {"windows-1250", "\x8A\xB9\xE8", utf8(U"\u0160\u0105\u010D")},
      {"windows-1251", "\x88\xA8\xC0\xFF", utf8(U"\u20AC\u0401\u0410\u044F")},
      {"windows-1253", "\x80\xA2\xC1", utf8(U"\u20AC\u0386\u0391")},
      {"windows-1254", "\xD0\xDE\xFD", utf8(U"\u011E\u015E\u0131")},
      {"windows-1255", "\xA4\xCA\xE0\xFD", utf8(U"\u20AA\u05BA\u05D0\u200E")},
      {"windows-1256", "\x81\xC7\xFF", utf8(U"\u067E\u0627\u06D2")},
      {"windows-1257", "\x8D\xC0\xE0", utf8(U"\u00A8\u0104\u0105")},
      {"windows-1258", "\xC3\xCC\xFE", utf8(U"\u0102\u0300\u20AB")},
      {"x-mac-cyrillic", "\x80\xA2\xDF\xE0\xFF",
       utf8(U"\u0410\u0490\u044F\u0430\u20AC")},
  });
}

/// The bytes of the high half each single-byte index has no pointer for;
/// the other encodings' indexes map all 128.
struct unmapped_bytes {
  // A canonical name as name_of spells it, since unmapped_of compares exactly.
  std::string label;
  // The unmapped high bytes, each once.
  std::string bytes;
};

const std::vector<unmapped_bytes>& unmapped_in_indexes() {
  // Function-local static, so the list is built once on first use. An encoding absent from it must
  // map all 128 high bytes.
  static const std::vector<unmapped_bytes> unmapped = {
      {"ISO-8859-3", "\xA5\xAE\xBE\xC3\xD0\xE3\xF0"},
      {"ISO-8859-6",
       "\xA1\xA2\xA3\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAE\xAF\xB0\xB1\xB2\xB3"
       "\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBC\xBD\xBE\xC0\xDB\xDC\xDD\xDE\xDF"
       "\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF"},
      {"ISO-8859-7", "\xAE\xD2\xFF"},
      {"ISO-8859-8",
       "\xA1\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD"
       "\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD"
       "\xDE\xFB\xFC\xFF"},
      {"ISO-8859-8-I",
       "\xA1\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD"
       "\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD"
       "\xDE\xFB\xFC\xFF"},
      {"windows-874", "\xDB\xDC\xDD\xDE\xFC\xFD\xFE\xFF"},
      {"windows-1253", "\xAA\xD2\xFF"},
      {"windows-1255", "\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xFB\xFC\xFF"},
      {"windows-1257", "\xA1\xA5"},
  };
  // The ISO-8859-8 and ISO-8859-8-I rows are identical, matching their shared decoding in the
  // index test above.
  return unmapped;
}

// Linear search with case-sensitive equality. An unlisted label gives an empty view, meaning no
// byte of it may decode to U+FFFD.
std::string_view unmapped_of(std::string_view label) {
  for (const unmapped_bytes& u : unmapped_in_indexes()) {
    if (u.label == label) return u.bytes;
  }
  return {};
}

// Relies on the single-byte encodings lying contiguously in the enum from ibm866 to
// x_mac_cyrillic.
bool is_single_byte(encoding e) {
  return e >= encoding::ibm866 && e <= encoding::x_mac_cyrillic;
}

TEST(EncodingDecoders, ABytePastTheIndexIsAnErrorAndNoOtherIs) {
  // Checks every high byte of every single-byte encoding one at a time: 128 one-byte inputs each.
  for (std::size_t i = 0; i < encoding_count; ++i) {
    auto e = static_cast<encoding>(i);
    if (!is_single_byte(e)) continue;
    std::string_view label = name_of(e);
    std::string_view unmapped = unmapped_of(label);
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string byte(1, static_cast<char>(b));
      // Membership test: find of a one-byte string in the list.
      bool error = unmapped.find(byte) != std::string_view::npos;
      std::string got = decode_input(byte, label).text;
      // Equality both ways. A listed byte must give exactly U+FFFD, and a mapped byte must give
      // something else.
      EXPECT_EQ(got == fffd, error)
          << label << " byte " << test_text::quoted(byte) << " gave "
          << test_text::quoted(got);
      // One code point, never ASCII: only ASCII bytes end lines.
      EXPECT_GE(got.size(), 2u) << label << " byte " << b;
    }
    // The error is one U+FFFD for the byte; decoding goes on after it.
    if (!unmapped.empty()) {
      // Only the first listed byte is tried between ASCII neighbours. This checks that the error
      // takes just its own byte and does not swallow "b".
      std::string bytes = "a" + std::string(1, unmapped[0]) + "b";
      EXPECT_EQ(decode_input(bytes, label).text, "a" + std::string(fffd) + "b")
          << label;
    }
  }
}

TEST(EncodingDecoders, XUserDefinedAndReplacement) {
  // x-user-defined sends ASCII through and a high byte b to U+F780 + (b - 0x80): 0x80 gives F780
  // and 0xFF gives F7FF. The replacement encoding gives empty output for empty input, but a single
  // U+FFFD for any non-empty input, even a lone LF. hz-gb-2312 is another of its labels.
  expect_decoded({
      {"x-user-defined", "A\x80\xC1\xFF\r\n", utf8(U"A\uF780\uF7C1\uF7FF\n")},
      // The replacement encoding: one error for any input, nothing for none.
      {"iso-2022-kr", "", ""},
      {"iso-2022-kr", "abc\r\n\xFF", std::string(fffd)},
      {"hz-gb-2312", "\n", std::string(fffd)},
  });
}

TEST(EncodingDecoders, EveryDecoderTurnsCrLfAndLoneCrIntoLf) {
  const std::string r(fffd);
  // "\r\r\n" folds to two LFs, since the first CR is lone and the second pairs with the LF. "\n\r"
  // is likewise two, and a CR at the very end still becomes LF. The UTF-16 rows see CR and LF as
  // code units, not bytes.
  expect_decoded({
      {"utf-8", "a\r\nb\rc\n\rd\r\r\ne\r", "a\nb\nc\n\nd\n\ne\n"},
      {"utf-8", "\r\n\r\n", "\n\n"},
      {"utf-8", "\xC3\xA9\r\xC3\xA9", "\xC3\xA9\n\xC3\xA9"},
      {"utf-8", "\xFF\r\n\xFF", r + "\n" + r},
      {"windows-1252", "a\r\nb\rc\r\r\n\x80\r", "a\nb\nc\n\n\xE2\x82\xAC\n"},
      {"koi8-r", "\xC1\r\n\xC1\r\xC1\r\r\n\n\xC1\r",
       utf8(U"\u0430\n\u0430\n\u0430\n\n\n\u0430\n")},
      {"iso-8859-7", "\r\n\xE1\r", utf8(U"\n\u03B1\n")},
      {"x-user-defined", "\x80\r\r\n", utf8(U"\uF780\n\n")},
      {"utf-16le", "a\0\r\0\n\0b\0\r\0c\0\r\0\r\0\n\0\r\0"s, "a\nb\nc\n\n\n"},
      {"utf-16be", "\0\r\0\n\0\n\0\r"s, "\n\n\n"},
      // A CR and LF in UTF-16 with an error between are two line ends.
      {"utf-16le", "\r\0\x00\xDC\n\0"s, "\n" + r + "\n"},
  });
}

/// The ASCII fast path reads eight bytes at a time: a byte that needs work
/// must be seen at every offset in and across those words.
TEST(EncodingDecoders, SpecialBytesAreFoundAtEveryOffset) {
  // Each special holds a byte that leaves the ASCII fast path: CR, a high byte, or an error.
  const std::vector<decode_case> specials = {
      {"utf-8", "\r", "\n"},
      {"utf-8", "\r\n", "\n"},
      {"utf-8", "\xC3\xA9", "\xC3\xA9"},
      {"utf-8", "\xFF", std::string(fffd)},
      {"windows-1252", "\r\n", "\n"},
      {"windows-1252", "\xE9", "\xC3\xA9"},
      {"koi8-r", "\xC1\r\n\xC1", utf8(U"\u0430\n\u0430")},
      {"iso-8859-3", "\xA5", std::string(fffd)},
  };
  for (const decode_case& special : specials) {
    // Twenty lead-in lengths put the special at every offset of the first eight-byte words and
    // across their boundaries.
    for (std::size_t before = 0; before < 20; ++before) {
      // Trailing runs of 0, 1, 7, 8 and 9 bytes end the input right after the special, or just
      // short of, at, or just past one eight-byte word.
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        std::string x(before, 'x');
        std::string y(after, 'y');
        SCOPED_TRACE(special.label + " bytes " +
                     test_text::quoted(x + special.bytes + y));
        // x and y are ASCII and decode to themselves, so the expected text is the special's text
        // spliced between them.
        EXPECT_EQ(decode_input(x + special.bytes + y, special.label).text,
                  x + special.text + y);
      }
    }
  }
}

// --- Sniffing ----------------------------------------------------------------

struct sniff_case {
  // Passed with no label, so the BOM or the prescan decides.
  std::string bytes;
  // The encoding decode_input must report.
  encoding used;
  // Because empty means unchecked, a row cannot assert an empty output; the "" input row checks
  // only the encoding.
  std::string text = "";  ///< when not empty: the decoded text
};

void expect_sniffed(const std::vector<sniff_case>& cases) {
  for (const sniff_case& c : cases) {
    // Truncated to 120 bytes so the long padded rows stay readable in a failure trace.
    SCOPED_TRACE("bytes " + test_text::quoted(c.bytes.substr(0, 120)));
    decoded_input got = decode_input(c.bytes);
    // Compared by name so a mismatch prints names rather than enum values.
    EXPECT_EQ(name_of(got.used), name_of(c.used));
    if (!c.text.empty()) {
      EXPECT_EQ(test_text::quoted(got.text), test_text::quoted(c.text));
    }
  }
}

TEST(EncodingSniffing, AByteOrderMarkDecidesAndIsRemoved) {
  // A second UTF-8 BOM stays in the text. A BOM beats a meta: with latin1 declared, E9 is still
  // decoded as UTF-8 and becomes U+FFFD. The UTF-16LE row shows the meta being read as text, not
  // acted on.
  expect_sniffed({
      {"\xEF\xBB\xBFx\xC3\xA9", encoding::utf8, "x\xC3\xA9"},
      {"\xFF\xFEx\0"s, encoding::utf16le, "x"},
      {"\xFE\xFF\0x"s, encoding::utf16be, "x"},
      // Only the first is a byte order mark.
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", encoding::utf8, "\xEF\xBB\xBFx"},
      // It outranks a declaration.
      {"\xEF\xBB\xBF<meta charset=latin1>\xE9", encoding::utf8,
       "<meta charset=latin1>\xEF\xBF\xBD"},
      {"\xFF\xFE<\0m\0e\0t\0a\0 \0c\0h\0a\0r\0s\0e\0t\0=\0x\0>\0"s,
       encoding::utf16le, "<meta charset=x>"},
  });
}

TEST(EncodingSniffing, MetaCharsetInItsForms) {
  // An unquoted value runs to whitespace or '>', so "latin1/" is the label in the self-closing row
  // and it names nothing. "<metacharset" lacks the space or '/' after "<meta", and "</meta" is
  // skipped as an end tag. A tag or quote cut off by the end of input gives no result, because
  // running out ends the prescan.
  const encoding w = encoding::windows1252;
  expect_sniffed({
      {"<meta charset=\"windows-1252\">\xE9", w,
       "<meta charset=\"windows-1252\">\xC3\xA9"},
      {"<meta charset='latin1'>", w},
      {"<meta charset=latin1>", w},
      {"<META CHARSET=LATIN1>", w},
      {"<meta\ncharset=latin1 />", w},
      {"<meta charset=latin1/>", encoding::utf8},
      {"<meta/charset=latin1>", w},
      {"<meta charset = \" latin1 \">", w},
      {"<meta name=x charset=latin1 content=y>", w},
      {"<!DOCTYPE html><html><head><meta charset=latin1>", w},
      {"</meta charset=latin1>", encoding::utf8},
      {"<metacharset=latin1>", encoding::utf8},
      {"<meta charset=latin1", encoding::utf8},
      {"<meta charset=\"latin1>", encoding::utf8},
  });
}

TEST(EncodingSniffing, MetaHttpEquivContent) {
  const encoding w = encoding::windows1252;
  expect_sniffed({
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=latin1\">",
       w},
      {"<meta content=\"text/html; charset=latin1\" "
       "http-equiv=\"content-type\">",
       w},
      {"<meta http-equiv=content-type content=\"text/html;charset=latin1\">",
       w},
      {"<meta http-equiv=content-type content=\"CHARSET = 'latin1'\">", w},
      {"<meta http-equiv=content-type content='charset=\"latin1\"'>", w},
      {"<meta http-equiv=content-type content=\"charsetcharset=latin1;x\">", w},
      {"<meta http-equiv=content-type content=\"charset x charset=latin1\">",
       w},
      // Without the pragma, or with a broken value, content says nothing.
      {"<meta content=\"text/html; charset=latin1\">", encoding::utf8},
      {"<meta http-equiv=\"content-type \" content=\"charset=latin1\">",
       encoding::utf8},
      {"<meta http-equiv=content-type content=\"charset='latin1\">",
       encoding::utf8},
      {"<meta http-equiv=content-type content=\"charset=\">", encoding::utf8},
      // A charset attribute needs no pragma and outranks content.
      {"<meta http-equiv=content-type content=\"charset=shift_jis\" "
       "charset=latin1>",
       w},
      // A repeated attribute counts once.
      {"<meta charset=latin1 charset=shift_jis>", w},
  });
}

TEST(EncodingSniffing, OnlyTheFirstUsefulDeclarationInTheWindowCounts) {
  // A bogus label or a meta with no declaration leaves result empty, and scanning continues.
  // "<!-->" ends itself because "-->" may reuse the opening dashes, while "--!>" does not end a
  // comment. Inside another tag, "<meta" is only an attribute name. Script content is not special
  // to the prescan, so a meta in a script string counts. A meta that does not end within
  // prescan_window bytes runs out, and so does a comment longer than the window.
  const encoding w = encoding::windows1252;
  const std::string meta = "<meta charset=latin1>";
  expect_sniffed({
      {"<meta charset=latin1><meta charset=shift_jis>", w},
      // A label that names nothing, or no declaration, does not stop it.
      {"<meta charset=bogus><meta charset=latin1>", w},
      {"<meta name=viewport><meta charset=latin1>", w},
      // Comments, other tags' attributes and other markup are skipped.
      {"<!-- <meta charset=shift_jis> --><meta charset=latin1>", w},
      {"<!--><meta charset=latin1>", w},
      {"<!----><meta charset=latin1>", w},
      {"<!-- --!><meta charset=shift_jis> --><meta charset=latin1>", w},
      {"<p title=\"<meta charset=shift_jis>\"><meta charset=latin1>", w},
      {"<p title='x' <meta charset=shift_jis>><meta charset=latin1>", w},
      {"<!DOCTYPE <meta charset=shift_jis>><meta charset=latin1>", w},
      {"<?php <meta charset=shift_jis> ?><meta charset=latin1>", w},
      {"</p <meta charset=shift_jis>><meta charset=latin1>", w},
      {"<script>\"<meta charset=latin1>\"</script>", w},
      // Within the first prescan_window bytes, and only there.
      {repeated("x", prescan_window - meta.size()) + meta, w},
      {repeated("x", prescan_window - meta.size() + 1) + meta, encoding::utf8},
      {"<!--" + repeated("x", prescan_window) + "-->" + meta, encoding::utf8},
  });
}

TEST(EncodingSniffing, DeclaredEncodingsTheStandardReadsOtherwise) {
  // Declared UTF-16 is read as UTF-8, and declared x-user-defined as windows-1252: its 0x80 then
  // decodes by that index. Declared replacement is used as is, so the whole input, meta included,
  // becomes one U+FFFD.
  expect_sniffed({
      // A declared UTF-16 cannot be right in bytes that ASCII-compatible
      // markup was read from.
      {"<meta charset=utf-16>\xC3\xA9", encoding::utf8,
       "<meta charset=utf-16>\xC3\xA9"},
      {"<meta charset=\"UTF-16BE\">", encoding::utf8},
      {"<meta http-equiv=content-type content=\"charset=utf-16le\">",
       encoding::utf8},
      {"<meta charset=x-user-defined>\x80", encoding::windows1252,
       "<meta charset=x-user-defined>\xE2\x82\xAC"},
      // Every other encoding is used as declared, replacement included.
      {"<meta charset=koi8-r>\xC1", encoding::koi8_r,
       "<meta charset=koi8-r>" + utf8(U"\u0430")},
      {"<meta charset=iso-8859-2>", encoding::iso8859_2},
      {"<meta charset=shift_jis>", encoding::shift_jis},
      {"<meta charset=iso-2022-kr>", encoding::replacement, std::string(fffd)},
      // Nothing declared: UTF-8.
      {"<p>caf\xC3\xA9", encoding::utf8, "<p>caf\xC3\xA9"},
      {"", encoding::utf8},
  });
}

/// The encoding a <meta> prescan gives for a label's encoding: UTF-16 is
/// UTF-8 and x-user-defined windows-1252, as the prescan's steps say.
encoding as_prescan_returns(encoding e) {
  // Mirrors the substitutions meta_declaration::result makes. The remaining encodings come back
  // unchanged.
  if (e == encoding::utf16le || e == encoding::utf16be) return encoding::utf8;
  if (e == encoding::x_user_defined) return encoding::windows1252;
  return e;
}

TEST(EncodingSniffing, EveryLabelIsFoundInEitherFormOfMetaAndTheBomWins) {
  // Every standard label is tried in four declaration forms, with and without a BOM in front; up
  // to 228 labels × 4 pages.
  auto labels = standard_labels();
  if (labels.empty()) GTEST_SKIP() << "encoding_rs's source not found";
  for (const auto& [label, constant] : labels) {
    SCOPED_TRACE("label " + label);
    encoding want = as_prescan_returns(*lookup_label(label).found);
    // The forms cover a quoted charset; an upper-case tag with an unquoted value ended by a space
    // before another attribute; http-equiv before content; and content first, with the label in
    // inner double quotes.
    const std::string declarations[] = {
        "<meta charset=\"" + label + "\">",
        "<META charset=" + label + " name=x>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
            label + "\">",
        "<meta content='charset=\"" + label + "\"' http-equiv=content-type>",
    };
    for (const std::string& declaration : declarations) {
      // The doctype and title come first, so the prescan must skip markup before it reaches the
      // declaration.
      std::string page = "<!DOCTYPE html><title>x</title>" + declaration;
      EXPECT_EQ(name_of(decode_input(page).used), name_of(want)) << page;
      // A UTF-8 BOM wins whatever is declared.
      EXPECT_EQ(decode_input("\xEF\xBB\xBF" + page).used, encoding::utf8);
      // A UTF-16BE BOM also wins; only the encoding is checked, since this ASCII page read as
      // UTF-16BE makes no useful text.
      EXPECT_EQ(decode_input("\xFE\xFF" + page).used, encoding::utf16be);
    }
  }
}

TEST(EncodingSniffing, AUtf16XmlDeclarationWithoutAByteOrderMark) {
  // No BOM is present: the prescan's first check matches the six bytes of "<?x" in either byte
  // order before any meta scanning.
  expect_sniffed({
      {"<\0?\0x\0m\0l\0"s, encoding::utf16le, "<?xml"},
      {"\0<\0?\0x\0m\0l"s, encoding::utf16be, "<?xml"},
  });
}

TEST(EncodingSniffing, SniffEncodingReportsTheByteOrderMarkLength) {
  // bom_length counts the bytes the BOM takes: 3 for UTF-8 and 2 for UTF-16. It is 0 when a meta
  // decides.
  EXPECT_EQ(sniff_encoding("\xEF\xBB\xBFx").bom_length, 3u);
  EXPECT_EQ(sniff_encoding("\xFF\xFEx").bom_length, 2u);
  EXPECT_EQ(sniff_encoding("<meta charset=latin1>").bom_length, 0u);
  // A wider window sees further.
  std::string late = repeated("x", 2000) + "<meta charset=latin1>";
  // With the default window, 2000 bytes of padding put the meta out of reach.
  EXPECT_FALSE(sniff_encoding(late).found.found);
  // Passing the whole length as the window lets the prescan reach it.
  EXPECT_EQ(sniff_encoding(late, late.size()).found.found,
            encoding::windows1252);
}

// --- The user's choice -------------------------------------------------------

TEST(EncodingOverride, TheUsersChoiceOutranksDeclarations) {
  // The override label is trimmed and case-folded like any other lookup. The meta's utf-8 is
  // ignored, so E9 decodes by windows-1252.
  decoded_input latin = decode_input("<meta charset=utf-8>\xE9", " Latin1 ");
  EXPECT_EQ(latin.used, encoding::windows1252);
  EXPECT_EQ(latin.text, "<meta charset=utf-8>\xC3\xA9");

  decoded_input utf8 = decode_input("<meta charset=latin1>\xC3\xA9", "utf8");
  EXPECT_EQ(utf8.used, encoding::utf8);
  EXPECT_EQ(utf8.text, "<meta charset=latin1>\xC3\xA9");

  // The "utf-16" label picks UTF-16LE, so "x\0" is one code unit.
  decoded_input utf16 = decode_input("x\0"s, "utf-16");
  EXPECT_EQ(utf16.used, encoding::utf16le);
  EXPECT_EQ(utf16.text, "x");
}

TEST(EncodingOverride, AByteOrderMarkStillOutranksIt) {
  // The BOM's UTF-8 beats the chosen windows-1252, and the BOM is removed from the text.
  decoded_input got = decode_input("\xEF\xBB\xBF\xC3\xA9", "windows-1252");
  EXPECT_EQ(got.used, encoding::utf8);
  EXPECT_EQ(got.text, "\xC3\xA9");
}

TEST(EncodingOverride, EveryEncodingCanBeChosenAndJunkIsRefused) {
  // "greek" is a label of ISO-8859-7, used over the meta's utf-8.
  decoded_input greek = decode_input("<meta charset=utf-8>\xE1", "greek");
  EXPECT_EQ(greek.used, encoding::iso8859_7);
  EXPECT_EQ(greek.text, "<meta charset=utf-8>" + utf8(U"\u03B1"));
  // A chosen encoding is used as it is: x-user-defined becomes
  // windows-1252 only when a page declares it.
  EXPECT_EQ(decode_input("\x80", "x-user-defined").text, utf8(U"\uF780"));
  // A replacement label can be chosen directly.
  EXPECT_EQ(decode_input("csiso2022kr", "csiso2022kr").used,
            encoding::replacement);
  // Each junk label throws from both entry points. In the owned case this holds even though a
  // UTF-8 BOM would have decided the encoding anyway.
  for (std::string_view junk : {"bogus", " bogus\n", "", "utf-7"}) {
    SCOPED_TRACE("label " + test_text::quoted(junk));
    EXPECT_THROW(decode_input("x", junk), std::invalid_argument);
    EXPECT_THROW(decode_owned_input("\xEF\xBB\xBFx", junk),
                 std::invalid_argument);
  }
}

}  // namespace
}  // namespace tagweave::html5

namespace tagweave::html5 {
namespace {

// Taking the bytes over must decode exactly as copying them does: the
// in-place path (valid UTF-8) and every fallback.
TEST(DecodeOwnedInput, AgreesWithDecodingACopy) {
  // One case: a message naming it, its bytes, and an optional override label.
  struct owned_case {
    const char* what;
    std::string bytes;
    // nullopt makes both calls sniff; a label is an override.
    std::optional<std::string_view> label;
  };
  // The cases cover valid UTF-8 and every route away from it: CR folding, a BOM, invalid and
  // truncated UTF-8, a declared or chosen windows-1252, a UTF-16 BOM, a single-byte declaration
  // and replacement.
  const owned_case cases[] = {
      {"plain UTF-8", "<p>caf\xC3\xA9", std::nullopt},
      {"CR LF and lone CR", "a\r\nb\rc\r\r\nd\r", std::nullopt},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF\r\nx", std::nullopt},
      {"invalid UTF-8 falls back", "a\xC3(b\xED\xA0\x80\r\n", std::nullopt},
      {"a truncated sequence at the end", "a\xF0\x9F\x98", std::nullopt},
      {"a declared windows-1252", "<meta charset=latin1>\xE9\r\n",
       std::nullopt},
      {"an override", "<meta charset=utf-8>\xE9", "latin1"},
      {"a UTF-16LE byte order mark", std::string("\xFF\xFEh\0i\0", 6),
       std::nullopt},
      {"a declared single-byte encoding", "<meta charset=koi8-r>\xC3\xA9\r",
       std::nullopt},
      {"replacement", "<meta charset=iso-2022-kr>\xC3\xA9\r", std::nullopt},
  };
  for (const owned_case& c : cases) {
    // c.bytes is const, so the owned call cannot change it, and both decodes see the same bytes.
    decoded_input copied = decode_input(c.bytes, c.label);
    decoded_input owned = decode_owned_input(c.bytes, c.label);
    // Both the text and the encoding used must agree.
    EXPECT_EQ(owned.text, copied.text) << c.what;
    EXPECT_EQ(owned.used, copied.used) << c.what;
  }
}

}  // namespace
}  // namespace tagweave::html5
