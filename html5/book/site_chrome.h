// A site's own header and footer on the pages of a book: the blocks around
// each page's content that its pages repeat (a navigation bar, "Prev" and
// "Next" tables, a copyright line). The reader view finds what a single
// page marks as navigation; what only the repetition across pages shows
// is found here, so that it does not come back in every chapter.
#pragma once

#include "html5/tree/dom.h"

#include <cstddef>
#include <vector>

namespace tagweave::book {

/// One page as the book will write it.
struct page_view {
  const html5::document* doc;
  /// Per node, where a subtree the reader view leaves out begins; empty
  /// when it leaves out nothing.
  const std::vector<bool>* left_out;
};

/// How deep below the body the search for a page's edges goes, through
/// the block that holds most of the page's text at each level: pages wrap
/// their content in a few nested blocks, and the site's header and footer
/// sit beside one of them.
inline constexpr std::size_t max_edge_depth = 8;

/// Per page, the roots of the subtrees to leave out as the site's: blocks
/// that are not where a page's text mostly is (beside the block holding
/// most of it, at some level below the body), hold no heading, and carry a
/// class, id or role that at least half of the pages (and two) have on
/// such a block. Of those, a block whose class, id or role names it as
/// navigation, a header or a footer ("navheader", "site-footer",
/// "topNav", "breadcrumbs", "menu") is left out on every page; any other
/// is left out where a page before it had the same one with the same
/// text, so that a copyright line appears once.
std::vector<std::vector<html5::node_id>> repeated_chrome(
    const std::vector<page_view>& pages);

}  // namespace tagweave::book
