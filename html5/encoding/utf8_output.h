// Decoded code points written as UTF-8, with the input stream's
// preprocessing folded in: every CR LF and lone CR becomes LF. Shared by the
// decoders that produce text a code point at a time (everything but UTF-8
// and the ASCII runs of single-byte encodings, which are copied whole).
#pragma once

#include <string>
#include <string_view>

namespace tagweave::html5 {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

inline void append_code_point(std::string& out, char32_t c) {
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

/// Appends a decoder's output to a string, a code point or an error at a
/// time. A CR becomes LF, and a LF right after a CR is dropped: the pair was
/// one line end. An error between them keeps both.
class utf8_output {
 public:
  explicit utf8_output(std::string& out) : out_(out) {}

  void put(char32_t c) {
    if (c == U'\n' && after_cr_) {
      after_cr_ = false;
      return;
    }
    after_cr_ = c == U'\r';
    append_code_point(out_, after_cr_ ? U'\n' : c);
  }

  /// The decoder's error: U+FFFD.
  void put_error() {
    after_cr_ = false;
    out_ += replacement_character;
  }

 private:
  std::string& out_;
  bool after_cr_ = false;  ///< the last code point written was a CR (as LF)
};

}  // namespace tagweave::html5
