// The Encoding standard's decoders of the legacy multi-byte encodings
// (Chinese, Japanese and Korean), each fused with the input stream's
// preprocessing like the other decoders: the output is UTF-8 in which every
// CR LF and lone CR is LF.
#pragma once

#include <string>
#include <string_view>

namespace tagweave::html5 {

/// The encodings with a multi-byte decoder. GBK has none of its own: the
/// Encoding standard decodes it with gb18030's decoder.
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
