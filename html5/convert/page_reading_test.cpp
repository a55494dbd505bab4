// Reading a page's bytes: a <meta> the prescan did not reach changes the
// encoding only while nothing else decided it, and the page is then read
// again in the declared encoding.
#include "html5/convert/page_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tagweave::html5 {
namespace {

/// A comment that pushes what follows past the prescan's window.
std::string past_the_prescan() {
  // The comment alone is longer than prescan_window, so the prescan's window ends inside it and
  // never reaches a <meta> placed after it.
  return "<!--" + std::string(prescan_window, 'x') + "-->";
}

// One row of the table below: the bytes, an optional label passed as the caller's override, and
// what reading them must give.
struct late_meta_case {
  const char* what;
  std::string bytes;
  // Holds the label's storage; the loop lends it out as a string_view, because read_html5_page
  // takes optional<string_view>.
  std::optional<std::string> override_label;
  encoding expected;
  // Shows which decoder ran. Byte 0xB1 becomes C4 85 when read as iso-8859-2, but C2 B1 when read
  // as windows-1252.
  std::string expected_text;  ///< UTF-8 that the decoded page holds
};

TEST(PageReading, ALateMetaChangesOnlyATentativeEncoding) {
  const std::string late = past_the_prescan();
  // Rows with no byte order mark, override label or early declaration are tentative, so a late
  // <meta> switches them. The last three rows are certain, and the late <meta> leaves them as they
  // are.
  const late_meta_case cases[] = {
      {"late charset", late + "<meta charset=iso-8859-2><p>\xB1", std::nullopt,
       encoding::iso8859_2, "\xC4\x85"},
      {"late pragma",
       late + "<meta http-equiv=Content-Type content='text/html; "
              "charset=KOI8-R'><p>\xF0",
       std::nullopt, encoding::koi8_r, "\xD0\x9F"},
      {"bytes that are not UTF-8 are read again from the bytes",
       late + "<meta charset=shift_jis><p>\x93\xFA\x96\x7B", std::nullopt,
       encoding::shift_jis, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a meta in the body counts too",
       late + "<body><p>\xB1<meta charset=iso-8859-2>", std::nullopt,
       encoding::iso8859_2, "\xC4\x85"},
      {"a label that names nothing is passed over",
       late + "<meta charset=nonsense><meta charset=iso-8859-2><p>\xB1",
       std::nullopt, encoding::iso8859_2, "\xC4\x85"},
      {"the first declaration decides",
       late + "<meta charset=utf-8><meta charset=iso-8859-2><p>\xC4\x85",
       std::nullopt, encoding::utf8, "\xC4\x85"},
      {"UTF-16 is read as UTF-8", late + "<meta charset=utf-16le><p>\xC4\x85",
       std::nullopt, encoding::utf8, "\xC4\x85"},
      {"x-user-defined is read as windows-1252",
       late + "<meta charset=x-user-defined><p>\x80", std::nullopt,
       encoding::windows1252, "\xE2\x82\xAC"},
      {"a meta breaks out of SVG and counts",
       late + "<svg><meta charset=iso-8859-2></svg><p>\xB1", std::nullopt,
       encoding::iso8859_2, "\xC4\x85"},
      {"the prescan's declaration is certain",
       "<meta charset=windows-1252>" + late +
           "<meta charset=iso-8859-2><p>\xB1",
       std::nullopt, encoding::windows1252, "\xC2\xB1"},
      {"a byte order mark is certain",
       "\xEF\xBB\xBF" + late + "<meta charset=iso-8859-2><p>\xC4\x85",
       std::nullopt, encoding::utf8, "\xC4\x85"},
      {"so is the caller's label", late + "<meta charset=iso-8859-2><p>\xB1",
       std::string("windows-1252"), encoding::windows1252, "\xC2\xB1"},
  };
  for (const late_meta_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string_view> label;
    // The view points into c, which outlives the call.
    if (c.override_label) label = *c.override_label;
    read_page page = read_html5_page(c.bytes, label);
    EXPECT_EQ(page.used, c.expected);
    // Checks the decoded text, not only page.used, so a page that is relabeled but not decoded
    // again fails.
    EXPECT_NE(page.doc.source().find(c.expected_text), std::string_view::npos);
  }
}

// The second decoding must fold line ends as the first does. CR LF and the lone CR both become LF,
// and 0xB1 still decodes.
TEST(PageReading, LineEndsStayFoldedWhenThePageIsReadAgain) {
  read_page page = read_html5_page(
      past_the_prescan() + "<meta charset=iso-8859-2>\r\n<p>a\rb\xB1", {});
  EXPECT_EQ(page.used, encoding::iso8859_2);
  EXPECT_EQ(page.doc.source().find('\r'), std::string_view::npos);
  EXPECT_NE(page.doc.source().find("a\nb\xC4\x85"), std::string_view::npos);
}

}  // namespace
}  // namespace tagweave::html5
