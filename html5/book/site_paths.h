// Paths of a book's pages, by name alone: where a relative link of a page
// leads, as a browser resolves it against the page's own file. A path is
// relative to the book's folder (the folder of its first page),
// "/"-separated, with "." and ".." resolved; it begins with "../" only for
// a page given outside that folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagweave::book {

/// Where a relative link leads: a file, and a fragment inside it.
struct site_target {
  std::string path;
  std::string fragment;  ///< after "#"; empty when there is none
};

/// The file and fragment `clean_href` (a relative URL, as cleaned_href
/// gives it: no scheme) leads to from the page at `page_path`: its query
/// dropped, percent-escapes decoded, a folder ("dir/") read as its
/// index.html, and no path at all ("?q", "#id") as the page itself.
/// Nothing for what names no file beside the page: an absolute path
/// ("/x.html") or a host ("//host/x"), or an escape that decodes to a NUL.
std::optional<site_target> resolve_link(std::string_view page_path,
                                        std::string_view clean_href);

/// `path` with "." and ".." resolved by name; ".." segments that climb
/// above its start are kept at its front (above "/", they are dropped).
std::string normalized_path(std::string_view path);

/// The path of the file `file` from the folder `folder`, both named from
/// the same place (both absolute, or both relative to one folder). A
/// folder that climbs above that place further than the file does
/// ("../.." and "../a.html") has no such path by name alone.
std::string path_from_folder(std::string_view folder, std::string_view file);

/// The folder part of a path ("a/b" for "a/b/c.html"; "" for "c.html").
std::string_view folder_of(std::string_view path);

/// Whether `path` climbs out of the book's folder.
bool leaves_folder(std::string_view path);

/// Whether `path` names a page --follow reads: an .html, .htm or .xhtml
/// file (in any case).
bool is_page_path(std::string_view path);

}  // namespace tagweave::book
