#include "html5/convert/page_reading.h"

#include "html5/encoding/encoding_decoders.h"
#include "html5/encoding/encoding_prescan.h"
#include "html5/tree/parse.h"

#include <algorithm>

namespace tagweave::html5 {
namespace {

std::string ascii_lowercase(std::string_view s) {
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  });
  return lower;
}

/// What one <meta> element declares, by the "in head" rules: its charset
/// attribute when that names an encoding, else a Content-Type pragma's.
std::optional<encoding> meta_encoding(const document& doc, node_id meta) {
  if (auto charset = doc.attribute(meta, "charset")) {
    if (auto found = lookup_label(*charset).found) return found;
  }
  auto http_equiv = doc.attribute(meta, "http-equiv");
  auto content = doc.attribute(meta, "content");
  if (!http_equiv || !content ||
      ascii_lowercase(*http_equiv) != "content-type") {
    return std::nullopt;
  }
  return encoding_from_content(ascii_lowercase(*content)).found;
}

/// "Change the encoding" turns these two into what a parser can switch to.
encoding as_changed_to(encoding e) {
  if (e == encoding::utf16be || e == encoding::utf16le) return encoding::utf8;
  if (e == encoding::x_user_defined) return encoding::windows1252;
  return e;
}

}  // namespace

std::optional<encoding> encoding_declared_in_tree(const document& doc) {
  // Elements are created in the order their start tags were parsed, which
  // is the order the tree builder handled them in.
  for (node_id id = 0; id < doc.size(); ++id) {
    const node& n = doc[id];
    if (n.kind != node_kind::element || n.space != element_namespace::html ||
        n.name != tag::meta) {
      continue;
    }
    if (auto declared = meta_encoding(doc, id)) return as_changed_to(*declared);
  }
  return std::nullopt;
}

read_page read_html5_page(std::string bytes,
                          std::optional<std::string_view> override_label) {
  decoded_input decoded = decode_owned_input(std::move(bytes), override_label);
  read_page page{parse_document(std::move(decoded.text)), decoded.used};
  if (!decoded.tentative) return page;
  std::optional<encoding> declared = encoding_declared_in_tree(page.doc);
  if (!declared || *declared == decoded.used) return page;
  // Valid UTF-8 was kept as the text itself, its line ends already folded:
  // the same text to every decoder a <meta> can choose, but that a CR LF
  // inside ISO-2022-JP's two-byte states is one error rather than two.
  std::string_view undecoded = decoded.undecoded.empty()
                                   ? page.doc.source()
                                   : std::string_view(decoded.undecoded);
  std::string text;
  decode_to_utf8(*declared, undecoded, text);
  page.doc = parse_document(std::move(text));
  page.used = *declared;
  return page;
}

}  // namespace tagweave::html5
