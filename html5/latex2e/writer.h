// The LaTeX2e writer: a parsed HTML document's body as LaTeX2e that
// pdflatex compiles with the preamble of html5/latex2e/preamble.h, whatever the
// tree holds. It walks the tree once, without recursion, and writes each
// element's LaTeX only once the element has something to show, so empty
// elements write nothing and environments are never left empty.
#pragma once

#include "html5/latex2e/link_targets.h"
#include "html5/tree/dom.h"
#include "output/byte_sink.h"

#include <tagweave/tagweave.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagweave::latex2e {

/// Given an image's src, the path to write in \includegraphics (checked to
/// be an image pdflatex reads), or nothing to write the alt text instead.
using image_resolver =
    std::function<std::optional<std::string>(std::string_view src)>;

/// Where a relative link of a book's page leads (html5/book decides).
struct relative_destination {
  enum class kind {
    uri,         ///< a link with the relative URL, as on a single page
    inside,      ///< a jump to the target `name` inside the document
    local_file,  ///< text: a file outside the book, its path `name` shown
  };
  kind where = kind::uri;
  std::string name;
};

/// What a book decided about one of its pages before writing any of them.
struct book_page_plan {
  /// Per node, where a subtree left out begins: the reader view's choice
  /// and the site's repeated header and footer; empty when none is.
  std::vector<bool> left_out;
  /// The page's targets, named uniquely across the book: its ids that a
  /// link anywhere in the book jumps to.
  link_targets targets;
  /// Where each relative link goes, by its cleaned href (cleaned_href).
  std::function<relative_destination(std::string_view clean_href)> resolve;
};

/// The sectioning commands from the top: a page's shallowest headings are
/// writer_options::top_heading_command, each deeper level one below.
enum heading_command_level : int { chapter_level = 0, section_level = 1 };

struct writer_options {
  bool numbered_headings = false;  ///< \section rather than \section*
  /// The command of the page's top headings: \chapter where the class has
  /// chapters, one below a book's page heading.
  int top_heading_command = section_level;
  /// In a book: its plan for this page, which replaces the page's own
  /// reader view, targets and relative links (page_file is then unused).
  const book_page_plan* book = nullptr;
  image_resolver images;  ///< empty: every image is its alt text
  /// Tables as their cells' text: longtable refuses two-column pages.
  bool tables_as_text = false;
  /// The page's own file name: links to it with a fragment jump inside the
  /// document. Empty: only "#fragment" links do.
  std::string page_file;
  /// A link to the web whose text is not its URL gets the URL in a
  /// footnote, for paper.
  bool url_footnotes = false;
  /// Everything the page shows, rather than its content alone (the reader
  /// view of html5/latex2e/content_selection.h).
  bool whole_page = false;
  /// The engine the text is escaped for.
  tex_engine engine = tex_engine::pdflatex;
};

struct writer_report {
  /// Characters no font of the preamble has, written as placeholders.
  std::size_t untypeset_characters = 0;
  /// Links written as jumps inside the document, and links out of it (to
  /// the web, a relative URL, or a local file shown by its path).
  std::size_t internal_links = 0;
  std::size_t external_links = 0;
};

/// Writes what goes between \begin{document} and \end{document}.
writer_report write_body(const html5::document& doc, byte_sink& out,
                         const writer_options& options);

/// The page's own title and author: the text of its <title>, and the
/// content of <meta name="author">, white space collapsed; empty when
/// absent. And the language the page says it is in.
struct page_metadata {
  std::string title;
  std::string author;
  /// The lang attribute of the html element, as written; empty when absent.
  std::string language;
  /// lualatex: babel's names of the languages of the page's elements'
  /// lang attributes (babel_language of html5/latex2e/preamble.h), each
  /// once.
  std::vector<std::string_view> languages;
  /// Whether the page has a math element (MathML): amsmath is loaded.
  bool has_math = false;
};
page_metadata read_metadata(const html5::document& doc);

}  // namespace tagweave::latex2e
