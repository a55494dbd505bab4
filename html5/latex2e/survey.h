// Linear passes over a page's tree before it is written, for what the
// writer must know before it reaches an element: how deep the page's
// headings start, and which pictures stand alone in their block.
#pragma once

#include "html5/tree/dom.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tagweave::latex2e {

/// The shallowest level (1 for h1) among the headings the writer sets as
/// sectioning commands (those outside lists, quotes, notes, tables,
/// preformatted text and other headings), or 0 if there is none. Hidden
/// elements are passed over, and so are the subtrees `left_out` marks (per
/// node, as the reader view gives them; empty: none).
int shallowest_heading_level(const html5::document& doc,
                             const std::vector<bool>& left_out = {});

/// The images that are the only content (text, a picture, a rule, a block
/// with content) of their nearest enclosing block element (p, div, figure,
/// ...), a figure's caption not counting as the figure's content. Hidden
/// elements and the elements `left_out` marks are passed over.
std::unordered_set<html5::node_id> lone_images(
    const html5::document& doc, const std::vector<bool>& left_out = {});

/// Appends `text` to `out` with HTML's white space collapsed: `space`
/// carries a space pending between calls, and none starts `out`.
void collapse_into(std::string& out, std::string_view text, bool& space);

/// The text of `element`'s subtree, white space collapsed, cut after about
/// `limit` bytes at a space (or a character's end) with "..." appended.
std::string first_words(const html5::document& doc, html5::node_id element,
                        std::size_t limit);

}  // namespace tagweave::latex2e
