#include "cli/book_command.h"

#include "cli/descriptors.h"
#include "cli/load_text.h"
#include "cli/messages.h"
#include "cli/output_file.h"

#include <tagweave/tagweave.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <utility>

namespace tagweave {
namespace {

using messages::report;

/// A file by device and inode, however it is named.
using file_identity = std::pair<dev_t, ino_t>;

/// The files read for one book, so that its output is never one of them.
class page_files {
 public:
  /// The bytes of `file`, or nothing with the reason. A page given on the
  /// command line may be any file that reads (a pipe too); the library
  /// hands a followed page over only once it found it a regular file.
  std::optional<std::string> read(const std::string& file,
                                  std::string& reason) {
    opened_file input = open_for_reading(file);
    if (!input.is_open()) {
      reason = std::strerror(errno);
      return std::nullopt;
    }
    loaded_text loaded = load_bytes(input.fd());
    if (loaded.status == load_status::out_of_memory) throw std::bad_alloc();
    if (loaded.status == load_status::read_error) {
      reason = "read error";
      return std::nullopt;
    }
    struct stat info {};
    if (::fstat(input.fd(), &info) == 0)
      read_.insert({info.st_dev, info.st_ino});
    return std::move(loaded.text);
  }

  /// Whether `name` is a file that was read.
  bool was_read(const std::string& name) const {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 &&
           read_.count({info.st_dev, info.st_ino}) > 0;
  }

 private:
  std::set<file_identity> read_;
};

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

/// Writes `latex` to the file `name` (output_file.h: an existing file is
/// replaced only once the new one is whole). False, reported, on failure.
bool write_book_file(const std::string& name, std::string_view latex) {
  opened_output opened = open_output_file(name, -1);
  if (opened.outcome != output_opening::opened) {
    report(messages::cant_open_for_writing(name));
    return false;
  }
  descriptor_writer out(opened.file.fd());
  out.write(latex);
  if (out.failed() || !opened.file.finish()) {
    report(messages::cant_write_file(name));
    return false;
  }
  return true;
}

}  // namespace

int run_book(const command_line& line, int argc, char* argv[]) {
  const std::string& output_name = *line.book;
  page_files files;
  bool whole = true;
  std::vector<book_page> pages;
  for (int i = line.first_file; i < argc; ++i) {
    std::string reason;
    std::optional<std::string> bytes = files.read(argv[i], reason);
    if (!bytes) {
      report(messages::page_skipped(argv[i], reason));
      whole = false;
      continue;
    }
    pages.push_back(book_page{argv[i], std::move(*bytes)});
  }
  if (pages.empty()) return 1;
  book_options choices;
  choices.output_folder = folder_of(output_name);
  if (line.follow) {
    choices.follow = [&files](const std::string& file, std::string& reason) {
      return files.read(file, reason);
    };
  }
  // The book is made whole before its file is opened: only then is every
  // page it read known, and none of them may be the file it replaces.
  std::string latex;
  book_status status =
      convert_book(std::move(pages), line.document, choices,
                   [&latex](std::string_view piece) { latex += piece; });
  for (const book_status::skipped_page& skipped : status.skipped) {
    report(messages::page_skipped(skipped.path, skipped.reason));
  }
  if (!status.skipped.empty()) whole = false;
  for (const book_status::skipped_page& page : status.left_out) {
    report(messages::page_left_out(page.path, page.reason));
  }
  if (status.untypeset_characters > 0) {
    report(messages::untypeset_characters(output_name,
                                          status.untypeset_characters));
  }
  if (files.was_read(output_name)) {
    report(messages::output_is_input(output_name, output_name));
    return 1;
  }
  if (!write_book_file(output_name, latex)) return 1;
  report(messages::book_summary(output_name, status.pages.size(),
                                status.internal_links, status.external_links,
                                status.skipped.size()));
  return whole ? 0 : 1;
}

}  // namespace tagweave
