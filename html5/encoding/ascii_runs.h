// Finding runs of plain ASCII eight bytes at a time: the decoders copy such
// runs whole, since they pass through every decoder unchanged (but CR, which
// the input stream's preprocessing turns into LF).
#pragma once

#include <cstdint>
#include <cstring>

namespace tagweave::html5 {

using byte_ptr = const unsigned char*;

constexpr std::uint64_t every_byte(unsigned char b) {
  return 0x0101010101010101ULL * b;
}

/// Whether the eight bytes at `p` are all ASCII and none is CR.
inline bool plain_ascii_word(byte_ptr p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  std::uint64_t cr_zeroed = word ^ every_byte('\r');
  // The high bit of a byte is set here if the byte is not ASCII, and for a
  // zero byte of cr_zeroed (the classic has-zero-byte test; exact as to
  // whether any exists, which is all we ask).
  std::uint64_t stops = word | ((cr_zeroed - every_byte(1)) & ~cr_zeroed);
  return (stops & every_byte(0x80)) == 0;
}

/// The first byte at or after `p` that is not ASCII or is CR.
inline byte_ptr skip_plain_ascii(byte_ptr p, byte_ptr end) {
  while (end - p >= 8 && plain_ascii_word(p)) p += 8;
  while (p < end && *p < 0x80 && *p != '\r') ++p;
  return p;
}

}  // namespace tagweave::html5
