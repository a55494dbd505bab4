// A stand-in for the multi-byte decoders until they are merged: this file
// and multibyte_decoders.cpp are to be replaced.
#pragma once

#include <string>
#include <string_view>

namespace tagweave::html5 {

enum class multibyte_encoding {
  gb18030,
  big5,
  euc_jp,
  iso_2022_jp,
  shift_jis,
  euc_kr
};

/// Appends `bytes` decoded as `e` to `out` (UTF-8, CR LF and lone CR as LF;
/// errors as U+FFFD as the Encoding standard's decoder emits them).
void decode_multibyte(multibyte_encoding e, std::string_view bytes,
                      std::string& out);

}  // namespace tagweave::html5
