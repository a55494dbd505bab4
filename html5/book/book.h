// A book: many pages of a site as one LaTeX2e document, each page a
// chapter, the links between them jumps inside the document.
#pragma once

#include "output/byte_sink.h"

#include <tagweave/tagweave.h>

#include <vector>

namespace tagweave::book {

/// Writes the book of `pages` to `dest`, as convert_book says.
book_status write_book(std::vector<book_page> pages, byte_sink& dest,
                       const document_options& options,
                       const book_options& book);

}  // namespace tagweave::book
