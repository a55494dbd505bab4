// The Encoding standard's decoders, each fused with the input stream's
// preprocessing so that a file is decoded in one pass: the output is UTF-8
// in which every CR LF and lone CR is LF.
#pragma once

#include "html5/encoding/encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tagweave::html5 {

/// Appends `bytes` (no byte order mark: the caller has removed it) decoded
/// as `e` to `out`. Errors become U+FFFD as the Encoding standard's decoder
/// for `e` emits them. Into an empty `out`, room for expected_output_size
/// is reserved first.
void decode_to_utf8(encoding e, std::string_view bytes, std::string& out);

/// Room for decode_to_utf8's output. Exact for the single-byte
/// encodings (a count of each high byte's UTF-8 length, before line ends
/// fold); for the others a bound on well-formed text (two UTF-16 bytes or
/// two bytes of a multi-byte encoding become at most three), never more
/// than that: rarer growth (U+FFFD for one bad byte) is left to the string.
std::size_t expected_output_size(encoding e, std::string_view bytes);

}  // namespace tagweave::html5
