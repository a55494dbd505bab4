// A site's print or one-page version: a page made of the text of the site's
// other pages, which a book holding those pages would hold twice. --follow
// reaches it like any page (mdBook links print.html from every page).
#pragma once

#include "html5/book/site_pages.h"

#include <cstddef>
#include <vector>

namespace tagweave::book {

/// Paragraphs shorter than this are not compared: a short line ("Note:",
/// "See also") is on many pages of a site without one repeating another.
inline constexpr std::size_t min_compared_paragraph_bytes = 40;
/// A page with fewer paragraphs than this is not taken for a version of
/// others: too little of it to tell.
inline constexpr std::size_t min_repeating_paragraphs = 10;
/// A page repeats others when at least four fifths of its paragraphs are
/// on other pages of the book, and on at least this many of them: a page
/// and its print version share all of their paragraphs, but only the
/// print version shares them with many pages.
inline constexpr std::size_t min_pages_repeated = 3;

/// The pages read by --follow whose paragraphs are nearly all on at least
/// min_pages_repeated other pages of the book, in increasing order. The
/// pages are looked at from the one with the most paragraphs, and the
/// pages that one repeats are then never left out themselves.
std::vector<std::size_t> pages_repeating_others(
    const std::vector<site_page>& pages);

}  // namespace tagweave::book
