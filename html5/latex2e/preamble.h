// The frame of an --html5 document: the banner, \documentclass, the fonts
// of the engine (pdflatex: packages from texlive-latex-base and
// texlive-latex-recommended only; lualatex: fontspec, babel and the
// fallback chains of Debian's fonts), the fixed preamble (the few commands
// the writer uses), the title block, and the closing.
#pragma once

#include "html5/latex2e/escape.h"
#include "html5/latex2e/writer.h"
#include "output/byte_sink.h"

#include <tagweave/tagweave.h>

#include <cstddef>
#include <string_view>

namespace tagweave::latex2e {

/// The deepest nesting of lists, quotes and notes the preamble's list
/// environments set, each level indented further: two more than the six
/// that pages such as Python's documentation nest. A list nested deeper
/// adds its items to the deepest list; LaTeX's own limit is six.
constexpr std::size_t max_list_depth = 8;

/// Everything up to and including what follows \begin{document}: the
/// header, \maketitle when there is a title or an author (the options'
/// own, else the page's), the table of contents.
void write_preamble(byte_sink& out, const document_options& options,
                    const page_metadata& page, escape_state& escape);

/// lualatex: babel's name of the language a lang attribute names ("ru",
/// "pt-BR": russian, portuguese) where TeX Live has its hyphenation
/// patterns, "english" for any other (or none).
std::string_view babel_language(std::string_view lang);

/// A book's heading for one of its pages.
struct page_heading {
  std::string_view command;  ///< "chapter", or "section" without chapters
  std::string_view title;    ///< the page's title, white space collapsed
  bool numbered = false;
  std::string_view target;  ///< the name links to the page jump to
};

/// Writes `heading`: the sectioning command with the title (a long one cut
/// there and written whole below), its entry in the table of contents
/// (numbered or not), and the \hypertarget of the page.
void write_page_heading(byte_sink& out, const page_heading& heading,
                        escape_state& escape);

/// Whether the page is set in two columns, where longtable stops: by the
/// class's twocolumn option, or by \twocolumn in the raw text after
/// \begin{document}. The writer then sets tables as text.
bool sets_two_columns(const document_options& options);

/// The footer and \end{document}.
void write_closing(byte_sink& out, const document_options& options);

}  // namespace tagweave::latex2e
