// Files an untrusted page names: a relative URL read as a path, and that
// path found inside one folder's tree without anything outside it ever
// being looked at, symbolic links included. Pictures (images/) and the
// pages a book follows (html5/book) are found this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagweave {

/// The percent-decoded path a relative URL names (white space around it,
/// its query and its fragment dropped), or nothing for a URL with a scheme
/// or host, an empty one, or one too long for a file's path.
std::optional<std::string> decoded_path(std::string_view src);

/// The segments of `path`, empty ones and "." dropped, each ".." resolved
/// by name against the segment before it; a ".." with none before it to
/// undo stays at the front.
std::vector<std::string_view> path_segments(std::string_view path);

/// A relative path with its "." and ".." segments resolved as a browser
/// resolves a URL's (by name, not through the file system); nothing for an
/// absolute path, one that climbs out of its folder, names a folder (ends
/// in "/") or holds a byte no file name does.
std::optional<std::string> normalized_relative(std::string_view path);

/// The real path (every symbolic link resolved) of `path`, or nothing.
std::optional<std::string> real_path(const std::string& path);

/// The regular file `relative` names inside the folder whose real path is
/// `real_folder`, as its path there with every symbolic link resolved.
/// Links are read, never followed by the system, and ".." is the folder
/// above what was walked: a link whose target leaves the folder's tree
/// (an absolute path elsewhere, or ".." above the folder) ends the lookup
/// before anything outside the tree is looked at.
std::optional<std::string> file_inside(const std::string& real_folder,
                                       std::string_view relative);

}  // namespace tagweave
