// The bytes of a file turned into the HTML standard's input stream: the
// encoding found by the HTML standard's encoding sniffing for a file (or
// given by the user), the Encoding standard's decoder for it, and the input
// stream's preprocessing (no CR), in one pass to UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tagweave::html5 {

/// Every encoding of the Encoding standard, in the order of its table of
/// names and labels. make_encoding_label_table.py checks that this list and
/// the standard's agree (the enumerator is the name in lowercase, '-' left
/// out between a letter and a digit and '_' elsewhere).
enum class encoding {
  utf8,
  // The legacy single-byte encodings.
  ibm866,
  iso8859_2,
  iso8859_3,
  iso8859_4,
  iso8859_5,
  iso8859_6,
  iso8859_7,
  iso8859_8,
  iso8859_8_i,
  iso8859_10,
  iso8859_13,
  iso8859_14,
  iso8859_15,
  iso8859_16,
  koi8_r,
  koi8_u,
  macintosh,
  windows874,
  windows1250,
  windows1251,
  windows1252,
  windows1253,
  windows1254,
  windows1255,
  windows1256,
  windows1257,
  windows1258,
  x_mac_cyrillic,
  // The legacy multi-byte encodings.
  gbk,
  gb18030,
  big5,
  euc_jp,
  iso2022_jp,
  shift_jis,
  euc_kr,
  // The rest.
  replacement,
  utf16be,
  utf16le,
  x_user_defined,
};

/// How many encodings the Encoding standard has.
inline constexpr std::size_t encoding_count =
    static_cast<std::size_t>(encoding::x_user_defined) + 1;

/// The encoding the Encoding standard's label table gives `label` (ASCII
/// whitespace trimmed, ASCII case-insensitive): every one of its labels
/// ("utf-8", "latin1", "koi8-r", "shift_jis", "iso-2022-kr" for
/// replacement, ...). Both members are empty for junk.
struct label_lookup {
  std::optional<encoding> found;
  std::string_view canonical_name;  ///< the standard's name, for messages
};
label_lookup lookup_label(std::string_view label);

/// The Encoding standard's name of an encoding ("UTF-8", "windows-1252").
std::string_view name_of(encoding e);

struct decoded_input {
  /// UTF-8, after the input stream's preprocessing: every CR LF and lone CR
  /// become LF.
  std::string text;
  encoding used = encoding::utf8;
  /// Read as UTF-8 only because nothing said otherwise (no byte order mark,
  /// label, or declaration within the prescan window): the HTML standard's
  /// tentative confidence, under which a <meta> the parser meets further on
  /// changes the encoding.
  bool tentative = false;
  /// When tentative and the bytes were not valid UTF-8: the bytes, kept for
  /// such a change. (Valid UTF-8 is `text` itself, but for line ends.)
  std::string undecoded;
};

/// Decodes a whole file. A byte order mark (UTF-8, UTF-16LE, UTF-16BE; it is
/// removed) decides first, as in the HTML standard, where it precedes even
/// the user's choice. Then `override_label` (the --encoding option), if
/// given, is used; it must be a label (lookup_label finds it), or this
/// throws std::invalid_argument. Otherwise the prescan of the first
/// prescan_window bytes (sniff_encoding), else UTF-8.
decoded_input decode_input(
    std::string_view bytes,
    std::optional<std::string_view> override_label = std::nullopt);

/// The same, taking the bytes over: when they are valid UTF-8 (as most
/// pages are) they become the text in place, so a file is never held twice.
decoded_input decode_owned_input(
    std::string bytes,
    std::optional<std::string_view> override_label = std::nullopt);

/// The HTML standard encourages user agents to prescan only the first 1024
/// bytes; a declaration further in is not seen.
inline constexpr std::size_t prescan_window = 1024;

/// What the HTML standard's encoding sniffing finds in a file before any
/// default applies.
struct sniffed_encoding {
  /// From the byte order mark or a declaration; empty when neither says
  /// anything. Declared UTF-16 is already UTF-8 here, x-user-defined
  /// windows-1252.
  label_lookup found;
  std::size_t bom_length = 0;  ///< bytes of byte order mark to skip
};

/// BOM sniffing, else "prescan a byte stream to determine its encoding"
/// over the first `window` bytes (<meta charset>, <meta http-equiv=
/// "content-type" content="...charset=...">, a UTF-16 XML declaration).
sniffed_encoding sniff_encoding(std::string_view bytes,
                                std::size_t window = prescan_window);

}  // namespace tagweave::html5
