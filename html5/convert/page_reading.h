// A page's bytes to its document tree: encoding sniffing, decoding and
// parsing, including the HTML standard's "change the encoding" when the
// parser meets a <meta> that the prescan did not reach.
#pragma once

#include "html5/encoding/encoding.h"
#include "html5/tree/dom.h"

#include <optional>
#include <string>
#include <string_view>

namespace tagweave::html5 {

struct read_page {
  document doc;
  encoding used = encoding::utf8;  ///< what the text was decoded as
};

/// Decodes and parses `bytes` (see decode_owned_input for the order of the
/// byte order mark, `override_label` and the prescan). When nothing decided
/// the encoding (tentative: read as UTF-8) and the first <meta> element of
/// the tree that declares an encoding names another one, the page is
/// decoded as that encoding and parsed again, once, as a browser restarts
/// the page's loading with the new encoding.
read_page read_html5_page(std::string bytes,
                          std::optional<std::string_view> override_label);

/// The encoding the first HTML <meta> element of `doc` declares (by its
/// charset attribute, or http-equiv="content-type" with a charset in its
/// content), as the tree builder's "in head" rules would change to: UTF-16
/// as UTF-8, x-user-defined as windows-1252. Empty when none declares one.
std::optional<encoding> encoding_declared_in_tree(const document& doc);

}  // namespace tagweave::html5
