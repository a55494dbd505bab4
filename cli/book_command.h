// tagweave --html5 --book=FILE [--follow] PAGE...: one document of many
// pages, through the library's convert_book.
#pragma once

#include "cli/run_options.h"

namespace tagweave {

/// Reads the pages named from argv[line.first_file] on, writes the book to
/// *line.book and says on standard error what it holds. The exit status:
/// 0 when every page was read and the book written whole, else 1 (the book
/// is still written from the pages that were read, when there are any).
int run_book(const command_line& line, int argc, char* argv[]);

}  // namespace tagweave
