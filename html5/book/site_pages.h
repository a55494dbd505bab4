// The pages of a book, read and parsed: those given, and with --follow the
// pages they link to inside the book's folder, depth first, each once.
#pragma once

#include "html5/book/site_paths.h"
#include "html5/tree/dom.h"

#include <tagweave/tagweave.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tagweave::book {

/// The most bytes of pages --follow reads for one book: the pages are
/// held parsed together until the book is written (about four times their
/// size), and a site this large (some thousands of pages) is more than
/// pdflatex makes one document of in its memory. Past it, no more pages
/// are read, and those left are reported as skipped.
inline constexpr std::uint64_t max_followed_bytes = std::uint64_t{256} << 20;

struct site_page {
  std::string path;  ///< from the book's folder (site_paths.h)
  html5::document doc;
  bool followed = false;  ///< read by --follow rather than given
};

struct site {
  /// The book's folder, named as the caller names the pages' files ("."
  /// for the current folder).
  std::string folder;
  /// The same from the root, by name: a path that leaves the folder and
  /// comes back into it is named from it through this.
  std::string absolute_folder;
  std::vector<site_page> pages;
  /// Each path a link may name a page by: its own, and where --follow
  /// reached it through a symbolic link, the link's.
  std::unordered_map<std::string, std::size_t> page_by_path;
  std::vector<book_status::skipped_page> skipped;
  /// Followed pages left out because they repeat others.
  std::vector<book_status::skipped_page> left_out;
};

/// Where a relative link of the page at `page_path` leads in `book`
/// (resolve_link), its path as the book names its pages: a link from a
/// page given outside the book's folder that comes back into it
/// ("../ref/api.html" from "../index.html" when the folder is ref/) names
/// the page inside ("api.html").
std::optional<site_target> resolve_in_site(const site& book,
                                           std::string_view page_path,
                                           std::string_view clean_href);

/// Reads the given pages (their bytes decoded with `encoding`, else
/// sniffed) and, when `follow` is set, the pages they link to (see
/// book_options::follow), and leaves out a followed page that only
/// repeats others (repeated_pages.h).
site gather_site(std::vector<book_page> given, const page_reader& follow,
                 std::optional<std::string_view> encoding);

}  // namespace tagweave::book
