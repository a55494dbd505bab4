// Files a page names, found by name and through the file system without
// ever leaving the folder tree they must lie in.
#include "files/folder_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tagweave {
namespace {

/// Sources longer than this are not looked up: picture names are short, and
/// the bound keeps each lookup's work small.
constexpr std::size_t max_source_path_bytes = 1024;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_url_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

std::optional<std::string> decoded_path(std::string_view src) {
  while (!src.empty() && is_url_blank(src.front())) src.remove_prefix(1);
  while (!src.empty() && is_url_blank(src.back())) src.remove_suffix(1);
  src = src.substr(0, src.find_first_of("?#"));
  if (src.empty() || src.size() > max_source_path_bytes) return std::nullopt;
  std::size_t colon = src.find(':');
  if (colon != std::string_view::npos && colon < src.find('/')) {
    return std::nullopt;  // a scheme: http:, data:, file:, ...
  }
  std::string path;
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (src[i] == '%' && i + 2 < src.size() && hex_value(src[i + 1]) >= 0 &&
        hex_value(src[i + 2]) >= 0) {
      path +=
          static_cast<char>(hex_value(src[i + 1]) * 16 + hex_value(src[i + 2]));
      i += 2;
    } else {
      path += src[i];
    }
  }
  return path;
}

std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t climbs = 0;  // ".." kept at the front
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size()
                                                       : slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." && segments.size() > climbs) {
      segments.pop_back();
    } else {
      if (segment == "..") ++climbs;
      segments.push_back(segment);
    }
  }
  return segments;
}

std::optional<std::string> normalized_relative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' ||
      path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> segments = path_segments(path);
  if (segments.empty() || segments.front() == "..") return std::nullopt;
  std::string joined;
  for (std::string_view segment : segments) {
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  return joined;
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

namespace {

/// Path components walked to find one source's file, those of the links'
/// targets included: a picture's path has a few, and the bound keeps a
/// lookup through links to long paths cheap.
constexpr std::size_t max_path_steps = 256;

/// Symbolic links followed for one source: as many as the system follows
/// in one path before it says the links loop.
constexpr std::size_t max_links_followed = 40;

/// Pushes the components of `path` onto `pending` so that its first is
/// taken next; empty components ("a//b") are none.
void push_components(std::vector<std::string>& pending, std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    if (!component.empty()) components.emplace_back(component);
    path.remove_prefix(slash == std::string_view::npos ? path.size()
                                                       : slash + 1);
  }
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

/// What a symbolic link says, or nothing.
std::optional<std::string> link_target(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

/// The part of the absolute path `target` below `folder` (empty for the
/// folder itself), or nothing when it does not begin with the folder.
std::optional<std::string_view> below_folder(std::string_view target,
                                             std::string_view folder) {
  if (folder == "/") return target;
  if (!target.starts_with(folder)) return std::nullopt;
  target.remove_prefix(folder.size());
  if (!target.empty() && target.front() != '/') return std::nullopt;
  return target;
}

}  // namespace

std::optional<std::string> file_inside(const std::string& real_folder,
                                       std::string_view relative) {
  std::vector<std::string> pending, walked;  // walked: real folders
  push_components(pending, relative);
  std::size_t steps = 0, links = 0;
  auto joined = [&walked](std::string path) {
    for (const std::string& name : walked) {
      if (!path.empty() && path.back() != '/') path += '/';
      path += name;
    }
    return path;
  };
  while (!pending.empty()) {
    if (++steps > max_path_steps) return std::nullopt;
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (walked.empty()) return std::nullopt;  // above the folder
      walked.pop_back();
      continue;
    }
    walked.push_back(name);
    std::string path = joined(real_folder);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) continue;
    walked.pop_back();
    if (S_ISLNK(info.st_mode)) {
      std::optional<std::string> target = link_target(path);
      if (!target || ++links > max_links_followed) return std::nullopt;
      std::optional<std::string_view> rest = std::string_view(*target);
      if (target->front() == '/') {
        rest = below_folder(*target, real_folder);
        if (!rest) return std::nullopt;
        walked.clear();
      }
      push_components(pending, *rest);
      continue;
    }
    if (!S_ISREG(info.st_mode) || !pending.empty()) return std::nullopt;
    walked.push_back(name);
    return joined("");
  }
  return std::nullopt;  // a folder
}

}  // namespace tagweave
