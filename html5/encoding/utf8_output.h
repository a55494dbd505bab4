// Decoded code points written as UTF-8, with the input stream's
// preprocessing folded in: every CR LF and lone CR becomes LF. Shared by the
// decoders that produce text a code point at a time (everything but UTF-8
// and the ASCII runs of single-byte encodings, which are copied whole).
#pragma once

#include "output/utf8.h"

#include <string>
#include <string_view>

namespace tagweave::html5 {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

inline void append_code_point(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, encode_utf8(c, bytes));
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
