// The public API (include/tagweave/tagweave.h): each call goes to the
// pipeline of its reading mode.
#include "early/convert/document.h"
#include "early/reader/line_ends.h"
#include "html5/book/book.h"
#include "html5/convert/document.h"
#include "html5/encoding/encoding.h"
#include "output/byte_sink.h"

#include <tagweave/tagweave.h>

namespace tagweave {

std::string_view version() { return TAGWEAVE_VERSION; }

bool is_encoding_label(std::string_view label) {
  // A label counts only when the lookup yields an encoding; the tests show that surrounding white
  // space and case are ignored and that an empty label is refused.
  return html5::lookup_label(label).found.has_value();
}

namespace {

/// Converts `html`, which the conversion may use as working space, to
/// `dest` and flushes it.
conversion_status convert_owned(std::string& html, byte_sink& dest,
                                const document_options& options) {
  conversion_status status;
  // Only the html5 mode takes the string by move; every other mode goes to the early pipeline,
  // which works inside the caller's buffer.
  if (options.mode == reading_mode::html5) {
    status = convert_html5_document(std::move(html), dest, options);
  } else {
    line_end_folder folder;
    // The folder rewrites line ends inside the buffer and returns the length it kept, so resize
    // cuts off the stale tail before conversion reads it.
    html.resize(folder.fold(html.data(), html.size()));
    status = convert_document_in_place(html, dest, options);
  }
  // Flushing after either branch sends any bytes still buffered in the sink to the writer or
  // string before the status is returned.
  dest.flush();
  return status;
}

}  // namespace

conversion_status convert(std::string_view html,
                          const document_options& options,
                          const latex_writer& write) {
  // The lent view is copied into an owned string, so the in-place pipelines may overwrite it while
  // the caller's text stays untouched.
  return convert_in_place(std::string(html), options, write);
}

conversion_status convert(std::string_view html,
                          const document_options& options, std::string& latex) {
  return convert_in_place(std::string(html), options, latex);
}

conversion_status convert_in_place(std::string&& html,
                                   const document_options& options,
                                   const latex_writer& write) {
  byte_sink dest(write);
  return convert_owned(html, dest, options);
}

conversion_status convert_in_place(std::string&& html,
                                   const document_options& options,
                                   std::string& latex) {
  byte_sink dest(latex);
  return convert_owned(html, dest, options);
}

book_status convert_book(std::vector<book_page> pages,
                         const document_options& options,
                         const book_options& book, const latex_writer& write) {
  // Books take the same sink and flush path as single documents, but the pages are handed to the
  // book writer by move.
  byte_sink dest(write);
  book_status status = book::write_book(std::move(pages), dest, options, book);
  dest.flush();
  return status;
}

}  // namespace tagweave
