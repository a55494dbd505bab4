/*
 * Turns argv into one command_line. getopt_long walks the short and long option tables, and each
 * option it returns is first offered to apply_document_option, which fills the shared
 * document_options. Options that function does not take, or whose value it rejects, fall through
 * to a second switch that sets where documents go, the book settings, a help or version request,
 * or bad_option. The scan ends at the first word that is not an option, or at once on --help or
 * --version, and optind then marks where the file arguments begin. usage_text and help_text only
 * build the texts the caller prints.
 */
#include "cli/run_options.h"

#include <getopt.h>

#include <cstdio>
#include <string>

namespace tagweave {
namespace {

// The short options, fixed; the leading '+' keeps glibc from permuting, so
// the first file name ends the options, as POSIX says.
constexpr const char* short_options = "+npcst:a:h:f:o:";

// Values getopt_long returns for the long options without a short form.
enum : int {
  // Numbering from 256 keeps these values above every character a short option can return, so the
  // two kinds never collide in the switches below.
  help_option = 256,
  version_option,
  html5_option,
  encoding_option,
  link_urls_option,
  whole_page_option,
  output_option,
  engine_option,
  book_option,
  follow_option
};

// A long option that has a short form returns that same letter, so both spellings reach one case;
// the all-null entry ends the table, as getopt_long requires.
constexpr option long_options[] = {
    {"numbered", no_argument, nullptr, 'n'},
    {"title", required_argument, nullptr, 't'},
    {"author", required_argument, nullptr, 'a'},
    {"page-break", no_argument, nullptr, 'p'},
    {"contents", no_argument, nullptr, 'c'},
    {"header", required_argument, nullptr, 'h'},
    {"footer", required_argument, nullptr, 'f'},
    {"style", required_argument, nullptr, 'o'},
    {"stdout", no_argument, nullptr, 's'},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {"html5", no_argument, nullptr, html5_option},
    {"encoding", required_argument, nullptr, encoding_option},
    {"link-urls", required_argument, nullptr, link_urls_option},
    {"whole-page", no_argument, nullptr, whole_page_option},
    {"output", required_argument, nullptr, output_option},
    {"engine", required_argument, nullptr, engine_option},
    {"book", required_argument, nullptr, book_option},
    {"follow", no_argument, nullptr, follow_option},
    {nullptr, 0, nullptr, 0},
};

/// --link-urls=footnote|none; false for any other value.
bool read_link_urls(std::string_view value, document_options& document) {
  // The match is exact and case-sensitive: "Footnote" leaves link_urls unchanged and returns
  // false, so read_command_line reports the value.
  if (value == "footnote") {
    document.link_urls = link_url_display::footnote;
  } else if (value == "none") {
    document.link_urls = link_url_display::none;
  } else {
    return false;
  }
  return true;
}

/// --engine=pdflatex|lualatex; false for any other value.
bool read_engine(std::string_view value, document_options& document) {
  if (value == "pdflatex") {
    document.engine = tex_engine::pdflatex;
  } else if (value == "lualatex") {
    document.engine = tex_engine::lualatex;
  } else {
    return false;
  }
  return true;
}

/// Applies one option of the document; false for a value that is none.
bool apply_document_option(int option, const char* argument,
                           document_options& document) {
  // False means either that the option is not a document option or that its value was rejected;
  // read_command_line tells these apart in its own switch. For example, --link-urls=x returns
  // false and reaches case link_urls_option there, while -s returns false through default and sets
  // to_stdout.
  switch (option) {
    case 'n': document.numbered_headings = true; return true;
    case 'p': document.page_break = true; return true;
    case 'c': document.contents = true; return true;
    case 't': document.title = argument; return true;
    case 'a': document.author = argument; return true;
    case 'h': document.header = argument; return true;
    case 'f': document.footer = argument; return true;
    case 'o': document.style = argument; return true;
    // This only switches the mode: the options that need --html5 are checked after the scan, in
    // can_run, since options may come in any order.
    case html5_option: document.mode = reading_mode::html5; return true;
    case encoding_option: document.encoding = argument; return true;
    case link_urls_option: return read_link_urls(argument, document);
    case whole_page_option: document.whole_page = true; return true;
    case engine_option: return read_engine(argument, document);
    default: return false;
  }
}

}  // namespace

command_line read_command_line(int argc, char* argv[]) {
  command_line line;
  // Start a fresh scan even if getopt has run before in this process.
  optind = 0;
  int option;
  // Stays -1 when the option found is a short one.
  int long_index = -1;
  while ((option = ::getopt_long(argc, argv, short_options, long_options,
                                 &long_index)) != -1) {
    // getopt_long writes long_index only for a long option, so it is reset after each one; without
    // the reset, a -o read after --style would still count as long and would miss the style hint.
    bool short_form = long_index < 0;
    long_index = -1;
    if (apply_document_option(option, optarg, line.document)) {
      // Each style option overwrites this flag, so whichever of -o or --style comes last decides
      // whether the hint is shown.
      if (option == 'o') line.style_from_short_option = short_form;
      if (option == engine_option) line.engine_given = true;
      continue;
    }
    switch (option) {
      case link_urls_option:
        // getopt accepts any value: say, as it would, what was wrong.
        std::fprintf(stderr,
                     "%s: --link-urls takes footnote or none, not '%s'\n",
                     argv[0], optarg);
        line.bad_option = true;
        break;
      case engine_option:
        std::fprintf(stderr,
                     "%s: --engine takes pdflatex or lualatex, not '%s'\n",
                     argv[0], optarg);
        line.bad_option = true;
        break;
      case 's': line.to_stdout = true; break;
      case output_option: line.output = optarg; break;
      case book_option: line.book = optarg; break;
      case follow_option: line.follow = true; break;
      case help_option: line.request = command_line::run_request::help; break;
      case version_option:
        line.request = command_line::run_request::version;
        break;
      // getopt returns '?' for an unknown option or a missing argument and has already printed its
      // own message, so only the flag is set here.
      default: line.bad_option = true; break;
    }
    // Options after --help or --version are never scanned, and usable() accepts such a line even
    // when it names no file.
    if (line.request != command_line::run_request::convert) break;
  }
  // With the leading '+', optind is the first file name, or argc when none follows; usable() then
  // rejects a conversion that has no file.
  line.first_file = optind;
  return line;
}

// Lists only the short options; run writes this text to standard error when usable() is false.
std::string usage_text(std::string_view program_name) {
  std::string text = "usage:\n\t";
  text.append(program_name);
  text.append(
      " [opt ...] [file ...]\n"
      "\twhere opt is one of \n"
      "\t\t-n (number sections)\n"
      "\t\t-t string (set title to string)\n"
      "\t\t-a string (set author to string)\n"
      "\t\t-p (page break after title/table of contents)\n"
      "\t\t-c (table of contents)\n"
      "\t\t-h string (string appears after \\begin{document})\n"
      "\t\t-f string (string appears before \\end{document})\n"
      "\t\t-o (specify LaTeX \\documentstyle options\n"
      "\t\t-s (write to stdout)\n"
      "\tIf file is - then input is taken from stdin and written to stdout.\n");
  return text;
}

// Unlike the usage text, this lists every long option too, and run writes it to standard output.
std::string help_text(std::string_view program_name) {
  std::string text = "Usage: ";
  text.append(program_name);
  text.append(
      " [OPTION]... FILE...\n"
      "Convert each HTML FILE to a LaTeX document: page.html to page.tex.\n"
      "A FILE of - is read from standard input and written to standard "
      "output.\n"
      "\n"
      "  -n, --numbered           number the sections\n"
      "  -t, --title=STRING       set the title to STRING\n"
      "  -a, --author=STRING      set the author to STRING\n"
      "  -p, --page-break         page break after the title and the "
      "contents\n"
      "  -c, --contents           write a table of contents\n"
      "  -h, --header=STRING      STRING appears after \\begin{document}\n"
      "  -f, --footer=STRING      STRING appears before \\end{document}\n"
      "  -o, --style=OPTIONS      the \\documentstyle options: "
      "[12pt]{report}\n"
      "  -s, --stdout             write every document to standard output\n"
      "      --output=FILE        write the one document to FILE\n"
      "      --html5              read today's HTML, write LaTeX2e for "
      "pdflatex\n"
      "      --engine=ENGINE      with --html5: LaTeX for pdflatex or "
      "lualatex\n"
      "      --encoding=LABEL     with --html5: the input's encoding\n"
      "      --link-urls=WHERE    with --html5: a link's URL in a footnote "
      "or none\n"
      "      --whole-page         with --html5: navigation and site chrome "
      "too\n"
      "      --book=OUT           with --html5: one document OUT of all the "
      "pages,\n"
      "                           each a chapter\n"
      "      --follow             with --book: add the local pages they "
      "link to\n"
      "      --help               display this help and exit\n"
      "      --version            output version information and exit\n"
      "\n"
      "Exit status: 0 when every document was written whole, 1 otherwise, 3 "
      "when\nmemory ran out.\n");
  return text;
}

}  // namespace tagweave
