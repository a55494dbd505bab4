#include "html5/book/site_pages.h"

#include "files/folder_tree.h"
#include "html5/book/site_paths.h"
#include "html5/convert/page_reading.h"
#include "html5/latex2e/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    add_page(std::move(path), std::move(bytes));
    follow_links();
  }

  site take() { return std::move(site_); }

 private:
  void add_page(std::string path, std::string bytes) {
    std::size_t index = site_.pages.size();
    site_.page_by_path.emplace(path, index);
    document doc = html5::read_html5_page(std::move(bytes), encoding_).doc;
    site_.pages.push_back(site_page{std::move(path), std::move(doc)});
    if (follow_) push_links(site_.pages.back());
  }

  /// The page's followable links, pushed so that its first is taken next.
  void push_links(const site_page& page) {
    std::size_t mark = pending_.size();
    const document& doc = page.doc;
    for (node_id n = 0; n < doc.size(); ++n) {
      if (doc[n].kind != node_kind::element || doc[n].name != html5::tag::a) {
        continue;
      }
      auto href = doc.attribute(n, "href");
      if (!href ||
          latex2e::classify_link(*href) != latex2e::link_kind::relative) {
        continue;
      }
      auto target = resolve_link(page.path, latex2e::cleaned_href(*href));
      if (!target || leaves_folder(target->path) ||
          !is_page_path(target->path) ||
          site_.page_by_path.count(target->path) > 0) {
        continue;
      }
      pending_.push_back(std::move(target->path));
    }
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(mark),
                 pending_.end());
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
    std::optional<std::string> bytes =
        follow_(file_name(*real), reason);
    if (!bytes) {
      skip(path, reason.empty() ? "cannot be read" : reason);
      return;
    }
    followed_bytes_ += bytes->size();
    if (path != *real) site_.page_by_path.emplace(path, site_.pages.size());
    add_page(std::move(*real), std::move(*bytes));
  }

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
  std::vector<std::string> pending_;        // links still to follow
  std::unordered_set<std::string> tried_;   // paths looked up, read or not
  std::uint64_t followed_bytes_ = 0;
};

}  // namespace

site gather_site(std::vector<book_page> given, const page_reader& follow,
                 std::optional<std::string_view> encoding) {
  std::string first = given.empty() ? std::string() : given.front().file;
  std::string folder = book_folder(first);
  gatherer pages(folder, follow, encoding);
  for (book_page& page : given) {
    bool same_kind = page.file.starts_with('/') == folder.starts_with('/');
    std::string path =
        same_kind ? path_from_folder(folder, page.file)
                  : path_from_folder(absolute_name(folder),
                                     absolute_name(page.file));
    pages.add_given(std::move(path), std::move(page.html));
  }
  return pages.take();
}

}  // namespace tagweave::book
