#include "html5/book/site_pages.h"

#include "files/folder_tree.h"
#include "html5/book/repeated_pages.h"
#include "html5/book/site_paths.h"
#include "html5/convert/page_reading.h"
#include "html5/latex2e/html_text.h"
#include "html5/latex2e/links.h"
#include "html5/latex2e/tree_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace tagweave::book {
namespace {

using html5::document;
using html5::node_id;
using html5::node_kind;

/// `file` named from the root: as it is when absolute, else from the
/// current folder.
std::string absolute_name(const std::string& file) {
  if (file.starts_with('/')) return file;
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return file;
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd + "/" + file;
}

/// The folder of the book's first page: "." for a page named without one.
std::string book_folder(std::string_view first) {
  std::string_view folder = folder_of(first);
  if (!folder.empty()) return std::string(folder);
  return std::string(first.starts_with('/') ? "/" : ".");
}

/// Gathers the pages in the order the book holds them.
class gatherer {
 public:
  gatherer(std::string folder, const page_reader& follow,
           std::optional<std::string_view> encoding)
      : follow_(follow), encoding_(encoding) {
    site_.folder = std::move(folder);
    site_.absolute_folder = normalized_path(absolute_name(site_.folder));
    if (follow_) real_folder_ = real_path(site_.folder);
  }

  void add_given(std::string path, std::string bytes) {
    if (site_.page_by_path.count(path) > 0) return;  // given twice
    // A page given by a symbolic link's name is also found by its file's.
    std::optional<std::string> real;
    if (real_folder_ && !leaves_folder(path)) {
      real = file_inside(*real_folder_, path);
    }
    if (real && *real != path) {
      if (site_.page_by_path.count(*real) > 0) return;
      site_.page_by_path.emplace(*real, site_.pages.size());
    }
    add_page(std::move(path), std::move(bytes), false);
    follow_links();
  }

  site take() {
    leave_out_repeating_pages();
    return std::move(site_);
  }

 private:
  void add_page(std::string path, std::string bytes, bool followed) {
    std::size_t index = site_.pages.size();
    site_.page_by_path.emplace(path, index);
    document doc = html5::read_html5_page(std::move(bytes), encoding_).doc;
    site_.pages.push_back(site_page{std::move(path), std::move(doc), followed});
    if (follow_) push_links(site_.pages.back());
  }

  /// The page's links to follow, pushed so that the first is taken next:
  /// its "next" links (rel="next" on an a or link element, how sites mark
  /// their reading order) first, then its other links in the page's
  /// order.
  void push_links(const site_page& page) {
    const document& doc = page.doc;
    std::vector<std::string> next, others;
    latex2e::walk(doc, document::root(), [&](node_id n) {
      if (doc[n].kind != node_kind::element ||
          doc[n].space != html5::element_namespace::html ||
          (doc[n].name != html5::tag::a && doc[n].name != html5::tag::link)) {
        return true;
      }
      auto href = doc.attribute(n, "href");
      bool is_next = latex2e::any_token(
          doc.attribute(n, "rel").value_or(""), [](std::string_view token) {
            return latex2e::equal_ignoring_case(token, "next");
          });
      if (!href || (!is_next && doc[n].name != html5::tag::a)) return true;
      if (auto path = followable(page, *href)) {
        (is_next ? next : others).push_back(std::move(*path));
      }
      return true;
    });
    next.insert(next.end(), std::make_move_iterator(others.begin()),
                std::make_move_iterator(others.end()));
    pending_.insert(pending_.end(), std::make_move_iterator(next.rbegin()),
                    std::make_move_iterator(next.rend()));
  }

  /// The path of the page a link leads to when --follow reads it: a
  /// relative link to a page inside the book's folder not in the book yet.
  std::optional<std::string> followable(const site_page& page,
                                        std::string_view href) const {
    if (latex2e::classify_link(href) != latex2e::link_kind::relative) {
      return std::nullopt;
    }
    auto target =
        resolve_in_site(site_, page.path, latex2e::cleaned_href(href));
    if (!target || leaves_folder(target->path) || !is_page_path(target->path) ||
        site_.page_by_path.count(target->path) > 0) {
      return std::nullopt;
    }
    return std::move(target->path);
  }

  /// Depth first: each page read pushes its own links over those of the
  /// pages before it.
  void follow_links() {
    while (!pending_.empty()) {
      std::string path = std::move(pending_.back());
      pending_.pop_back();
      if (site_.page_by_path.count(path) > 0) continue;
      if (!tried_.insert(path).second) continue;  // skipped already
      visit(path);
    }
  }

  void visit(const std::string& path) {
    std::optional<std::string> real =
        real_folder_ ? file_inside(*real_folder_, path) : std::nullopt;
    if (!real) {
      skip(path, reason_not_found(path));
      return;
    }
    if (auto known = site_.page_by_path.find(*real);
        known != site_.page_by_path.end()) {
      site_.page_by_path.emplace(path, known->second);  // a second name
      return;
    }
    if (followed_bytes_ >= max_followed_bytes) {
      skip(path, "the book already holds as many pages as it may");
      return;
    }
    std::string reason;
    std::optional<std::string> bytes = follow_(file_name(*real), reason);
    if (!bytes) {
      skip(path, reason.empty() ? "cannot be read" : reason);
      return;
    }
    followed_bytes_ += bytes->size();
    if (path != *real) site_.page_by_path.emplace(path, site_.pages.size());
    add_page(std::move(*real), std::move(*bytes), true);
  }

  /// Leaves out the followed pages that repeat others (a print version),
  /// and every name they had: links to them lead out of the book.
  void leave_out_repeating_pages() {
    std::vector<std::size_t> repeating = pages_repeating_others(site_.pages);
    if (repeating.empty()) return;
    std::vector<std::size_t> new_index(site_.pages.size());
    std::vector<site_page> kept;
    std::size_t next = 0;
    for (std::size_t p = 0; p < site_.pages.size(); ++p) {
      if (next < repeating.size() && repeating[next] == p) {
        site_.left_out.push_back(
            {site_.pages[p].path,
             "repeats the text of other pages of the book (a print or "
             "one-page version)"});
        new_index[p] = no_page;
        ++next;
        continue;
      }
      new_index[p] = kept.size();
      kept.push_back(std::move(site_.pages[p]));
    }
    site_.pages = std::move(kept);
    for (auto name = site_.page_by_path.begin();
         name != site_.page_by_path.end();) {
      name->second = new_index[name->second];
      name = name->second == no_page ? site_.page_by_path.erase(name)
                                     : std::next(name);
    }
  }

  static constexpr std::size_t no_page = static_cast<std::size_t>(-1);

  std::string file_name(const std::string& path) const {
    return site_.folder == "." ? path : site_.folder + "/" + path;
  }

  /// Why the file at `path` was not found inside the book's folder.
  std::string reason_not_found(const std::string& path) const {
    if (!real_folder_) return "the book's folder cannot be found";
    struct stat info {};
    if (::stat(file_name(path).c_str(), &info) != 0) {
      return std::strerror(errno);
    }
    return S_ISREG(info.st_mode)
               ? "leads out of the book's folder through a symbolic link"
               : "not a regular file";
  }

  void skip(const std::string& path, std::string reason) {
    site_.skipped.push_back({path, std::move(reason)});
  }

  const page_reader& follow_;
  const std::optional<std::string_view> encoding_;
  std::optional<std::string> real_folder_;
  site site_;
  std::vector<std::string> pending_;       // links still to follow
  std::unordered_set<std::string> tried_;  // paths looked up, read or not
  std::uint64_t followed_bytes_ = 0;
};

}  // namespace

std::optional<site_target> resolve_in_site(const site& book,
                                           std::string_view page_path,
                                           std::string_view clean_href) {
  std::optional<site_target> target = resolve_link(page_path, clean_href);
  if (target && leaves_folder(target->path)) {
    target->path = path_from_folder(book.absolute_folder,
                                    book.absolute_folder + "/" + target->path);
  }
  return target;
}

site gather_site(std::vector<book_page> given, const page_reader& follow,
                 std::optional<std::string_view> encoding) {
  std::string first = given.empty() ? std::string() : given.front().file;
  std::string folder = book_folder(first);
  gatherer pages(folder, follow, encoding);
  // A folder above the current one ("../site") is named from the root, so
  // that a page given from higher still ("../../x.html") has a path.
  bool by_name = !leaves_folder(normalized_path(folder));
  for (book_page& page : given) {
    bool same_kind = page.file.starts_with('/') == folder.starts_with('/');
    std::string path =
        same_kind && by_name
            ? path_from_folder(folder, page.file)
            : path_from_folder(absolute_name(folder), absolute_name(page.file));
    pages.add_given(std::move(path), std::move(page.html));
  }
  return pages.take();
}

}  // namespace tagweave::book
