// The libFuzzer target for the decoders: the first byte picks one of the
// Encoding standard's encodings (its value modulo their number, in the order
// of `enum class encoding`), the rest is decoded as that encoding. A fault
// shows as a crash, a sanitizer report, a time-out, or one of these
// properties failing: the text is valid UTF-8 with no CR (the input stream's
// preprocessing is done), no byte in makes more than three bytes out, a
// single-byte encoding's output is as long as expected_output_size said,
// and decoding as a whole file does (with or without taking the bytes over)
// gives the same text.
#include "fuzz/utf8_check.h"
#include "html5/encoding/encoding.h"
#include "html5/encoding/encoding_decoders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tagweave::html5;

[[noreturn]] void fail(const char* what, encoding e) {
  std::fprintf(stderr, "decode_fuzz: %s (%.*s)\n", what,
               static_cast<int>(name_of(e).size()), name_of(e).data());
  std::abort();
}

bool is_single_byte(encoding e) {
  return (e >= encoding::ibm866 && e <= encoding::x_mac_cyrillic) ||
         e == encoding::x_user_defined;
}

/// Whether the bytes hold a CR, which line-end folding makes output
/// shorter than expected_output_size's count.
bool has_cr(std::string_view bytes) {
  return bytes.find('\r') != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  auto e = static_cast<encoding>(data[0] % encoding_count);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text;
  decode_to_utf8(e, bytes, text);
  if (!is_valid_utf8(text)) fail("the text is not valid UTF-8", e);
  if (text.find('\r') != std::string::npos) fail("a CR is left", e);
  // Every decoder emits at most one code point (three bytes of UTF-8, or
  // four for four bytes in) a byte, or two for Big5's two-byte pairs.
  if (text.size() > 3 * bytes.size() + 3) fail("the text grew too much", e);
  if (is_single_byte(e) && !has_cr(bytes) &&
      expected_output_size(e, bytes) != text.size()) {
    fail("expected_output_size is not the single-byte output's size", e);
  }
  // As a file, chosen by its label: the same text once a byte order mark
  // (which outranks the choice) is not in the way.
  bool bom = bytes.starts_with("\xEF\xBB\xBF") ||
             bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE");
  decoded_input copied = decode_input(bytes, name_of(e));
  decoded_input owned = decode_owned_input(std::string(bytes), name_of(e));
  if (copied.text != owned.text) fail("owned and copied input differ", e);
  if (!bom && copied.text != text) fail("a file decodes otherwise", e);
  return 0;
}
