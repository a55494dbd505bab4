// The decoders of UTF-8, UTF-16, the single-byte encodings, x-user-defined
// and replacement, and the way to the multi-byte ones (multibyte_decoders.h).
// Decoders that copy runs: the bytes that pass through unchanged (ASCII
// other than CR, and for UTF-8 every well-formed sequence) are appended to
// the output a run at a time; only CR, errors and bytes that need
// re-encoding are handled one by one. Runs of plain ASCII are found eight
// bytes at a time.
#include "html5/encoding/encoding_decoders.h"

#include "html5/encoding/ascii_runs.h"
#include "html5/encoding/multibyte_decoders.h"
#include "html5/encoding/utf8_output.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace tagweave::html5 {
namespace {

void append(std::string& out, byte_ptr from, byte_ptr to) {
  out.append(reinterpret_cast<const char*>(from),
             static_cast<std::size_t>(to - from));
}

/// Appends the LF that a CR becomes and returns where decoding goes on:
/// past a LF that follows, which the CR LF pair absorbs.
byte_ptr end_line_at_cr(std::string& out, byte_ptr cr, byte_ptr end) {
  out += '\n';
  byte_ptr next = cr + 1;
  return next < end && *next == '\n' ? next + 1 : next;
}

// --- UTF-8 -------------------------------------------------------------------

/// How the UTF-8 decoder reads the bytes from a non-ASCII byte on: `length`
/// bytes that form one code point, or (not `valid`) that it turns into one
/// U+FFFD before it looks at the next byte.
struct utf8_sequence {
  std::size_t length;
  bool valid;
};

/// The UTF-8 decoder's steps from a byte that is not ASCII: the lead byte
/// sets how many continuation bytes follow and the range of the first
/// (UTF-8 lower and upper boundary), which excludes overlong forms,
/// surrogates and code points beyond U+10FFFF. A byte outside its range ends
/// the error before itself; the end of the input ends it after everything.
utf8_sequence read_utf8_sequence(byte_ptr p, byte_ptr end) {
  unsigned char lead = *p;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t seen = 1; seen <= needed; ++seen) {
    if (p + seen == end) return {seen, false};
    unsigned char b = p[seen];
    if (b < lower || b > upper) return {seen, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {needed + 1, true};
}

void decode_utf8(std::string_view bytes, std::string& out) {
  auto p = reinterpret_cast<byte_ptr>(bytes.data());
  byte_ptr end = p + bytes.size();
  byte_ptr run = p;  // start of the bytes still to copy as they are
  for (;;) {
    p = skip_plain_ascii(p, end);
    if (p == end) break;
    if (*p == '\r') {
      append(out, run, p);
      p = run = end_line_at_cr(out, p, end);
      continue;
    }
    // Non-ASCII text comes in runs: stay here while it lasts.
    do {
      utf8_sequence sequence = read_utf8_sequence(p, end);
      if (!sequence.valid) {
        append(out, run, p);
        out += replacement_character;
        run = p + sequence.length;
      }
      p += sequence.length;
    } while (p != end && *p >= 0x80);
  }
  append(out, run, end);
}

// --- Single-byte encodings ---------------------------------------------------

struct single_byte_index {
  encoding named;
  char16_t high_half[128];
};

#include "html5/encoding/encoding_single_byte_indexes.inc"

/// A code point of the high half as UTF-8 bytes.
struct utf8_char {
  std::array<char, 3> bytes;
  std::uint8_t size;
};

constexpr utf8_char utf8_of(char16_t c) {
  if (c < 0x800) {
    return {{static_cast<char>(0xC0 | (c >> 6)),
             static_cast<char>(0x80 | (c & 0x3F)), 0},
            2};
  }
  return {{static_cast<char>(0xE0 | (c >> 12)),
           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

/// Bytes 0x80 to 0xFF of one encoding, already in UTF-8.
using high_half_utf8 = std::array<utf8_char, 128>;

/// What a single-byte decoder reads a table from: each high byte's UTF-8,
/// and how many bytes of UTF-8 beyond one every byte becomes (0 for ASCII),
/// to size the output before it is written.
struct single_byte_table {
  high_half_utf8 utf8;
  std::array<std::uint8_t, 256> extra_bytes;
};

/// The table of one high half: a code point for each byte, 0 where the
/// index has no pointer (the decoder's error, U+FFFD).
constexpr single_byte_table table_of(const char16_t (&points)[128]) {
  single_byte_table table{};
  for (std::size_t i = 0; i < table.utf8.size(); ++i) {
    table.utf8[i] = utf8_of(points[i] != 0 ? points[i] : u'\uFFFD');
    table.extra_bytes[0x80 + i] =
        static_cast<std::uint8_t>(table.utf8[i].size - 1);
  }
  return table;
}

/// x-user-defined's decoder maps byte b of the high half to U+F780 + b -
/// 0x80, a range of the Private Use Area.
constexpr single_byte_table x_user_defined_table() {
  char16_t points[128] = {};
  for (std::size_t i = 0; i < std::size(points); ++i) {
    points[i] = static_cast<char16_t>(0xF780 + i);
  }
  return table_of(points);
}

/// Every encoding that maps each byte to one code point by a table: the
/// legacy single-byte encodings, then x-user-defined.
constexpr std::size_t single_byte_table_count =
    std::size(single_byte_indexes) + 1;

constexpr std::array<single_byte_table, single_byte_table_count>
make_single_byte_tables() {
  std::array<single_byte_table, single_byte_table_count> tables{};
  for (std::size_t i = 0; i < std::size(single_byte_indexes); ++i) {
    tables[i] = table_of(single_byte_indexes[i].high_half);
  }
  tables.back() = x_user_defined_table();
  return tables;
}

constexpr std::array<single_byte_table, single_byte_table_count>
    single_byte_tables = make_single_byte_tables();

/// Which of single_byte_tables each encoding decodes with, or -1.
constexpr std::array<int, encoding_count> make_single_byte_slots() {
  std::array<int, encoding_count> slots{};
  slots.fill(-1);
  for (std::size_t i = 0; i < std::size(single_byte_indexes); ++i) {
    slots[static_cast<std::size_t>(single_byte_indexes[i].named)] =
        static_cast<int>(i);
  }
  slots[static_cast<std::size_t>(encoding::x_user_defined)] =
      static_cast<int>(single_byte_table_count - 1);
  return slots;
}

constexpr std::array<int, encoding_count> single_byte_slots =
    make_single_byte_slots();

/// The table `e` decodes with, or null when it is not a single-byte one.
const single_byte_table* single_byte_table_of(encoding e) {
  int slot = single_byte_slots[static_cast<std::size_t>(e)];
  return slot < 0 ? nullptr : &single_byte_tables[slot];
}

/// The exact size of a single-byte decoder's output before line ends fold:
/// words of ASCII are passed over, the bytes of others counted.
std::size_t single_byte_output_size(const single_byte_table& table,
                                    std::string_view bytes) {
  auto p = reinterpret_cast<byte_ptr>(bytes.data());
  byte_ptr end = p + bytes.size();
  std::size_t size = bytes.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if ((word & every_byte(0x80)) == 0) continue;
    for (int k = 0; k < 8; ++k) size += table.extra_bytes[p[k]];
  }
  for (; p != end; ++p) size += table.extra_bytes[*p];
  return size;
}

/// The single-byte decoder: ASCII as it is, a high byte through the table.
/// No entry of a table is CR or LF, so line ends are ASCII's alone. The
/// output is sized first, then written in place.
void decode_single_byte(const single_byte_table& table, std::string_view bytes,
                        std::string& out) {
  std::size_t start = out.size();
  // One byte more: a character's three bytes are always copied, though a
  // two-byte one keeps only two; the next write or the final size drops
  // the third.
  out.resize(start + single_byte_output_size(table, bytes) + 1);
  char* to = out.data() + start;
  auto p = reinterpret_cast<byte_ptr>(bytes.data());
  byte_ptr end = p + bytes.size();
  while (p != end) {
    unsigned char b = *p;
    if (b >= 0x80) {
      const utf8_char& c = table.utf8[b - 0x80];
      std::memcpy(to, c.bytes.data(), 3);
      to += c.size;
      ++p;
    } else if (b == '\r') {
      *to++ = '\n';
      ++p;
      if (p != end && *p == '\n') ++p;  // CR LF is one line end
    } else if (end - p >= 8 && plain_ascii_word(p)) {
      std::memcpy(to, p, 8);  // ASCII text goes a word at a time
      to += 8;
      p += 8;
    } else {
      *to++ = static_cast<char>(b);
      ++p;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// --- UTF-16 ------------------------------------------------------------------

constexpr bool is_lead_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_trail_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// The shared UTF-16 decoder, code unit by code unit. A lead surrogate not
/// followed by a trail surrogate is an error and the unit after it is read
/// afresh; a lone trail surrogate is an error; at the end, a pending lead
/// surrogate or odd byte is one error.
template <bool big_endian>
void decode_utf16(std::string_view bytes, std::string& text) {
  auto p = reinterpret_cast<byte_ptr>(bytes.data());
  byte_ptr end = p + (bytes.size() & ~std::size_t{1});
  utf8_output out(text);
  char16_t lead = 0;  // a lead surrogate waiting for its trail, or 0
  for (; p != end; p += 2) {
    auto unit = static_cast<char16_t>(big_endian ? (p[0] << 8) | p[1]
                                                 : p[0] | (p[1] << 8));
    if (lead != 0) {
      char16_t pending = lead;
      lead = 0;
      if (is_trail_surrogate(unit)) {
        out.put(0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      out.put_error();
    }
    if (is_lead_surrogate(unit)) {
      lead = unit;
    } else if (is_trail_surrogate(unit)) {
      out.put_error();
    } else {
      out.put(unit);
    }
  }
  if (lead != 0 || bytes.size() % 2 != 0) out.put_error();
}

// --- replacement
// ---------------------------------------------------------------

/// The replacement decoder: one error for the whole input, none for none.
void decode_replacement(std::string_view bytes, std::string& out) {
  if (!bytes.empty()) out += replacement_character;
}

// --- Multi-byte encodings (html5/encoding/multibyte_decoders.h) --------------

/// The multi-byte decoder `e` uses, if it is one of those encodings. GBK
/// decodes as gb18030: the Encoding standard's GBK decoder is gb18030's.
std::optional<multibyte_encoding> multibyte_decoder_of(encoding e) {
  switch (e) {
    case encoding::gbk:
    case encoding::gb18030: return multibyte_encoding::gb18030;
    case encoding::big5: return multibyte_encoding::big5;
    case encoding::euc_jp: return multibyte_encoding::euc_jp;
    case encoding::iso2022_jp: return multibyte_encoding::iso_2022_jp;
    case encoding::shift_jis: return multibyte_encoding::shift_jis;
    case encoding::euc_kr: return multibyte_encoding::euc_kr;
    default: return std::nullopt;
  }
}

}  // namespace

void decode_to_utf8(encoding e, std::string_view bytes, std::string& out) {
  if (const single_byte_table* table = single_byte_table_of(e)) {
    decode_single_byte(*table, bytes, out);  // sizes its output itself
    return;
  }
  if (out.empty()) out.reserve(expected_output_size(e, bytes));
  if (std::optional<multibyte_encoding> m = multibyte_decoder_of(e)) {
    decode_multibyte(*m, bytes, out);
  } else if (e == encoding::utf16le) {
    decode_utf16<false>(bytes, out);
  } else if (e == encoding::utf16be) {
    decode_utf16<true>(bytes, out);
  } else if (e == encoding::replacement) {
    decode_replacement(bytes, out);
  } else {
    decode_utf8(bytes, out);
  }
}

std::size_t expected_output_size(encoding e, std::string_view bytes) {
  std::size_t n = bytes.size();
  if (const single_byte_table* table = single_byte_table_of(e)) {
    return single_byte_output_size(*table, bytes);
  }
  if (multibyte_decoder_of(e)) return n + n / 2;
  switch (e) {
    case encoding::utf16le:
    case encoding::utf16be: return n / 2 * 3 + 3;
    case encoding::replacement: return replacement_character.size();
    // Mostly ASCII, or valid and copied: one byte out per byte in, and a
    // little room for replacement characters.
    default: return n + n / 8;
  }
}

}  // namespace tagweave::html5
