// A book through the public convert_book: each page a chapter under the
// right heading, links between pages jumps to the right page and element,
// links out of the book shown as such, the document's options, images
// found beside their page, and what the status counts. The LaTeX is
// checked by pieces, each in the chapter it belongs to.
#include <tagweave/tagweave.h>

#include "testing/run_program.h"
#include "testing/tiny_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tagweave {
namespace {

namespace fs = std::filesystem;

// The whole output of one conversion: the LaTeX gathered from the sink, and the book_status that
// convert_book returns.
struct book {
  std::string latex;
  book_status status;
};

// Calls convert_book with a sink that appends each piece to made.latex in the order it arrives.
// With the default choices no page is followed and no output folder is given, so only the pages
// passed in become chapters and no image file is looked at.
book make_book(std::vector<book_page> pages, document_options options = {},
               const book_options& choices = {}) {
  book made;
  made.status =
      convert_book(std::move(pages), options, choices,
                   [&made](std::string_view piece) { made.latex += piece; });
  return made;
}

/// `latex` without the chances to break a line that the writer puts into
/// long words and paths, so that a path can be looked for whole.
std::string unbroken(std::string latex) {
  // Every copy of each mark is erased, "\\allowbreak{}" first and then "%\n". For example
  // "sub/data/\\allowbreak{}file.zip" becomes "sub/data/file.zip". Each find starts again from the
  // front, so marks that close up after an erase are caught as well.
  for (std::string_view mark : {"\\allowbreak{}", "%\n"}) {
    for (std::size_t at; (at = latex.find(mark)) != std::string::npos;) {
      latex.erase(at, mark.size());
    }
  }
  return latex;
}

/// The chapter of the page at `path`: from its "% page:" line to the next
/// page's, or to the end of the document. Empty when there is none.
std::string chapter(const std::string& latex, const std::string& path) {
  // The search includes the newline after the path, so looking for "a.html" does not match a
  // chapter whose path only starts with "a.html". The chapter begins at the newline before "%
  // page:".
  std::size_t start = latex.find("\n% page: " + path + "\n");
  if (start == std::string::npos) return {};
  // Searching from start + 1 skips this chapter's own marker. For the last page the chapter ends
  // at \end{document}; if that is missing too, end stays npos and substr takes the rest.
  std::size_t end = latex.find("\n% page: ", start + 1);
  if (end == std::string::npos) end = latex.find("\\end{document}", start);
  return latex.substr(start, end - start);
}

/// The target of the \hyperlink whose text is `text` (as escaped); empty
/// when there is none.
std::string link_target(std::string latex, const std::string& text) {
  // A line break in the writer's output may fall inside a link's text. Turning each newline into a
  // space lets "}{text}" still be found there.
  std::replace(latex.begin(), latex.end(), '\n', ' ');  // lines are spaces
  std::size_t end = latex.find("}{" + text + "}");
  if (end == std::string::npos) return {};
  // The nearest "\\hyperlink{" before the text is taken. In "\\hyperlink{tw.page.1}{page b}" the
  // name runs from after the opening brace up to "}{page b}", giving "tw.page.1".
  std::size_t start = latex.rfind("\\hyperlink{", end);
  if (start == std::string::npos) return {};
  start += std::string_view("\\hyperlink{").size();
  std::string name = latex.substr(start, end - start);
  // A brace inside the name means the "}{text}" belonged to some other command that came after the
  // \hyperlink, so no target is reported.
  return name.find_first_of("{}") == std::string::npos ? name : std::string();
}

bool holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A table of one-page books, each checked only inside its own chapter. Headings are unnumbered by
// default, so the chapter is "\\chapter*". An h1 below it becomes "\\section*". The title "Alpha
// Beta" is written with a single space and matches "alpha beta" ignoring case, so that h1 is not
// written again.
TEST(Book, ChapterHeadings) {
  struct heading_case {
    const char* what;
    std::string path;
    std::string html;
    std::vector<std::string> written;
    std::vector<std::string> not_written;
  };
  const std::vector<heading_case> cases = {
      {"the page's title",
       "a.html",
       "<title>Alpha</title><h1>Other</h1><p>text",
       {"\\chapter*{Alpha}", "\\section*{Other}"},
       {}},
      {"a first heading that says the title is not written twice",
       "a.html",
       "<title>Alpha  Beta</title><h1>alpha beta</h1><p>text<h1>Next</h1>",
       {"\\chapter*{Alpha Beta}", "\\section*{Next}"},
       {"\\section*{alpha beta}"}},
      {"no title: the first heading, not written again",
       "a.html",
       "<h2>First <i>words</i></h2><p>text<h2>Second</h2>",
       {"\\chapter*{First words}", "\\section*{Second}"},
       {"{\\it words}", "\\section*{First"}},
      {"a hidden heading is not the first",
       "a.html",
       "<h1 hidden>Hidden</h1><h1>Shown</h1><p>text",
       {"\\chapter*{Shown}"},
       {"Hidden", "\\section*{Shown}"}},
      {"neither: the page's path",
       "page.html",
       "<p>text",
       {"\\chapter*{page.html}", "\\hypertarget{tw.page.0}{}"},
       {}},
  };
  for (const heading_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = chapter(make_book({{c.path, c.html}}).latex, c.path);
    // An empty chapter means the "% page:" line for the path was never written. The checks after
    // it would then prove nothing.
    ASSERT_FALSE(text.empty());
    for (const std::string& piece : c.written) {
      EXPECT_TRUE(holds(text, piece)) << piece << " in\n" << text;
    }
    for (const std::string& piece : c.not_written) {
      EXPECT_FALSE(holds(text, piece)) << piece << " in\n" << text;
    }
  }
}

// Pages are numbered in the order given (a is 0, b is 1, c is 2), and each chapter's own target is
// "tw.page." plus that number. An in-page "#x" on b, "b.html#x" and "./b.html#x" must all reach
// b's element. A fragment that names no element falls back to the page's target, as does
// "c.html?q#" with its empty fragment.
TEST(Book, LinksBetweenPagesJumpToTheRightPageAndElement) {
  book made = make_book({
      {"a.html",
       "<title>A</title><h1 id=top><a name=inner></a>A</h1>"
       "<p id=x>a's x</p>"},
      {"b.html", "<p>b <a href=#x>own x</a></p><p>more</p><p id=x>b's x</p>"},
      {"c.html",
       "<p><a href=a.html#x>to a</a> <a href=b.html#x>to b</a> "
       "<a href=./b.html#x>again b</a> <a href=b.html>page b</a> "
       "<a href=b.html#none>no such id</a> <a href=a.html#inner>inner</a> "
       "<a href=a.html#top>top</a> "
       "<a href=c.html?q#>itself</a></p>"},
  });
  std::string to_a = link_target(made.latex, "to a");
  std::string to_b = link_target(made.latex, "to b");
  ASSERT_FALSE(to_a.empty());
  ASSERT_FALSE(to_b.empty());
  EXPECT_NE(to_a, to_b);
  EXPECT_TRUE(holds(chapter(made.latex, "a.html"),
                    "\\hypertarget{" + to_a + "}{}a\\textquotesingle{}s x"));
  EXPECT_TRUE(holds(chapter(made.latex, "b.html"),
                    "\\hypertarget{" + to_b + "}{}b\\textquotesingle{}s x"));
  EXPECT_EQ(link_target(made.latex, "own x"), to_b);
  EXPECT_EQ(link_target(made.latex, "again b"), to_b);
  EXPECT_EQ(link_target(made.latex, "page b"), "tw.page.1");
  EXPECT_EQ(link_target(made.latex, "no such id"), "tw.page.1");
  // The heading that became the chapter's title: where it stood, and
  // inside it, the chapter.
  std::string top = link_target(made.latex, "top");
  // The id on the heading that became the chapter's title still gets a target, written right after
  // the chapter's own. The anchor inside that heading jumps to the chapter itself.
  EXPECT_TRUE(holds(chapter(made.latex, "a.html"),
                    "\\hypertarget{tw.page.0}{}\n\\hypertarget{" + top + "}"))
      << made.latex;
  EXPECT_EQ(link_target(made.latex, "inner"), "tw.page.0");
  EXPECT_EQ(link_target(made.latex, "itself"), "tw.page.2");
  // Nine internal links: the one on b plus the eight on c.
  EXPECT_EQ(made.status.internal_links, 9u);
  EXPECT_EQ(made.status.external_links, 0u);
  EXPECT_EQ(made.status.pages,
            (std::vector<std::string>{"a.html", "b.html", "c.html"}));
}

// Paths are resolved from sub/s.html. "../../up.html" climbs above the book's folder, so it shows
// as "../up.html". "data/file.zip" shows as "sub/data/file.zip". Only "../a.html" is a page of the
// book, so it alone jumps inside. The javascript link keeps its text and loses its address.
TEST(Book, LinksOutOfTheBook) {
  book made = make_book({
      {"a.html", "<title>A</title><p>a"},
      {"sub/s.html",
       "<p><a href=../a.html>in</a> <a href=../other.html>other page</a> "
       "<a href=data/file.zip>zip</a> <a href=../../up.html>up</a> "
       "<a href=/abs/file.pdf>absolute</a> "
       "<a href=http://example.org/x>web</a> <a href=mailto:x@example.org>"
       "mail</a> <a href=javascript:go()>script</a></p>"},
  });
  std::string text = unbroken(chapter(made.latex, "sub/s.html"));
  EXPECT_EQ(link_target(made.latex, "in"), "tw.page.0");
  // A local file is its text, with its path from the book's folder.
  EXPECT_TRUE(holds(text, "other page\\footnote{other.html}")) << text;
  EXPECT_TRUE(holds(text, "zip\\footnote{sub/data/file.zip}")) << text;
  EXPECT_TRUE(holds(text, "up\\footnote{../up.html}")) << text;
  EXPECT_TRUE(holds(text, "absolute\\footnote{/abs/file.pdf}")) << text;
  EXPECT_TRUE(holds(text, "\\href{http://example.org/x}{web}")) << text;
  EXPECT_TRUE(holds(text, "\\href{mailto:x@example.org}{mail}")) << text;
  EXPECT_TRUE(holds(text, " script")) << text;
  EXPECT_FALSE(holds(text, "javascript")) << text;
  EXPECT_FALSE(holds(text, "\\twlink")) << text;
  EXPECT_EQ(made.status.internal_links, 1u);
  EXPECT_EQ(made.status.external_links, 6u);
}

// The document's \title and author come from the first page only, unless options replace them. An
// empty list of pages throws invalid_argument.
TEST(Book, DocumentOptions) {
  const std::vector<book_page> pages = {
      {"a.html",
       "<title>First</title><meta name=author content='Ann Author'>"
       "<h1>Part</h1><p>a"},
      {"b.html", "<title>Second</title><meta name=author content='Bob'><p>b"}};
  {
    SCOPED_TRACE("defaults");
    std::string latex = make_book(pages).latex;
    EXPECT_TRUE(holds(latex, "\\documentclass{report}"));
    EXPECT_TRUE(holds(latex, "\\title{First}"));
    EXPECT_TRUE(holds(latex, "Ann Author}"));
    EXPECT_FALSE(holds(latex, "\\title{Second}"));
    EXPECT_FALSE(holds(latex, "Bob}"));
    EXPECT_FALSE(holds(latex, "\\tableofcontents"));
    EXPECT_TRUE(holds(chapter(latex, "a.html"), "\\chapter*{First}"));
    EXPECT_TRUE(holds(chapter(latex, "a.html"), "\\section*{Part}"));
    EXPECT_TRUE(holds(chapter(latex, "b.html"), "\\chapter*{Second}"));
  }
  {
    SCOPED_TRACE("-c -n -t -a");
    document_options options;
    options.contents = true;
    options.numbered_headings = true;
    options.title = "Mine";
    options.author = "Me";
    std::string latex = make_book(pages, options).latex;
    EXPECT_TRUE(holds(latex, "\\tableofcontents"));
    EXPECT_TRUE(holds(latex, "\\title{Mine}"));
    EXPECT_TRUE(holds(latex, "Me}"));
    EXPECT_FALSE(holds(latex, "Ann Author"));
    // With numbered headings, each heading carries its text twice, as the optional and the main
    // argument.
    EXPECT_TRUE(holds(chapter(latex, "a.html"), "\\chapter[First]{First}"));
    EXPECT_TRUE(holds(chapter(latex, "a.html"), "\\section[Part]{Part}"));
  }
  {
    // The article class has no chapters, so each page becomes a starred section, added to the
    // contents by hand. Its h1 drops to a subsection.
    SCOPED_TRACE("-o {article}: each page a section");
    document_options options;
    options.style = "{article}";
    std::string latex = make_book(pages, options).latex;
    EXPECT_TRUE(holds(latex, "\\documentclass{article}"));
    EXPECT_FALSE(holds(latex, "\\chapter"));
    EXPECT_TRUE(holds(chapter(latex, "a.html"),
                      "\\section*{First}\\phantomsection"
                      "\\addcontentsline{toc}{section}{First}"));
    EXPECT_TRUE(holds(chapter(latex, "a.html"), "\\subsection*{Part}"));
  }
  {
    SCOPED_TRACE("-o [12pt]{book}: chapters");
    document_options options;
    options.style = "[12pt]{book}";
    std::string latex = make_book(pages, options).latex;
    EXPECT_TRUE(holds(latex, "\\documentclass[12pt]{book}"));
    EXPECT_TRUE(holds(chapter(latex, "b.html"), "\\chapter*{Second}"));
  }
  {
    // The first page has no <title>, so the document gets no \title or \maketitle even though the
    // second page has one.
    SCOPED_TRACE("no title on the first page: none on the document");
    std::string latex =
        make_book({{"a.html", "<h1>Heading</h1>"}, pages[1]}).latex;
    EXPECT_FALSE(holds(latex, "\\title{"));
    EXPECT_FALSE(holds(latex, "\\maketitle"));
  }
  EXPECT_THROW(make_book({}), std::invalid_argument);
}

TEST(Book, UntypesetCharactersAreSummedOverTheBook) {
  // Each three-byte sequence is one character that the default engine cannot typeset. The total
  // adds the pages' bodies and the chapter headings together. Under lualatex the same character
  // counts as none.
  book made = make_book({{"a.html", "<p>\xE6\xBC\xA2\xE5\xAD\x97"},
                         {"b.html", "<title>\xE6\xBC\xA2</title><p>x"},
                         {"c.html", "<p>\xE5\xAD\x97"}});
  // Two in a's text, one in b's chapter heading, one in c's text.
  EXPECT_EQ(made.status.untypeset_characters, 4u);
  document_options lualatex;
  lualatex.engine = tex_engine::lualatex;
  EXPECT_EQ(make_book({{"a.html", "<p>\xE6\xBC\xA2"}}, lualatex)
                .status.untypeset_characters,
            0u);
}

// Images are looked up beside the page that names them. Paths are written from the output folder.
// secret.png sits outside the site folder, so only its alt text "[S]" is written. From sub/p.html,
// "img/a.png" names sub/img/a.png, which does not exist, so "[none]" is written.
TEST(Book, ImagesAreFoundBesideTheirPageAndNamedFromTheOutputFolder) {
  testing::temp_dir dir;
  fs::create_directories(dir.path() / "site/img");
  fs::create_directories(dir.path() / "site/sub");
  fs::create_directories(dir.path() / "out");
  dir.write("site/img/a.png", testing::tiny_png());
  dir.write("site/sub/b.png", testing::tiny_png());
  dir.write("secret.png", testing::tiny_png());
  const std::string site = (dir.path() / "site").string();
  const std::vector<book_page> pages = {
      {site + "/index.html",
       "<p><img src=img/a.png alt=A> <img src=../secret.png alt=S>"},
      {site + "/sub/p.html",
       "<p><img src=../img/a.png alt=A2> <img src=b.png alt=B> "
       "<img src=img/a.png alt=none>"}};
  book_options choices;
  choices.output_folder = (dir.path() / "out").string();
  std::string latex = make_book(pages, {}, choices).latex;
  std::string index = chapter(latex, "index.html");
  std::string sub = chapter(latex, "sub/p.html");
  EXPECT_TRUE(holds(index, "\\twimage{../site/img/a.png}")) << index;
  EXPECT_TRUE(holds(index, "[S]")) << index;
  EXPECT_TRUE(holds(sub, "\\twimage{../site/img/a.png}")) << sub;
  EXPECT_TRUE(holds(sub, "\\twimage{../site/sub/b.png}")) << sub;
  EXPECT_TRUE(holds(sub, "[none]")) << sub;
  // The output beside the pages: the paths from there.
  choices.output_folder = site;
  latex = make_book(pages, {}, choices).latex;
  EXPECT_TRUE(holds(chapter(latex, "sub/p.html"), "\\twimage{sub/b.png}"));
  // No output folder: no file is looked at.
  latex = make_book(pages).latex;
  EXPECT_FALSE(holds(latex, "\\twimage{")) << latex;
}

/// A folder of pages read as the command reads them: a followed file's
/// bytes, or the system's reason.
page_reader disk_reader() {
  // Reads the whole file in binary. On failure it returns nullopt and sets a reason.
  return [](const std::string& file,
            std::string& reason) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      reason = "cannot open";
      return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
}

// A title "Chapter N" and ten paragraphs whose text no other page repeats, so no part of a chapter
// is dropped as shared chrome.
std::string chapter_text(int number) {
  std::string html = "<title>Chapter " + std::to_string(number) + "</title>";
  for (int n = 0; n < 10; ++n) {
    html += "<p>Chapter " + std::to_string(number) + " says in paragraph " +
            std::to_string(n) + " what no other page says.</p>";
  }
  return html;
}

// index.html links to pages that are followed from the disk. print.html repeats every chapter's
// paragraphs and is expected in status.left_out. missing.html does not exist, and escape.html is a
// link leading out of the site, so both are skipped. Chapters appear in the order their links were
// met.
TEST(Book, FollowedPagesAndWhatTheStatusCounts) {
  testing::temp_dir dir;
  fs::create_directories(dir.path() / "site");
  const std::string site = (dir.path() / "site").string();
  std::string print = "<title>Print</title><p>Print this book.</p>";
  for (int n = 1; n <= 3; ++n) {
    std::string text = chapter_text(n);
    dir.write("site/" + std::to_string(n) + ".html", text);
    print += text.substr(text.find("<p>"));
  }
  dir.write("site/print.html", print);
  dir.write("outside.html", "<p>private words</p>");
  // The link points from inside site to outside.html one folder up.
  fs::create_symlink("../outside.html", dir.path() / "site/escape.html");
  const std::string index =
      "<title>Index</title><p>Read <a href=1.html>one</a>, "
      "<a href=2.html>two</a> and <a href=3.html>three</a>, or "
      "<a href=print.html>all at once</a>; not <a href=missing.html>this</a> "
      "nor <a href=escape.html>that</a>, but <a href=https://example.org/>"
      "the web</a>.</p>";
  book_options choices;
  choices.follow = disk_reader();
  book made = make_book({{site + "/index.html", index}}, {}, choices);
  EXPECT_EQ(made.status.pages, (std::vector<std::string>{"index.html", "1.html",
                                                         "2.html", "3.html"}));
  ASSERT_EQ(made.status.left_out.size(), 1u);
  EXPECT_EQ(made.status.left_out[0].path, "print.html");
  ASSERT_EQ(made.status.skipped.size(), 2u);
  EXPECT_EQ(made.status.skipped[0].path, "missing.html");
  EXPECT_EQ(made.status.skipped[0].reason, "No such file or directory");
  EXPECT_EQ(made.status.skipped[1].path, "escape.html");
  EXPECT_FALSE(holds(made.latex, "Print this book"));
  EXPECT_FALSE(holds(made.latex, "private"));
  // A page left out or skipped is a file outside the book.
  std::string text = unbroken(chapter(made.latex, "index.html"));
  EXPECT_TRUE(holds(text, "all at once\\footnote{print.html}")) << text;
  EXPECT_TRUE(holds(text, "this\\footnote{missing.html}")) << text;
  // The three links to followed pages are internal. "all at once", "this", "that" and the web link
  // make the four external ones.
  EXPECT_EQ(made.status.internal_links, 3u);
  EXPECT_EQ(made.status.external_links, 4u);
}

}  // namespace
}  // namespace tagweave
