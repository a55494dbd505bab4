// A Unicode scalar value's UTF-8 bytes: the one encoder shared by the
// decoders, the character references and the LaTeX writer.
#pragma once

#include <cstddef>

namespace tagweave {

/// Writes `c`, a scalar value (not a surrogate, at most U+10FFFF), as its 1
/// to 4 UTF-8 bytes into `bytes` and returns how many.
constexpr std::size_t encode_utf8(char32_t c, char* bytes) {
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    bytes[0] = byte(c);
    return 1;
  }
  std::size_t size = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  // Continuation bytes from the last back, six bits each; the lead byte
  // carries the length in its high bits.
  for (std::size_t i = size - 1; i > 0; --i) {
    bytes[i] = byte(0x80 | (c & 0x3F));
    c >>= 6;
  }
  constexpr unsigned char lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  bytes[0] = byte(lead_marks[size] | c);
  return size;
}

}  // namespace tagweave
