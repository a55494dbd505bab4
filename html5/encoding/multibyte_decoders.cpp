// A stand-in until the multi-byte decoders are merged: ASCII as it is, every
// other byte an error.
#include "html5/encoding/multibyte_decoders.h"

#include "html5/encoding/utf8_output.h"

namespace tagweave::html5 {

void decode_multibyte(multibyte_encoding, std::string_view bytes,
                      std::string& text) {
  utf8_output out(text);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.put(b);
    } else {
      out.put_error();
    }
  }
}

}  // namespace tagweave::html5
