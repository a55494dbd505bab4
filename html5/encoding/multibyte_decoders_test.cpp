// The multi-byte decoders against the Encoding standard: a table of byte
// sequences per encoding with the code points its decoder gives (every
// error path included); the standard's decoders written out step for step,
// over every short input built from the bytes where their rules change and
// over long inputs; and every pointer of every index against the decoded
// files encoding_rs ships as its own test data.
#include "html5/encoding/multibyte_decoders.h"

#include "html5/encoding/utf8_output.h"

#include "testing/test_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tagweave::html5 {
namespace {

namespace test_text = tagweave::testing;

std::string utf8_of(std::u32string_view points) {
  std::string out;
  for (char32_t c : points) append_code_point(out, c);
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

// --- Against the standard's decoders, step for step -------------------------
// Each decoder's handler as the Encoding standard writes it: a byte at a
// time from a queue to which bytes are restored, state kept between bytes.
// Index lookups read the same tables as the decoders (checked on their own
// against encoding_rs below); what this checks is the stepping.

#include "html5/encoding/encoding_multibyte_tables.inc"

constexpr int end_of_queue = -1;
constexpr char32_t error = 0xFFFD;

/// An I/O queue of bytes: read takes the first, restore puts bytes back in
/// front in their order.
class byte_queue {
 public:
  explicit byte_queue(std::string_view bytes) {
    for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
  }
  int read() {
    if (bytes_.empty()) return end_of_queue;
    int b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  void restore(std::initializer_list<int> bytes) {
    bytes_.insert(bytes_.begin(), bytes.begin(), bytes.end());
  }

 private:
  std::deque<int> bytes_;
};

template <std::size_t size>
char32_t lookup(const char16_t (&index)[size], std::uint32_t first,
                long pointer) {
  if (pointer < first || pointer - first >= static_cast<long>(size)) return 0;
  return index[pointer - first];
}

char32_t big5_lookup(long pointer) {
  char32_t c = lookup(index_big5, index_big5_first, pointer);
  if (c == 0) return 0;
  std::size_t i = static_cast<std::size_t>(pointer) - index_big5_first;
  return (index_big5_plane_2[i / 8] >> (i % 8)) & 1 ? c + 0x20000 : c;
}

char32_t gb18030_ranges_lookup(long pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  if (pointer >= 189000)
    return static_cast<char32_t>(0x10000 + pointer - 189000);
  std::size_t i = 0;
  while (i + 1 < std::size(index_gb18030_range_pointers) &&
         index_gb18030_range_pointers[i + 1] <= pointer) {
    ++i;
  }
  return static_cast<char32_t>(index_gb18030_range_code_points[i] + pointer -
                               index_gb18030_range_pointers[i]);
}

bool in(long b, long low, long high) { return b >= low && b <= high; }
bool ascii(int b) { return in(b, 0x00, 0x7F); }

/// Runs `handler` (byte, queue, output) until it returns false (finished).
template <typename Handler>
std::u32string run(std::string_view bytes, Handler handler) {
  byte_queue queue(bytes);
  std::u32string out;
  while (handler(queue.read(), queue, out)) {
  }
  return out;
}

std::u32string standard_gb18030(std::string_view bytes) {
  int first = 0, second = 0, third = 0;
  return run(bytes, [&](int byte, byte_queue& queue, std::u32string& out) {
    if (byte == end_of_queue) {
      if (first != 0 || second != 0 || third != 0) out += error;
      first = second = third = 0;
      return false;
    }
    if (third != 0) {
      if (!in(byte, 0x30, 0x39)) {
        queue.restore({second, third, byte});
        first = second = third = 0;
        out += error;
        return true;
      }
      long pointer = (first - 0x81L) * 12600 + (second - 0x30) * 1260 +
                     (third - 0x81) * 10 + byte - 0x30;
      char32_t c = gb18030_ranges_lookup(pointer);
      first = second = third = 0;
      out += c == 0 ? error : c;
      return true;
    }
    if (second != 0) {
      if (in(byte, 0x81, 0xFE)) {
        third = byte;
        return true;
      }
      queue.restore({second, byte});
      first = second = 0;
      out += error;
      return true;
    }
    if (first != 0) {
      if (in(byte, 0x30, 0x39)) {
        second = byte;
        return true;
      }
      int lead = first;
      first = 0;
      long pointer = -1;
      int offset = byte < 0x7F ? 0x40 : 0x41;
      if (in(byte, 0x40, 0x7E) || in(byte, 0x80, 0xFE)) {
        pointer = (lead - 0x81) * 190 + (byte - offset);
      }
      char32_t c = lookup(index_gb18030, index_gb18030_first, pointer);
      if (c != 0) {
        out += c;
        return true;
      }
      if (ascii(byte)) queue.restore({byte});
      out += error;
      return true;
    }
    if (ascii(byte)) {
      out += static_cast<char32_t>(byte);
    } else if (byte == 0x80) {
      out += 0x20AC;
    } else if (in(byte, 0x81, 0xFE)) {
      first = byte;
    } else {
      out += error;
    }
    return true;
  });
}

/// The shape Big5, EUC-KR and Shift_JIS share: a lead byte, then a trail
/// byte that `pair` turns into code points (empty for none).
template <typename Single, typename Pair>
std::u32string standard_two_byte(std::string_view bytes, Single single,
                                 Pair pair) {
  int leading = 0;
  return run(bytes, [&](int byte, byte_queue& queue, std::u32string& out) {
    if (byte == end_of_queue) {
      if (leading != 0) out += error;
      return false;
    }
    if (leading != 0) {
      int lead = leading;
      leading = 0;
      std::u32string points = pair(lead, byte);
      if (!points.empty()) {
        out += points;
        return true;
      }
      if (ascii(byte)) queue.restore({byte});
      out += error;
      return true;
    }
    if (single(byte, out)) return true;
    leading = byte;
    return true;
  });
}

std::u32string standard_big5(std::string_view bytes) {
  return standard_two_byte(
      bytes,
      [](int byte, std::u32string& out) {
        if (ascii(byte)) return out += static_cast<char32_t>(byte), true;
        if (in(byte, 0x81, 0xFE)) return false;
        return out += error, true;
      },
      [](int lead, int byte) -> std::u32string {
        long pointer = -1;
        int offset = byte < 0x7F ? 0x40 : 0x62;
        if (in(byte, 0x40, 0x7E) || in(byte, 0xA1, 0xFE)) {
          pointer = (lead - 0x81) * 157 + (byte - offset);
        }
        if (pointer == 1133) return U"\u00CA\u0304";
        if (pointer == 1135) return U"\u00CA\u030C";
        if (pointer == 1164) return U"\u00EA\u0304";
        if (pointer == 1166) return U"\u00EA\u030C";
        char32_t c = big5_lookup(pointer);
        return c == 0 ? U"" : std::u32string(1, c);
      });
}

std::u32string standard_euc_kr(std::string_view bytes) {
  return standard_two_byte(
      bytes,
      [](int byte, std::u32string& out) {
        if (ascii(byte)) return out += static_cast<char32_t>(byte), true;
        if (in(byte, 0x81, 0xFE)) return false;
        return out += error, true;
      },
      [](int lead, int byte) -> std::u32string {
        long pointer = -1;
        if (in(byte, 0x41, 0xFE)) pointer = (lead - 0x81) * 190 + (byte - 0x41);
        char32_t c = lookup(index_euc_kr, index_euc_kr_first, pointer);
        return c == 0 ? U"" : std::u32string(1, c);
      });
}

std::u32string standard_shift_jis(std::string_view bytes) {
  return standard_two_byte(
      bytes,
      [](int byte, std::u32string& out) {
        if (ascii(byte) || byte == 0x80) {
          return out += static_cast<char32_t>(byte), true;
        }
        if (in(byte, 0xA1, 0xDF)) {
          return out += static_cast<char32_t>(0xFF61 - 0xA1 + byte), true;
        }
        if (in(byte, 0x81, 0x9F) || in(byte, 0xE0, 0xFC)) return false;
        return out += error, true;
      },
      [](int lead, int byte) -> std::u32string {
        long pointer = -1;
        int offset = byte < 0x7F ? 0x40 : 0x41;
        int lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
        if (in(byte, 0x40, 0x7E) || in(byte, 0x80, 0xFC)) {
          pointer = (lead - lead_offset) * 188 + byte - offset;
        }
        if (in(pointer, 8836, 10715)) {
          return std::u32string(1,
                                static_cast<char32_t>(0xE000 - 8836 + pointer));
        }
        char32_t c = lookup(index_jis0208, index_jis0208_first, pointer);
        return c == 0 ? U"" : std::u32string(1, c);
      });
}

std::u32string standard_euc_jp(std::string_view bytes) {
  bool jis0212 = false;
  int leading = 0;
  return run(bytes, [&](int byte, byte_queue& queue, std::u32string& out) {
    if (byte == end_of_queue) {
      if (leading != 0) out += error;
      leading = 0;
      return false;
    }
    if (leading == 0x8E && in(byte, 0xA1, 0xDF)) {
      leading = 0;
      out += static_cast<char32_t>(0xFF61 - 0xA1 + byte);
      return true;
    }
    if (leading == 0x8F && in(byte, 0xA1, 0xFE)) {
      jis0212 = true;
      leading = byte;
      return true;
    }
    if (leading != 0) {
      int lead = leading;
      leading = 0;
      char32_t c = 0;
      if (in(lead, 0xA1, 0xFE) && in(byte, 0xA1, 0xFE)) {
        long pointer = (lead - 0xA1) * 94 + byte - 0xA1;
        c = jis0212 ? lookup(index_jis0212, index_jis0212_first, pointer)
                    : lookup(index_jis0208, index_jis0208_first, pointer);
      }
      jis0212 = false;
      if (c != 0) {
        out += c;
        return true;
      }
      if (ascii(byte)) queue.restore({byte});
      out += error;
      return true;
    }
    if (ascii(byte)) {
      out += static_cast<char32_t>(byte);
    } else if (byte == 0x8E || byte == 0x8F || in(byte, 0xA1, 0xFE)) {
      leading = byte;
    } else {
      out += error;
    }
    return true;
  });
}

std::u32string standard_iso_2022_jp(std::string_view bytes) {
  enum state {
    ascii_state,
    roman,
    katakana,
    lead_byte,
    trail_byte,
    escape_start,
    escape
  };
  state decoder = ascii_state;
  state output_state = ascii_state;
  int leading = 0;
  bool output = false;
  return run(bytes, [&](int byte, byte_queue& queue, std::u32string& out) {
    switch (decoder) {
      case ascii_state:
      case roman:
        if (byte == 0x1B) {
          decoder = escape_start;
          return true;
        }
        if (byte == end_of_queue) return false;
        output = false;
        if (decoder == roman && byte == 0x5C) {
          out += 0x00A5;
        } else if (decoder == roman && byte == 0x7E) {
          out += 0x203E;
        } else if (ascii(byte) && byte != 0x0E && byte != 0x0F) {
          out += static_cast<char32_t>(byte);
        } else {
          out += error;
        }
        return true;
      case katakana:
        if (byte == 0x1B) {
          decoder = escape_start;
          return true;
        }
        if (byte == end_of_queue) return false;
        output = false;
        out += in(byte, 0x21, 0x5F)
                   ? static_cast<char32_t>(0xFF61 - 0x21 + byte)
                   : error;
        return true;
      case lead_byte:
        if (byte == 0x1B) {
          decoder = escape_start;
          return true;
        }
        if (byte == end_of_queue) return false;
        output = false;
        if (in(byte, 0x21, 0x7E)) {
          leading = byte;
          decoder = trail_byte;
        } else {
          out += error;
        }
        return true;
      case trail_byte: {
        if (byte == 0x1B) {
          decoder = escape_start;
          out += error;
          return true;
        }
        decoder = lead_byte;
        if (in(byte, 0x21, 0x7E)) {
          char32_t c = lookup(index_jis0208, index_jis0208_first,
                              (leading - 0x21) * 94 + byte - 0x21);
          out += c == 0 ? error : c;
          return true;
        }
        out += error;
        return true;
      }
      case escape_start:
        if (byte == 0x24 || byte == 0x28) {
          leading = byte;
          decoder = escape;
          return true;
        }
        if (byte != end_of_queue) queue.restore({byte});
        output = false;
        decoder = output_state;
        out += error;
        return true;
      case escape: {
        int lead = leading;
        leading = 0;
        bool found = true;
        state next = ascii_state;
        if (lead == 0x28 && byte == 0x42) {
          next = ascii_state;
        } else if (lead == 0x28 && byte == 0x4A) {
          next = roman;
        } else if (lead == 0x28 && byte == 0x49) {
          next = katakana;
        } else if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) {
          next = lead_byte;
        } else {
          found = false;
        }
        if (found) {
          decoder = output_state = next;
          if (output) out += error;
          output = true;
          return true;
        }
        if (byte == end_of_queue) {
          queue.restore({lead});
        } else {
          queue.restore({lead, byte});
        }
        output = false;
        decoder = output_state;
        out += error;
        return true;
      }
    }
    return false;
  });
}

/// Code points to UTF-8 with the input stream's preprocessing: CR LF and
/// lone CR become LF (an error between them keeps both).
std::string preprocessed(const std::u32string& points) {
  std::u32string folded;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] == U'\r') {
      folded += U'\n';
      if (i + 1 < points.size() && points[i + 1] == U'\n') ++i;
    } else {
      folded += points[i];
    }
  }
  return utf8_of(folded);
}

/// Every string of up to `length` bytes from `alphabet`, to `check`.
void for_every_string(std::string_view alphabet, std::size_t length,
                      const std::function<void(const std::string&)>& check) {
  std::string s;
  std::function<void()> extend = [&] {
    check(s);
    if (s.size() == length) return;
    for (char c : alphabet) {
      s.push_back(c);
      extend();
      s.pop_back();
    }
  };
  extend();
}

struct stepwise_case {
  std::string_view name;
  multibyte_encoding encoding;
  std::u32string (*standard)(std::string_view);
  std::string_view alphabet;  ///< the bytes where the decoder's rules change
  std::size_t length;         ///< every string up to this many bytes
};

const std::vector<stepwise_case>& stepwise_cases() {
  static const std::vector<stepwise_case> cases = {
      {"gb18030", multibyte_encoding::gb18030, standard_gb18030,
       "\n\r\x30\x39\x40\x7F\x80\x81\x84\x90\xA0\xE3\xFE\xFF", 4},
      {"Big5", multibyte_encoding::big5, standard_big5,
       "\n\r\x40\x62\x7E\x7F\x80\x81\x87\x88\xA0\xA1\xA3\xA5\xFE\xFF", 3},
      {"EUC-KR", multibyte_encoding::euc_kr, standard_euc_kr,
       "\n\r\x40\x41\x7F\x80\x81\xA1\xB0\xC9\xFE\xFF", 3},
      {"Shift_JIS", multibyte_encoding::shift_jis, standard_shift_jis,
       "\n\r\x39\x40\x7E\x7F\x80\x81\x82\x9F\xA0\xA1\xDF\xE0\xF0\xFC\xFD", 3},
      {"EUC-JP", multibyte_encoding::euc_jp, standard_euc_jp,
       "\n\r\x41\x8E\x8F\xA0\xA1\xA2\xA4\xB0\xDF\xE0\xFE\xFF", 4},
      {"ISO-2022-JP", multibyte_encoding::iso_2022_jp, standard_iso_2022_jp,
       "\n\r\x1B$(BJI\x21\x24\x5C\x80", 5},
  };
  return cases;
}

/// Compares the decoder with the standard's on `bytes`; reports the first
/// few differences of a case.
void expect_standard(const stepwise_case& c, const std::string& bytes,
                     std::size_t& failures) {
  std::string expected = preprocessed(c.standard(bytes));
  std::string actual = decoded(c.encoding, bytes);
  if (actual != expected && ++failures <= 5) {
    ADD_FAILURE() << c.name << " " << test_text::quoted(bytes) << ": "
                  << test_text::quoted(actual) << ", the standard "
                  << test_text::quoted(expected);
  }
}

TEST(MultibyteDecoders, MatchTheStandardsDecodersOnEveryShortInput) {
  for (const stepwise_case& c : stepwise_cases()) {
    std::size_t failures = 0;
    for_every_string(c.alphabet, c.length, [&](const std::string& bytes) {
      expect_standard(c, bytes, failures);
    });
    EXPECT_EQ(failures, 0u) << c.name;
  }
}

/// Long inputs, where ASCII comes in runs that are copied eight bytes at a
/// time: the alphabet's bytes among runs of letters, from a fixed seed.
TEST(MultibyteDecoders, MatchTheStandardsDecodersOnLongInputs) {
  constexpr int inputs_per_encoding = 300;
  constexpr std::size_t longest_input = 200;
  std::mt19937 random(20261212);
  for (const stepwise_case& c : stepwise_cases()) {
    std::size_t failures = 0;
    for (int n = 0; n < inputs_per_encoding; ++n) {
      std::string bytes(random() % longest_input, 'x');
      for (char& b : bytes) {
        b = random() % 4 == 0 ? c.alphabet[random() % c.alphabet.size()]
                              : static_cast<char>('a' + random() % 26);
      }
      expect_standard(c, bytes, failures);
    }
    EXPECT_EQ(failures, 0u) << c.name;
  }
}

// --- Every pointer, against encoding_rs's test data ------------------------

/// The test data of Debian's encoding_rs source package: for each index, a
/// file with one byte sequence a line (every pointer) and its decoding by
/// encoding_rs, the Encoding standard as of 2022.
std::filesystem::path encoding_rs_test_data() {
  std::filesystem::path registry = "/usr/share/cargo/registry";
  std::error_code no_registry;
  std::filesystem::path found;
  for (const auto& entry :
       std::filesystem::directory_iterator(registry, no_registry)) {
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
