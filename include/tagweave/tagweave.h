// tagweave: HTML documents to complete LaTeX documents.
//
// The library behind the tagweave command, through this one header. It
// converts a document held in memory and hands back the LaTeX; it prints
// nothing, exits never and touches no file. The command line and the library
// give the same bytes for the same input and options.
//
//   tagweave::document_options options;
//   options.title = "Notes";
//   std::string latex;
//   tagweave::conversion_status status =
//       tagweave::convert(html, options, latex);
//   if (!status.whole()) { /* see unterminated_tag, stray_list_end */ }
//
// Conversions share no state: any number may run at once, on any threads,
// each with its own input, options and output, and each gives the bytes it
// gives alone.
//
// What a conversion throws, besides whatever the caller's `write` throws:
//   std::invalid_argument  html5 mode: `encoding` names no encoding (see
//                          is_encoding_label); thrown before anything is
//                          written.
//   std::length_error      html5 mode: the document is too large for the
//                          32-bit offsets of its tree (about 4 GiB of text
//                          or of nodes).
//   std::bad_alloc         memory ran out.
// What was written before an exception is not a whole document.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the shared library exports: the functions below, and nothing of the
// code behind them, which is built with hidden visibility.
#if defined(__GNUC__)
#define TAGWEAVE_API __attribute__((visibility("default")))
#else
#define TAGWEAVE_API
#endif

namespace tagweave {

/// The version of the library, as `tagweave --version` prints it.
TAGWEAVE_API std::string_view version();

/// Which HTML the input is read as.
enum class reading_mode {
  /// The early tag set: title, headings, paragraphs, lists, listings,
  /// preformatted and plain text, the type styles.
  early_tag_set,
  /// Today's HTML, read by the HTML standard's parsing rules (encoding
  /// sniffing included: the input is bytes) and written as LaTeX2e for
  /// pdflatex.
  html5,
};

/// html5 mode: the TeX engine the LaTeX is written for.
enum class tex_engine {
  /// pdflatex with the fonts of texlive-latex-base and -recommended: a
  /// character none of them has is shown by its code point.
  pdflatex,
  /// lualatex with fontspec and babel, text as UTF-8 and a chain of
  /// Debian's Noto fonts (and Symbola) behind Latin Modern, so that nearly
  /// every writing system is typeset, shaped and set in its direction
  /// (the README lists the packages it needs).
  lualatex,
};

/// Where an external link's URL is shown when its text is not the URL.
enum class link_url_display {
  footnote,  ///< in a footnote, marked at the link
  none,      ///< not shown: the link is only clickable
};

/// How a document is written. Every field has a meaning on its own: a string
/// that is absent writes nothing.
struct document_options {
  reading_mode mode = reading_mode::early_tag_set;
  /// Title block: \title{...} (escaped), \author{...} and \maketitle.
  std::optional<std::string> title;
  std::optional<std::string> author;
  bool numbered_headings = false;  ///< \section rather than \section*
  /// \newpage after the title block and after the table of contents.
  bool page_break = false;
  bool contents = false;  ///< \tableofcontents
  /// LaTeX written unchanged right after \begin{document} and right before
  /// \end{document}.
  std::optional<std::string> header;
  std::optional<std::string> footer;
  /// What follows \documentstyle (\documentclass in html5 mode), brackets
  /// and braces included: "[12pt]{report}". Absent: "{article}".
  std::optional<std::string> style;
  /// html5 mode: an encoding label ("utf-8", "latin1", ...) that overrides
  /// the encoding the document declares. A label that names no encoding is
  /// refused: the conversion throws std::invalid_argument.
  std::optional<std::string> encoding;
  /// html5 mode: the page's folder, where pdflatex is to run. An image is
  /// included only when its source names a file inside this folder's tree
  /// (symbolic links resolved), and is written as that file's path relative
  /// to the folder. Absent, no file is read and every image is written as
  /// its alt text.
  std::optional<std::string> image_folder;
  /// html5 mode: the page's own file name as its links spell it
  /// ("struct.Vec.html"): a link to it with a fragment jumps inside the
  /// document, as "#fragment" does.
  std::optional<std::string> page_file;
  /// html5 mode: what a link to the web shows of its URL on paper, where
  /// it cannot be clicked.
  link_url_display link_urls = link_url_display::footnote;
  /// html5 mode: write everything the page shows. Otherwise only its
  /// content is written, as a reader view: its main element when it has
  /// one, else the page without its navigation, site banner and footer,
  /// and lists of links at its start and end; permalink marks, a "skip to
  /// content" link and aria-hidden elements are left out in either case
  /// (the README says exactly what).
  bool whole_page = false;
  /// html5 mode: the engine that is to compile the LaTeX.
  tex_engine engine = tex_engine::pdflatex;
};

/// How a conversion went. The whole document is written in every case; a
/// flag says where it may not be what the input meant.
struct conversion_status {
  /// A tag or comment was never closed: the body ends before it.
  bool unterminated_tag = false;
  /// A closing list or listing tag closed nothing: the body ends there.
  bool stray_list_end = false;

  // html5 mode: what the document could not have as it asked, none of
  // which makes the conversion less whole.
  /// Characters no font of the preamble has (for `engine`), written as a
  /// placeholder that shows their code point.
  std::size_t untypeset_characters = 0;

  bool whole() const { return !unterminated_tag && !stray_list_end; }
};

/// Whether `label` names an encoding ("utf-8", "Latin1", " ascii "), as the
/// Encoding standard's labels do; tagweave decodes every one. A label for
/// which this is false makes an html5 conversion throw.
TAGWEAVE_API bool is_encoding_label(std::string_view label);

/// Receives the LaTeX in pieces, in order.
using latex_writer = std::function<void(std::string_view)>;

/// Converts `html` and hands the LaTeX document to `write` piece by piece.
/// In the early tag set, line ends are folded and NUL bytes dropped first,
/// exactly as the command line does when it loads a file; in html5 mode
/// `html` is the file's bytes, decoded as the HTML standard says. Throws
/// what the top of this header lists.
/// The conversion runs on the calling thread alone.
TAGWEAVE_API conversion_status convert(std::string_view html,
                                       const document_options& options,
                                       const latex_writer& write);

/// Converts `html` and appends the LaTeX document to `latex`.
TAGWEAVE_API conversion_status convert(std::string_view html,
                                       const document_options& options,
                                       std::string& latex);

/// The same conversions of a document the caller hands over, without a
/// copy: `html` becomes the conversion's working space (in the early tag set
/// its line ends are folded and its runs decoded where they stand) and its
/// contents afterwards are unspecified, so memory stays that of the document
/// plus the output's buffer. For a large file read into a string of its own.
/// (A name of its own rather than an overload of convert: a string literal
/// would fit both.)
TAGWEAVE_API conversion_status convert_in_place(std::string&& html,
                                                const document_options& options,
                                                const latex_writer& write);
TAGWEAVE_API conversion_status convert_in_place(std::string&& html,
                                                const document_options& options,
                                                std::string& latex);

// --- Books: many pages, one document ----------------------------------------

/// One page of a book.
struct book_page {
  /// Its file's name as the caller opens it ("guide/index.html"): the
  /// page's links are resolved against it, and the first page's folder is
  /// the book's folder.
  std::string file;
  /// The file's bytes, decoded as in html5 mode.
  std::string html;
};

/// Reads a file that a page of the book links to, for `book_options::
/// follow`: its bytes, or nothing with `reason` set ("No such file or
/// directory"). `file` is named like book_page::file, always inside the
/// book's folder and with every symbolic link resolved.
using page_reader = std::function<std::optional<std::string>(
    const std::string& file, std::string& reason)>;

/// How a book is made besides its document_options.
struct book_options {
  /// When set, after each page come the pages it links to that are not
  /// in the book yet, depth first: its rel="next" links (a site's reading
  /// order) first, then its other links in the page's order. A link is
  /// followed when it is relative and leads to an .html, .htm or .xhtml
  /// file (or a folder's index.html) inside the book's folder tree,
  /// staying inside it through symbolic links; nothing else is ever read.
  /// A followed page made of other pages' text (a site's print or
  /// one-page version) is left out (book_status::left_out).
  page_reader follow;
  /// The folder pdflatex is to run in, named like book_page::file: an
  /// image is included when its source names a file inside the book's
  /// folder tree (as document_options::image_folder says for a page), and
  /// written as its path from this folder. Absent: every image is its alt
  /// text.
  std::optional<std::string> output_folder;
};

/// What a book holds and how it went.
struct book_status {
  /// The pages in the book, in order: their paths from the book's folder.
  std::vector<std::string> pages;
  /// Links written as jumps inside the document, and links out of it (to
  /// the web, or to a file outside the book, shown by its path).
  std::size_t internal_links = 0;
  std::size_t external_links = 0;
  /// Pages `follow` was to read but could not, each once.
  struct skipped_page {
    std::string path;    ///< from the book's folder
    std::string reason;  ///< why it was not read
  };
  std::vector<skipped_page> skipped;
  /// Pages `follow` read but left out on purpose: a site's print or
  /// one-page version, which repeats the pages of the book.
  std::vector<skipped_page> left_out;
  /// As conversion_status::untypeset_characters, over the whole book.
  std::size_t untypeset_characters = 0;
};

/// Writes one LaTeX document of `pages` in html5 mode (whatever
/// options.mode says): each page a chapter (the class is {report} unless
/// options.style names another; without chapters, a section) with its
/// title, or else its first heading, as the chapter's heading, and its own
/// headings one level down. Links between the book's pages jump inside the
/// document; the title and author default to the first page's.
/// options.image_folder and options.page_file are not used. Throws what the
/// top of this header lists, and std::invalid_argument for no pages.
TAGWEAVE_API book_status convert_book(std::vector<book_page> pages,
                                      const document_options& options,
                                      const book_options& book,
                                      const latex_writer& write);

}  // namespace tagweave
