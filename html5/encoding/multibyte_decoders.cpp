// The legacy multi-byte decoders, each the Encoding standard's decoder read
// as a whole buffer: one step decodes the sequence that starts at a byte and
// says where the next one starts. A byte the standard "restores" to the
// input after an error is simply where the next step starts, so every byte
// is looked at a bounded number of times. ASCII is copied a run at a time.
#include "html5/encoding/multibyte_decoders.h"

#include "html5/encoding/ascii_runs.h"
#include "html5/encoding/utf8_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace tagweave::html5 {
namespace {

#include "html5/encoding/encoding_multibyte_tables.inc"

constexpr bool in_range(unsigned b, unsigned low, unsigned high) {
  return b >= low && b <= high;
}

/// The decoded text: code points and errors through utf8_output, which folds
/// line ends, and runs of ASCII other than CR appended whole.
class text_writer {
 public:
  explicit text_writer(std::string& text) : text_(text), out_(text) {}

  void put(char32_t c) { out_.put(c); }
  void put_error() { out_.put_error(); }

  /// Writes the ASCII bytes [from, to), none of them CR. The first goes
  /// through put(), which drops it if it is the LF of a CR LF pair; the rest
  /// put() would copy as they are.
  void put_ascii(byte_ptr from, byte_ptr to) {
    out_.put(*from);
    text_.append(reinterpret_cast<const char*>(from) + 1,
                 static_cast<std::size_t>(to - from - 1));
  }

  /// Writes the ASCII byte at `p` and the ASCII bytes after it up to a CR
  /// or a byte that is not ASCII; returns where it stopped.
  byte_ptr put_ascii_run(byte_ptr p, byte_ptr end) {
    if (*p == '\r') {
      out_.put(U'\r');
      return p + 1;
    }
    byte_ptr stop = skip_plain_ascii(p + 1, end);
    put_ascii(p, stop);
    return stop;
  }

 private:
  std::string& text_;
  utf8_output out_;
};

// --- Indexes -----------------------------------------------------------------

/// A pointer no index has: the lookups below give no code point for it.
constexpr std::uint32_t no_pointer = UINT32_MAX;

/// The code point of `pointer` in an index of code points below U+10000
/// whose first entry is pointer `first`; 0 where the index has none.
template <std::size_t size>
char32_t index_code_point(const char16_t (&index)[size], std::uint32_t first,
                          std::uint32_t pointer) {
  std::uint32_t i = pointer - first;  // wraps around below `first`
  return i < size ? index[i] : 0;
}

char32_t big5_code_point(std::uint32_t pointer) {
  std::uint32_t i = pointer - index_big5_first;
  if (i >= std::size(index_big5)) return 0;
  char32_t c = index_big5[i];
  if ((index_big5_plane_2[i / 8] >> (i % 8)) & 1) c += 0x20000;
  return c;
}

/// index gb18030 ranges: the last pointer whose code point is below U+10000
/// (U+FFFF) and the last pointer of all (U+10FFFF); none in between.
constexpr std::uint32_t gb18030_last_bmp_pointer = 39419;
constexpr std::uint32_t gb18030_last_pointer = 1237575;
/// The one four-byte sequence GB18030-2005 moved (0x81 0x35 0xF4 0x37).
constexpr std::uint32_t gb18030_pointer_of_e7c7 = 7457;

/// The index gb18030 ranges code point for `pointer`; 0 for none.
char32_t gb18030_ranges_code_point(std::uint32_t pointer) {
  if ((pointer > gb18030_last_bmp_pointer &&
       pointer < gb18030_astral_pointer) ||
      pointer > gb18030_last_pointer) {
    return 0;
  }
  if (pointer == gb18030_pointer_of_e7c7) return 0xE7C7;
  if (pointer >= gb18030_astral_pointer) {
    return 0x10000 + (pointer - gb18030_astral_pointer);
  }
  // The last range that starts at or before `pointer`; the first starts at 0.
  const std::uint16_t* after =
      std::upper_bound(std::begin(index_gb18030_range_pointers),
                       std::end(index_gb18030_range_pointers), pointer);
  auto i = static_cast<std::size_t>(after - index_gb18030_range_pointers - 1);
  return index_gb18030_range_code_points[i] +
         (pointer - index_gb18030_range_pointers[i]);
}

// --- Two-byte decoders -------------------------------------------------------
// Each step below starts at a byte that is not ASCII and returns where the
// next step starts.

/// The end of a step that read a lead and a trail byte: the code point, or
/// an error after which a trail byte that is ASCII is read again.
byte_ptr end_pair(char32_t c, byte_ptr p, text_writer& out) {
  if (c != 0) {
    out.put(c);
    return p + 2;
  }
  out.put_error();
  return p[1] < 0x80 ? p + 1 : p + 2;
}

/// A byte that starts no sequence.
byte_ptr lone_error(byte_ptr p, text_writer& out) {
  out.put_error();
  return p + 1;
}

/// A lead byte with nothing after it: one error for the lot.
byte_ptr error_at_end(byte_ptr end, text_writer& out) {
  out.put_error();
  return end;
}

/// The Big5 pointers that stand for two code points (a letter and a
/// combining mark), since an index holds one code point a pointer.
struct big5_pair {
  std::uint32_t pointer;
  char32_t first;
  char32_t second;
};
constexpr big5_pair big5_pairs[] = {
    {1133, 0x00CA, 0x0304},
    {1135, 0x00CA, 0x030C},
    {1164, 0x00EA, 0x0304},
    {1166, 0x00EA, 0x030C},
};

byte_ptr big5_step(byte_ptr p, byte_ptr end, text_writer& out) {
  unsigned lead = p[0];
  if (!in_range(lead, 0x81, 0xFE)) return lone_error(p, out);
  if (p + 1 == end) return error_at_end(end, out);
  unsigned trail = p[1];
  std::uint32_t pointer = no_pointer;
  if (in_range(trail, 0x40, 0x7E) || in_range(trail, 0xA1, 0xFE)) {
    pointer = (lead - 0x81) * 157 + (trail - (trail < 0x7F ? 0x40 : 0x62));
  }
  for (const big5_pair& pair : big5_pairs) {
    if (pair.pointer == pointer) {
      out.put(pair.first);
      out.put(pair.second);
      return p + 2;
    }
  }
  return end_pair(big5_code_point(pointer), p, out);
}

byte_ptr euc_kr_step(byte_ptr p, byte_ptr end, text_writer& out) {
  unsigned lead = p[0];
  if (!in_range(lead, 0x81, 0xFE)) return lone_error(p, out);
  if (p + 1 == end) return error_at_end(end, out);
  unsigned trail = p[1];
  std::uint32_t pointer = in_range(trail, 0x41, 0xFE)
                              ? (lead - 0x81) * 190 + (trail - 0x41)
                              : no_pointer;
  return end_pair(index_code_point(index_euc_kr, index_euc_kr_first, pointer),
                  p, out);
}

/// Shift_JIS's pointers that map to the Private Use Area as Windows does
/// (end-user-defined characters), from U+E000 on.
constexpr std::uint32_t shift_jis_eudc_first = 8836;
constexpr std::uint32_t shift_jis_eudc_last = 10715;

/// Half-width katakana, U+FF61 on, as single bytes from 0xA1 on (Shift_JIS
/// and EUC-JP's 0x8E sequences) or from 0x21 on (ISO-2022-JP).
constexpr char32_t halfwidth_katakana_first = 0xFF61;

byte_ptr shift_jis_step(byte_ptr p, byte_ptr end, text_writer& out) {
  unsigned lead = p[0];
  if (lead == 0x80) {
    out.put(0x80);
    return p + 1;
  }
  if (in_range(lead, 0xA1, 0xDF)) {
    out.put(halfwidth_katakana_first + (lead - 0xA1));
    return p + 1;
  }
  if (!in_range(lead, 0x81, 0x9F) && !in_range(lead, 0xE0, 0xFC)) {
    return lone_error(p, out);
  }
  if (p + 1 == end) return error_at_end(end, out);
  unsigned trail = p[1];
  std::uint32_t pointer = no_pointer;
  if (in_range(trail, 0x40, 0x7E) || in_range(trail, 0x80, 0xFC)) {
    pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 +
              (trail - (trail < 0x7F ? 0x40 : 0x41));
  }
  if (in_range(pointer, shift_jis_eudc_first, shift_jis_eudc_last)) {
    out.put(0xE000 + (pointer - shift_jis_eudc_first));
    return p + 2;
  }
  return end_pair(index_code_point(index_jis0208, index_jis0208_first, pointer),
                  p, out);
}

/// EUC-JP's 0x8F: a JIS X 0212 character in the two bytes after it.
byte_ptr euc_jp_jis0212(byte_ptr p, byte_ptr end, text_writer& out) {
  if (p + 2 == end) return error_at_end(end, out);
  unsigned row = p[1];
  unsigned cell = p[2];
  char32_t c = 0;
  if (in_range(cell, 0xA1, 0xFE)) {
    c = index_code_point(index_jis0212, index_jis0212_first,
                         (row - 0xA1) * 94 + (cell - 0xA1));
  }
  if (c != 0) {
    out.put(c);
    return p + 3;
  }
  out.put_error();
  return cell < 0x80 ? p + 2 : p + 3;
}

byte_ptr euc_jp_step(byte_ptr p, byte_ptr end, text_writer& out) {
  unsigned lead = p[0];
  if (lead != 0x8E && lead != 0x8F && !in_range(lead, 0xA1, 0xFE)) {
    return lone_error(p, out);
  }
  if (p + 1 == end) return error_at_end(end, out);
  unsigned trail = p[1];
  if (lead == 0x8E && in_range(trail, 0xA1, 0xDF)) {
    out.put(halfwidth_katakana_first + (trail - 0xA1));
    return p + 2;
  }
  if (lead == 0x8F && in_range(trail, 0xA1, 0xFE)) {
    return euc_jp_jis0212(p, end, out);
  }
  char32_t c = 0;
  if (in_range(lead, 0xA1, 0xFE) && in_range(trail, 0xA1, 0xFE)) {
    c = index_code_point(index_jis0208, index_jis0208_first,
                         (lead - 0xA1) * 94 + (trail - 0xA1));
  }
  return end_pair(c, p, out);
}

/// gb18030's four-byte sequences: lead, 0x30 to 0x39, 0x81 to 0xFE, 0x30 to
/// 0x39. At a wrong third or fourth byte the error takes the lead only and
/// decoding goes on at the second byte (an ASCII digit).
byte_ptr gb18030_four_bytes(byte_ptr p, byte_ptr end, text_writer& out) {
  if (end - p < 3) return error_at_end(end, out);
  if (!in_range(p[2], 0x81, 0xFE)) return lone_error(p, out);
  if (end - p < 4) return error_at_end(end, out);
  if (!in_range(p[3], 0x30, 0x39)) return lone_error(p, out);
  std::uint32_t pointer = (p[0] - 0x81) * (10 * 126 * 10) +
                          (p[1] - 0x30) * (10 * 126) + (p[2] - 0x81) * 10 +
                          (p[3] - 0x30);
  char32_t c = gb18030_ranges_code_point(pointer);
  if (c == 0) {
    out.put_error();
  } else {
    out.put(c);
  }
  return p + 4;
}

byte_ptr gb18030_step(byte_ptr p, byte_ptr end, text_writer& out) {
  unsigned lead = p[0];
  if (lead == 0x80) {
    out.put(0x20AC);
    return p + 1;
  }
  if (lead == 0xFF) return lone_error(p, out);
  if (p + 1 == end) return error_at_end(end, out);
  unsigned trail = p[1];
  if (in_range(trail, 0x30, 0x39)) return gb18030_four_bytes(p, end, out);
  std::uint32_t pointer = no_pointer;
  if (in_range(trail, 0x40, 0x7E) || in_range(trail, 0x80, 0xFE)) {
    pointer = (lead - 0x81) * 190 + (trail - (trail < 0x7F ? 0x40 : 0x41));
  }
  return end_pair(index_code_point(index_gb18030, index_gb18030_first, pointer),
                  p, out);
}

/// Runs `step` on every sequence that starts with a byte that is not ASCII,
/// and copies ASCII between them.
template <typename Step>
void decode_steps(std::string_view bytes, std::string& text, Step step) {
  auto p = reinterpret_cast<byte_ptr>(bytes.data());
  byte_ptr end = p + bytes.size();
  text_writer out(text);
  while (p != end) {
    p = *p < 0x80 ? out.put_ascii_run(p, end) : step(p, end, out);
  }
}

// --- ISO-2022-JP -------------------------------------------------------------

/// The ISO-2022-JP decoder: escape sequences switch between ASCII, JIS X 0201
/// Roman, half-width katakana and JIS X 0208 (two bytes a character).
class iso_2022_jp_decoder {
 public:
  iso_2022_jp_decoder(std::string_view bytes, std::string& text)
      : p_(reinterpret_cast<byte_ptr>(bytes.data())),
        end_(p_ + bytes.size()),
        out_(text) {}

  void run() {
    for (;;) {
      if (p_ == end_ && !decode_end()) return;
      if (p_ != end_) decode_byte();
    }
  }

 private:
  enum class state {
    ascii,
    roman,
    katakana,
    lead_byte,
    trail_byte,
    escape_start,
    escape
  };

  /// The end of the input in the current state; false once decoding is
  /// over, true if a byte was restored and decoding goes on.
  bool decode_end() {
    switch (state_) {
      case state::trail_byte:    // a lead byte without its trail
      case state::escape_start:  // a lone ESC
        out_.put_error();
        return false;
      case state::escape:
        // ESC and "$" or "(" at the end: the "$" or "(" is read again.
        --p_;
        fail_escape();
        return true;
      default: return false;
    }
  }

  void decode_byte() {
    switch (state_) {
      case state::ascii:
      case state::roman: decode_text(); return;
      case state::katakana: decode_katakana(); return;
      case state::lead_byte: decode_lead(); return;
      case state::trail_byte: decode_trail(); return;
      case state::escape_start: decode_escape_start(); return;
      case state::escape: decode_escape(); return;
    }
  }

  static constexpr unsigned char esc = 0x1B;

  /// Whether the ASCII and Roman states output `b` as it is.
  bool passes_through(unsigned char b) const {
    if (b >= 0x80 || b == 0x0E || b == 0x0F || b == esc) return false;
    return state_ == state::ascii || (b != 0x5C && b != 0x7E);
  }

  /// The ASCII and Roman states: a run of bytes that stand for themselves,
  /// or one byte.
  void decode_text() {
    unsigned char b = *p_;
    if (b == esc) {
      start_escape();
      return;
    }
    output_ = false;
    byte_ptr stop = p_;
    while (stop != end_ && *stop != '\r' && passes_through(*stop)) ++stop;
    if (stop != p_) {
      out_.put_ascii(p_, stop);
      p_ = stop;
      return;
    }
    ++p_;
    if (b == '\r') {
      out_.put(U'\r');
    } else if (b == 0x5C && state_ == state::roman) {
      out_.put(0x00A5);  // YEN SIGN
    } else if (b == 0x7E && state_ == state::roman) {
      out_.put(0x203E);  // OVERLINE
    } else {
      out_.put_error();
    }
  }

  void decode_katakana() {
    unsigned char b = *p_++;
    if (b == esc) {
      state_ = state::escape_start;
      return;
    }
    output_ = false;
    if (in_range(b, 0x21, 0x5F)) {
      out_.put(halfwidth_katakana_first + (b - 0x21));
    } else {
      out_.put_error();
    }
  }

  void decode_lead() {
    unsigned char b = *p_++;
    if (b == esc) {
      state_ = state::escape_start;
      return;
    }
    output_ = false;
    if (in_range(b, 0x21, 0x7E)) {
      lead_ = b;
      state_ = state::trail_byte;
    } else {
      out_.put_error();
    }
  }

  void decode_trail() {
    unsigned char b = *p_++;
    if (b == esc) {
      state_ = state::escape_start;
      out_.put_error();
      return;
    }
    state_ = state::lead_byte;
    char32_t c = 0;
    if (in_range(b, 0x21, 0x7E)) {
      c = index_code_point(index_jis0208, index_jis0208_first,
                           (lead_ - 0x21) * 94 + (b - 0x21));
    }
    if (c != 0) {
      out_.put(c);
    } else {
      out_.put_error();
    }
  }

  void start_escape() {
    ++p_;
    state_ = state::escape_start;
  }

  /// After ESC: "$" or "(" goes on; anything else is read again in the
  /// state before the ESC, which is an error.
  void decode_escape_start() {
    unsigned char b = *p_;
    if (b == '$' || b == '(') {
      ++p_;
      state_ = state::escape;
      return;
    }
    output_ = false;
    state_ = output_state_;
    out_.put_error();
  }

  /// The state "ESC `intermediate` `final`" switches to, or escape itself
  /// for a sequence ISO-2022-JP doesn't have.
  static state escape_target(unsigned char intermediate, unsigned char final) {
    if (intermediate == '(' && final == 'B') return state::ascii;
    if (intermediate == '(' && final == 'J') return state::roman;
    if (intermediate == '(' && final == 'I') return state::katakana;
    if (intermediate == '$' && (final == '@' || final == 'B')) {
      return state::lead_byte;
    }
    return state::escape;
  }

  /// The third byte of an escape sequence. Two sequences with nothing
  /// decoded between them are an error (the ISO-2022-JP output flag).
  void decode_escape() {
    state target = escape_target(p_[-1], *p_);
    if (target == state::escape) {
      --p_;  // the "$" or "(" and this byte are read again
      fail_escape();
      return;
    }
    ++p_;
    state_ = output_state_ = target;
    if (output_) out_.put_error();
    output_ = true;
  }

  void fail_escape() {
    output_ = false;
    state_ = output_state_;
    out_.put_error();
  }

  byte_ptr p_;
  byte_ptr end_;
  text_writer out_;
  state state_ = state::ascii;
  state output_state_ = state::ascii;  ///< the state the last escape set
  unsigned char lead_ = 0;  ///< a JIS X 0208 lead byte awaiting its trail
  bool output_ = false;     ///< the last thing decoded was an escape sequence
};

}  // namespace

void decode_multibyte(multibyte_encoding e, std::string_view bytes,
                      std::string& out) {
  switch (e) {
    case multibyte_encoding::gb18030:
      decode_steps(bytes, out, gb18030_step);
      return;
    case multibyte_encoding::big5: decode_steps(bytes, out, big5_step); return;
    case multibyte_encoding::euc_jp:
      decode_steps(bytes, out, euc_jp_step);
      return;
    case multibyte_encoding::iso_2022_jp:
      iso_2022_jp_decoder(bytes, out).run();
      return;
    case multibyte_encoding::shift_jis:
      decode_steps(bytes, out, shift_jis_step);
      return;
    case multibyte_encoding::euc_kr:
      decode_steps(bytes, out, euc_kr_step);
      return;
  }
}

}  // namespace tagweave::html5
