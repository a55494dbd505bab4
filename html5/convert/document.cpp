// One --html5 conversion: bytes decoded as the HTML standard says, parsed,
// and written as a LaTeX2e document.
#include "html5/convert/document.h"
#include "html5/convert/page_reading.h"
#include "html5/latex2e/preamble.h"
#include "html5/latex2e/writer.h"
#include "images/image_files.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tagweave {
namespace {

/// The encoding label to decode with: the option's, which must name an
/// encoding (the public header says so; decoding throws otherwise), or
/// none: the document's own is sniffed.
std::optional<std::string_view> usable_label(const document_options& options) {
  if (!options.encoding) return std::nullopt;
  return std::string_view(*options.encoding);
}

/// Whether the class given by -o has chapters (report, book), which then
/// hold the page's top headings.
bool class_has_chapters(const document_options& options) {
  if (!options.style) return false;
  std::string_view style = *options.style;
  return style.find("{report}") != std::string_view::npos ||
         style.find("{book}") != std::string_view::npos;
}

}  // namespace

conversion_status convert_html5_document(std::string bytes, byte_sink& dest,
                                         const document_options& options) {
  conversion_status status;
  html5::document doc =
      html5::read_html5_page(std::move(bytes), usable_label(options)).doc;

  latex2e::escape_state title_escape;
  title_escape.engine = options.engine;
  latex2e::write_preamble(dest, options, latex2e::read_metadata(doc),
                          title_escape);
  latex2e::writer_options writing;
  writing.numbered_headings = options.numbered_headings;
  writing.tables_as_text = latex2e::sets_two_columns(options);
  writing.page_file = options.page_file.value_or("");
  writing.url_footnotes = options.link_urls == link_url_display::footnote;
  writing.whole_page = options.whole_page;
  writing.engine = options.engine;
  writing.top_heading_command = class_has_chapters(options)
                                    ? latex2e::chapter_level
                                    : latex2e::section_level;
  if (options.image_folder) {
    // One checker for the page: it reads and checks each file once, however
    // often and however spelled the page names it, and bounds the work all
    // of the page's pictures may cause.
    auto checker = std::make_shared<image_checker>(*options.image_folder);
    writing.images = [checker](std::string_view src) {
      return checker->includable(src);
    };
  }
  latex2e::writer_report report = latex2e::write_body(doc, dest, writing);
  latex2e::write_closing(dest, options);
  status.untypeset_characters =
      report.untypeset_characters + title_escape.untypeset;
  return status;
}

}  // namespace tagweave
