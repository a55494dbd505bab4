/*
 * Resolves and compares a book's page paths by their text alone, with no look at the disk.
 * resolve_link splits off the fragment and query, decodes the rest, joins it to the linking page's
 * folder and passes it through normalized_path. normalized_path and path_from_folder both split
 * paths with path_segments and rebuild them with joined. As normalized_path shows, those segments
 * already have "." and inner ".." resolved and empty segments dropped, with leading ".." kept.
 */
#include "html5/book/site_paths.h"

#include "files/folder_tree.h"

#include <vector>

namespace tagweave::book {
namespace {

// Joins the segments from index `from` on with '/', giving no leading or trailing slash; an empty
// list, or `from` at or past the end, gives "".
std::string joined(const std::vector<std::string_view>& segments,
                   std::size_t from = 0) {
  std::string path;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (!path.empty()) path += '/';
    path += segments[i];
  }
  return path;
}

// Only `text` is lowered, and only ASCII A to Z, so `end` must be given in lowercase, as the
// ".html" suffixes below are.
bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

std::string normalized_path(std::string_view path) {
  std::vector<std::string_view> segments = path_segments(path);
  // A relative path keeps its leading climbs: "a/../../b.html" gives "../b.html".
  if (!path.starts_with('/')) return joined(segments);
  std::size_t climbs = 0;  // "/.." is "/"
  while (climbs < segments.size() && segments[climbs] == "..") ++climbs;
  return "/" + joined(segments, climbs);
}

std::string_view folder_of(std::string_view path) {
  // A path with no slash gives an empty view, and so does "/a.html", whose only slash is at 0.
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash);
}

bool leaves_folder(std::string_view path) {
  return path == ".." || path.starts_with("../");
}

bool is_page_path(std::string_view path) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name; a
  // trailing slash leaves an empty name, which matches no suffix ("a.html/" is no page).
  std::string_view name = path.substr(path.rfind('/') + 1);
  return ends_with_ignoring_case(name, ".html") ||
         ends_with_ignoring_case(name, ".htm") ||
         ends_with_ignoring_case(name, ".xhtml");
}

std::string path_from_folder(std::string_view folder, std::string_view file) {
  std::vector<std::string_view> from = path_segments(folder);
  std::vector<std::string_view> to = path_segments(file);
  // Counts the leading segments both share: "guide/en" to "guide/fr/a.html" shares 1, so one "../"
  // is written for "en", then "fr/a.html".
  std::size_t common = 0;
  while (common < from.size() && common < to.size() &&
         from[common] == to[common]) {
    ++common;
  }
  std::string path;
  for (std::size_t i = common; i < from.size(); ++i) path += "../";
  return path + joined(to, common);
}

std::optional<site_target> resolve_link(std::string_view page_path,
                                        std::string_view clean_href) {
  site_target target;
  // The fragment is split off before the query, so a '?' after '#' stays in the fragment:
  // "b.html#x?y" gives fragment "x?y".
  std::size_t hash = clean_href.find('#');
  if (hash != std::string_view::npos) {
    target.fragment = clean_href.substr(hash + 1);
    clean_href = clean_href.substr(0, hash);
  }
  clean_href = clean_href.substr(0, clean_href.find('?'));
  // No path left ("#id", "?q" or "") links to the page itself.
  if (clean_href.empty()) {
    target.path = std::string(page_path);
    return target;
  }
  // One leading '/' covers both an absolute path and a host ("//host/x").
  if (clean_href.front() == '/') return std::nullopt;
  std::optional<std::string> path = decoded_path(clean_href);
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  // A name that ends as a folder is read as that folder's index.html: "x/y/.." from "guide/a.html"
  // becomes "guide/x/y/../index.html", normalized to "guide/x/index.html".
  bool folder = path->back() == '/' || *path == "." || *path == ".." ||
                path->ends_with("/.") || path->ends_with("/..");
  // Joining to the page's folder keeps the result named from the book's folder, the way page_path
  // is named.
  std::string whole(folder_of(page_path));
  if (!whole.empty()) whole += '/';
  whole += *path;
  if (folder) whole += "/index.html";
  target.path = normalized_path(whole);
  return target;
}

}  // namespace tagweave::book
