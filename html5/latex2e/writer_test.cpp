// The LaTeX2e writer, element by element: the body each small page gives,
// exactly. Whether the output compiles is pdflatex's to say (the random
// documents' test and the pdflatex test of the example page); here each
// row pins one rule that a regression would break.
#include "html5/latex2e/writer.h"

#include "html5/latex2e/escape.h"
#include "html5/latex2e/preamble.h"
#include "html5/latex2e/table_plan.h"
#include "html5/tree/parse.h"

#include <gtest/gtest.h>

#include <string>

namespace tagweave::latex2e {
namespace {

// Parses the page, writes its body with the given options into a string through a byte_sink, and
// returns that string. The writer_report is dropped, so counts are checked by calling write_body
// directly, as LinksAreCountedWhenTheyShowSomething does.
std::string body_of(std::string html, writer_options options = {}) {
  html5::document doc = html5::parse_document(std::move(html));
  std::string latex;
  byte_sink out(latex);
  write_body(doc, out, options);
  // The sink is flushed before latex is returned, so any bytes it still holds reach the string and
  // the comparison sees the whole body.
  out.flush();
  return latex;
}

// Concatenates unit times times: repeated("<br>", 3) is "<br><br><br>", and a count of zero or
// less gives the empty string.
std::string repeated(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// Each piece carries its own index, so every piece is distinct and can be found in the output:
// numbered("<p>", "", 3) is "<p>0<p>1<p>2", and numbered("a", " ", 3) is "a0 a1 a2 ".
std::string numbered(std::string_view before, std::string_view after,
                     int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += before;
    out += std::to_string(i);
    out += after;
  }
  return out;
}

// One row of a table of cases: a description printed when the row fails, the page's HTML, and the
// exact body expected from it.
struct body_case {
  const char* what;
  const char* html;
  const char* body;
};

// Runs every row with the same options. EXPECT_EQ rather than ASSERT_EQ lets the loop go on, so
// every failing row is reported with its description and input, not just the first.
void expect_bodies(const std::vector<body_case>& cases,
                   const writer_options& options = {}) {
  for (const body_case& c : cases) {
    EXPECT_EQ(body_of(c.html, options), c.body) << c.what << "\n" << c.html;
  }
}

TEST(Html5Writer, TextIsCollapsedAndEscaped) {
  // The expected bodies are C++ literals, so "\\{" in the source is \{ in the output. In the
  // ligature row, "a--b" becomes "a-{}-b": the empty group keeps TeX from reading the two hyphens
  // as an en dash. Likewise ",,c" becomes ",{},c".
  expect_bodies({
      {"spaces, tabs and line breaks are one space; none at the ends",
       " \n a \t\n b \n", "a b"},
      {"the space between two inline elements stays", "<a>x</a>\n<a>y</a>",
       "x y"},
      {"a space inside a style goes before it", "a<b> b</b>",
       "a {\\bfseries b}"},
      {"every LaTeX special", "\\ { } $ & # ^ _ ~ % < > \" ' `",
       "\\textbackslash{} \\{ \\} \\$ \\& \\# \\textasciicircum{} \\_ "
       "\\textasciitilde{} \\% \\textless{}\n\\textgreater{} "
       "\\textquotedbl{} \\textquotesingle{} \\textasciigrave{}"},
      {"no ligature joins characters the page kept apart", "a--b ,,c",
       "a-{}-b ,{},c"},
      {"a hyphen after a space or a paragraph break needs no brace",
       "<p>- -</p><p>-", "- -\n\n-"},
      {"a no-break space ties", "a&nbsp;b", "a~b"},
      {"control characters are dropped", "a\x01\x7F b", "a b"},
      {"a character no font has is a placeholder", "\xF0\x9F\x98\x80",
       "\\twmissing{1F600}"},
  });
}

TEST(Html5Writer, EmptyElementsWriteNothing) {
  // Each row ends in a lone x. An expected body of just "x" therefore shows that nothing before it
  // wrote anything, not even a blank line or an empty environment.
  expect_bodies({
      {"empty styles, lists, paragraphs and headings",
       "<b></b><ul></ul><ol> </ol><p> </p><h1></h1><table></table>x", "x"},
      {"hidden elements and their text",
       "<div hidden>a</div><script>b</script><style>c</style>"
       "<template>d</template><button>e</button><select><option>f</select>"
       "<noscript>g</noscript>x",
       "x"},
  });
}

TEST(Html5Writer, Blocks) {
  // A br always writes \mbox{}\newline, even at the start of the body or right after another br.
  // The empty box gives \newline a line to end, so "<br>a<br><br>b" gives three such breaks.
  expect_bodies({
      {"paragraphs are separated by one blank line",
       "<p>a</p><div><p>b</p></div>", "a\n\nb"},
      {"br breaks a line wherever it falls", "<br>a<br><br>b",
       "\\mbox{}\\newline\na\\mbox{}\\newline\n"
       "\\mbox{}\\newline\nb"},
      {"hr is a rule in a paragraph of its own", "a<hr>b",
       "a\n\n\\noindent\\rule{\\linewidth}{0.4pt}\n\nb"},
      {"blockquote is a quote", "<blockquote>q</blockquote>",
       "\\begin{quote}\nq\n\\end{quote}\n"},
  });
}

// lualatex: characters its fonts have as UTF-8, the rest as placeholders;
// ASCII escaped as for pdflatex; blocks in a language or direction of
// their own in babel's language for it.
TEST(Html5Writer, ForLualatex) {
  // The same writer with lualatex as the engine. Only escaping and language switching differ in
  // these rows.
  writer_options lualatex;
  lualatex.engine = tex_engine::lualatex;
  // The last row's html and body both say ru, so nothing is switched. A block is wrapped in
  // {\selectlanguage{...}...\par} only when its lang or dir differs from the page's. A lang with
  // no hyphenation patterns, such as ja, falls back to english.
  expect_bodies(
      {
          {"CJK, Greek, Arabic and emoji pass through as UTF-8",
           "\xE4\xB8\xAD \xCE\xB1 \xD8\xB9 \xF0\x9F\x98\x80",
           "\xE4\xB8\xAD \xCE\xB1 \xD8\xB9 \xF0\x9F\x98\x80"},
          {"an accented letter needs no command", "caf\xC3\xA9", "caf\xC3\xA9"},
          {"ASCII specials are escaped as for pdflatex", "a_b&c%",
           "a\\_b\\&c\\%"},
          {"a character no font has is a placeholder",
           "a\xEE\x80\x80"
           "b",
           "a\\twmissing{E000}b"},
          {"a soft hyphen is TeX's discretionary hyphen", "soft\xC2\xADly",
           "soft\\-ly"},
          {"the replacement character is written by its number",
           "a\xEF\xBF\xBD", "a\\symbol{65533}"},
          {"a zero-width space is a chance to break",
           "a\xE2\x80\x8B"
           "b",
           "a\\texorpdfstring{\\hspace{0pt}}{\xE2\x80\x8B}b"},
          {"a right-to-left block is in a right-to-left language",
           "<p>a</p><p dir=RTL>\xD8\xB9</p><p>b</p>",
           "a\n\n{\\selectlanguage{arabic}\xD8\xB9\\par}\n\nb"},
          {"Hebrew when the block says so", "<p dir=rtl lang=he-IL>x</p>",
           "{\\selectlanguage{hebrew}x\\par}"},
          {"a block in a language with patterns is hyphenated in it",
           "<div lang=el><p>x</p><p>y</p></div>",
           "{\\selectlanguage{greek}x\n\ny\\par}"},
          {"in any other language, as English", "<p lang=ja>x</p>",
           "{\\selectlanguage{english}x\\par}"},
          {"the page's own language is babel's main one",
           "<html lang=ru><body lang=ru><p>x</p>", "x"},
      },
      lualatex);
  // pdflatex keeps its character table and knows no direction.
  expect_bodies({
      {"no font of pdflatex has CJK", "\xE4\xB8\xAD", "\\twmissing{4E2D}"},
      {"dir and lang are not written", "<p dir=rtl lang=el>a</p>", "a"},
  });
}

TEST(Html5Writer, Headings) {
  // Levels count from the page's shallowest heading, which becomes top_heading_command
  // (section_level by default). In the first row h1 is \section*, h3 is two levels below it
  // (\subsubsection*), and h6 is five below (\twsubsubparagraph*). In the second row h2 is the
  // shallowest heading, so it is \section*.
  expect_bodies({
      {"h1 to h6 are starred sections", "<h1>a</h1><h3>b</h3><h6>c</h6>",
       "\\section*{a}\n\\subsubsection*{b}\n\\twsubsubparagraph*{c}\n"},
      {"a heading's argument holds no line break", "<h2>a<br>b<p>c</p></h2>",
       "\\section*{a b c}\n"},
      {"in a list, a bold paragraph instead", "<ul><li><h2>h</h2>t</ul>",
       "\\begin{itemize}\n\\item\\relax {\\bfseries h}\n\nt\n\\end{itemize}\n"},
  });
  // numbered_headings writes \section[short]{full}, so each title also goes to the table of
  // contents. Its short title is plain text.
  writer_options numbered;
  numbered.numbered_headings = true;
  // In the first row the short title drops the bold style and the script text, and braces the ] as
  // {]} so it cannot end the optional argument early. In the second row each link target's
  // \hypertarget is written before \section, and a link inside the title is \protect-ed.
  expect_bodies(
      {{"-n numbers them, with a plain title for the contents",
        "<h2>a <b>]</b>--<script>x</script></h2>",
        "\\section[a {]}-{}-]{a {\\bfseries ]}-{}-}\n"},
       {"a heading's link target goes before it, out of the moving argument",
        "<a href=#s>x</a><h2 id=s>T<a href=#t id=t>u</a></h2>v",
        "\\hyperlink{tw.0}{x}\n\n\\hypertarget{tw.0}{}\\section[Tu]{T"
        "\\protect\\hyperlink{tw.1}{u}}\n\\hypertarget{tw.1}{}v"},
       {"a link around a heading is protected inside it, not outside",
        "<a href=#s><h2 id=s>T</h2>x</a>",
        "\\hypertarget{tw.0}{}\\section[T]{\\protect\\hyperlink{tw.0}{T}}"
        "\n\\hyperlink{tw.0}{x}"}},
      numbered);
  // hyperref takes minutes to turn a long title into a bookmark: the
  // contents get the first words only, cut between two words.
  std::string words;
  // Builds "word0 word1 ... word99 ", 690 bytes in all: ten words of six bytes and ninety of
  // seven, each with its space.
  for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " ";
  std::string body = body_of("<h1>" + words + "</h1>", numbered);
  // The body must open with \section[ followed by the first words in order.
  EXPECT_EQ(body.find("\\section[word0 word1 "), 0u) << body;
  // The short title ends with "..." just before "]{%", followed by a line break where the full
  // title begins.
  std::size_t end = body.find("...]{%\nword0 ");
  // A cut within 200 bytes keeps the bookmark far shorter than the 690 bytes of the whole title.
  EXPECT_LT(end, 200u) << body;
  // Offset 9 skips "\section[". With a space appended, the cut text is a prefix of words only if
  // it ends at a word's end: "word0 word1" plus " " matches, but "word0 wor" plus " " does not.
  std::string short_title = body.substr(9, end - 9) + " ";
  EXPECT_EQ(words.compare(0, short_title.size(), short_title), 0)
      << "not cut between two words: " << body;
}

TEST(Html5Writer, Lists) {
  // In the ol row, start=-3 writes \setcounter{enumi}{-4}, one less, because \item steps the
  // counter before printing it, so the first item shows -3. In the dl row, \vspace{-\parskip}
  // takes back the paragraph skip between the bold term and its description.
  expect_bodies({
      {"text before the first item gets an item of its own", "<ul>t<li>a</ul>",
       "\\begin{itemize}\n\\item[] t\n\n\\item\\relax a\n\\end{itemize}\n"},
      {"ol honours start", "<ol start=-3><li>a</ol>",
       "\\begin{enumerate}\\setcounter{enumi}{-4}\n\\item\\relax a\n"
       "\\end{enumerate}\n"},
      {"dl is a description list", "<dl><dt>t<dd>d</dl>",
       "\\begin{description}\n\\item[] {\\bfseries "
       "t}\n\n\\vspace{-\\parskip}d\n"
       "\\end{description}\n"},
      {"an item's text starting with [ is not its label",
       "<ul><li>[x] done</ul>",
       "\\begin{itemize}\n\\item\\relax [x] done\n\\end{itemize}\n"},
      {"an item outside any list is a bulleted paragraph", "<li>a</li>",
       "\\textbullet~a"},
  });
}

TEST(Html5Writer, ListsDeeperThanTheLimitAreFlattened) {
  std::string html;
  // Neither ul nor li is ever closed, so the parser nests ten lists, each inside the last item of
  // the one before.
  for (int i = 0; i < 10; ++i) html += "<ul><li>" + std::to_string(i);
  std::string body = body_of(html);
  std::size_t begun = 0;
  // Counts every \begin{itemize}. Moving at one past each match lets find go on to the next one
  // instead of finding the same match again.
  for (std::size_t at = 0;
       (at = body.find("\\begin{itemize}", at)) != std::string::npos; ++at) {
    ++begun;
  }
  // Only max_list_depth environments are opened. The lists below that depth are written as items
  // of the deepest list rather than as new environments.
  EXPECT_EQ(begun, max_list_depth) << body;
  // Flattening drops no text: the innermost item, "9", is still written as an item.
  EXPECT_NE(body.find("\\item\\relax 9"), std::string::npos) << body;
}

TEST(Html5Writer, Preformatted) {
  // twpre's argument is the width of the longest line, with a tab counted as eight columns. In the
  // first row, "\tc" is eight spaces plus c, so 9, wider than "a  b" at 4. In the second row,
  // "abcdefghijk" gives 11 and gets a \twsplit after eight characters.
  expect_bodies({
      {"spaces, tabs and lines kept; the last line break dropped",
       "<pre>a  b\n\tc\n\n</pre>",
       "\\begin{twpre}{9}a\\nobreak\\ \\ \\twbreak{}b\\leavevmode\\newline\n"
       "\\mbox{}\\nobreak\\ \\ \\ \\ \\ \\ \\ \\ c\\end{twpre}\n"},
      {"a long word may break every few characters", "<pre>abcdefghijk</pre>",
       "\\begin{twpre}{11}abcdefgh\\twsplit{}ijk\\end{twpre}\n"},
      {"markup inside keeps its text", "<pre><span>a</span> <b>b</b></pre>",
       "\\begin{twpre}{3}a\\nobreak\\ {\\bfseries \\twbreak{}b}\\end{twpre}\n"},
  });
}

TEST(Html5Writer, InlineStyles) {
  // In the code rows, \twb{} after _ . / - : gives TeX a place to break inside a code word, while
  // "a.b_c" in prose gets none. In the last row the underscore and no-break space belong to the
  // prose before the code, so no break point is added.
  expect_bodies({
      {"each style", "<b>b</b><i>i</i><code>c</code><small>s</small>",
       "{\\bfseries b}{\\itshape i}{\\ttfamily c}{\\small s}"},
      {"underline word by word, so lines can break", "<u>a b</u>",
       "\\underline{a} \\underline{b}"},
      {"sub and sup", "x<sub>2</sub>y<sup>3</sup>",
       "x\\textsubscript{2}y\\textsuperscript{3}"},
      {"q quotes", "<q>a</q>", "\\textquotedblleft{}a\\textquotedblright{}"},
      {"code may break after _ . / - : inside a word, prose may not",
       "<code>std::vec.push_x</code> a.b_c",
       "{\\ttfamily std::\\twb{}vec.\\twb{}push\\_\\twb{}x} a.b\\_c"},
      {"a word going on in code breaks only after a joiner it wrote",
       "a_&nbsp;m<code>WICS</code>", "a\\_~m{\\ttfamily WICS}"},
  });
}

TEST(Html5Writer, InlineNestingIsCappedBelowTexGroupingLimit) {
  std::string html;
  // 2000 styles are opened and never closed, one group each if nothing capped them.
  for (int i = 0; i < 1000; ++i) html += "<b><i>";
  html += "x";
  std::string body = body_of(html);
  // Tracks how deep the braces are nested as the body is read, and remembers the deepest point.
  std::size_t depth = 0, deepest = 0;
  for (char c : body) {
    if (c == '{') deepest = std::max(deepest, ++depth);
    if (c == '}') --depth;
  }
  // Every brace that was opened is closed by the end of the body.
  EXPECT_EQ(depth, 0u);
  // The deepest nesting stays below 255 groups, the limit that the test's name refers to.
  EXPECT_LT(deepest, 255u);
  // Capping the groups loses no text: the x at the bottom is still written.
  EXPECT_NE(body.find('x'), std::string::npos);
}

TEST(Html5Writer, Links) {
  // Targets are named tw.0, tw.1 and so on in the order they are written, not by their ids, so an
  // id with a space ("s 1") still gives a plain name. Characters outside a URL's set are
  // percent-encoded by their UTF-8 bytes, as é becomes %C3%A9.
  expect_bodies({
      {"URL characters TeX reads specially",
       "<a href='http://h/a_b?x=1&amp;y=%41#f'>t</a>",
       "\\href{http://h/a\\_b?x=1\\&y=\\%41\\#f}{t}"},
      {"characters a URL may not hold are percent-encoded",
       "<a href='http://h/a b{c}\\~^\xC3\xA9'>t</a>",
       "\\href{http://h/a\\%20b\\%7Bc\\%7D\\%5C\\%7E\\%5E\\%C3\\%A9}{t}"},
      {"in-page links jump to their target",
       "<a href='#s 1'>go</a><p id='s 1'>here",
       "\\hyperlink{tw.0}{go}\n\n\\hypertarget{tw.0}{}here"},
      {"a link to no target, javascript: and no href are text",
       "<a href='#none'>a</a> <a href='javascript:x()'>b</a> <a>c</a>",
       "a b c"},
      {"a link around blocks links each piece of text",
       "<a href='u'><p>a</p><p>b</p></a>", "\\twlink{u}{a}\n\n\\twlink{u}{b}"},
  });
}

// A link whose target is never written points nowhere in the PDF (pdflatex
// warns "name{...} has been referenced but does not exist"): a target with
// no content after it on its page, or in its table row, is still written.
TEST(Html5Writer, EveryLinkedTargetIsWritten) {
  // Each page puts its target where nothing follows it: at the end of a paragraph, in the last
  // cell of a table or row, at the end of a list item, at the end of a heading, or in a header
  // cell.
  const char* pages[] = {
      "<a href='#end'>go</a><p>text<span id='end'></span>",
      "<a href='#c'>go</a><table><tr><td>a<td><span id='c'></span></table>",
      "<a href='#c'>go</a><table><tr><td>a<td><span id='c'></span></tr>"
      "<tr><td>b</table><p>after",
      "<a href='#i'>go</a><ul><li>x<span id='i'></span></ul>",
      "<a href='#h'>go</a><h2>t<span id='h'></span></h2>",
      "<a href='#th'>go</a><table><thead><tr><th id='th'>h<th>i</thead>"
      "<tr><td>a<td>b</table>",
  };
  for (const char* page : pages) {
    std::string body = body_of(page);
    // Finds the first link in the body. ASSERT stops the case if there is none, since there would
    // be no name to look for.
    std::size_t link = body.find("\\hyperlink{");
    ASSERT_NE(link, std::string::npos) << page;
    // Offset 11 skips "\hyperlink{"; the target's name runs up to the next closing brace.
    std::string name = body.substr(link + 11, body.find('}', link) - link - 11);
    // A \hypertarget with that same name must appear somewhere in the body.
    EXPECT_NE(body.find("\\hypertarget{" + name + "}"), std::string::npos)
        << page << "\n"
        << body;
  }
}

// TeX sets a heading's argument as one paragraph it cannot break across
// pages: past max_paragraph_bytes its words, and the rest of a word that
// long, are dropped (a heading of 100 KB stops pdflatex).
TEST(Html5Writer, AHeadingKeepsWithinAParagraphsSize) {
  std::string words;
  // 30000 copies of "lorem " make 180000 bytes of short words.
  for (int i = 0; i < 30000; ++i) words += "lorem ";
  // The three headings are one word of 200000 bytes, many short words, and a single long word
  // between two short ones, so both the word cut and the dropping of words are exercised.
  for (const std::string& text : {std::string(200000, 'x'), words,
                                  "a" + std::string(200000, 'x') + " b"}) {
    std::string body = body_of("<h2>" + text + "</h2><p>after");
    // Whatever was dropped, the whole body stays within a paragraph's size plus a small margin for
    // the markup around it.
    EXPECT_LT(body.size(), max_paragraph_bytes + 1000) << body.substr(0, 80);
    // "}" followed by "\nafter" shows that the heading's argument was closed and the next
    // paragraph was still written.
    EXPECT_NE(body.find("}\nafter"), std::string::npos) << body.substr(0, 80);
  }
}

// The writer passes over a hidden element and what it holds: an id there
// is no target, and a link to it is its text, not a jump to nowhere.
TEST(Html5Writer, LinksToAnIdInAHiddenElementAreText) {
  // Each id sits where the writer writes nothing: in a button, under a hidden attribute (on an
  // ancestor or on the element itself), in svg, or in a dialog.
  const char* pages[] = {
      "<a href='#b'>go</a><button>x<span id='b'>y</span></button>",
      "<a href='#h'>go</a><div hidden><p id='h'>x</div>",
      "<a href='#h'>go</a><p id='h' hidden>x",
      "<a href='#s'>go</a><svg><g id='s'></g></svg>",
      "<a href='#d'>go</a><dialog><p id='d'>x</dialog>",
  };
  for (const char* page : pages) {
    std::string body = body_of(page);
    // No jump is written, because its target would not exist in the PDF.
    EXPECT_EQ(body.find("\\hyperlink"), std::string::npos) << page << "\n"
                                                           << body;
    // The link's own text is still written as plain text.
    EXPECT_NE(body.find("go"), std::string::npos) << page << "\n" << body;
  }
}

// longtable sets its head again on every page: a target written there
// would be defined once per page ("destination with the same identifier"),
// and a footnote's mark too; a table in a header cell, set as text, is
// part of the head.
TEST(Html5Writer, TargetsInATableHeadGoToItsBody) {
  // The target is an id on a header cell, an id on a table whose header holds a nested table, or
  // an id inside that nested table's cell.
  const char* pages[] = {
      "<a href='#th'>go</a><table><thead><tr><th id='th'>h<th>i</thead>"
      "<tr><td>a<td>b</table>",
      "<a href='#th'>go</a><table id='th'><thead><tr><th><table><tr><td>x"
      "</table><th>i</thead><tr><td>a<td>b</table>",
      "<a href='#th'>go</a><table><thead><tr><th><table><tr><td id='th'>x"
      "</table><th>i</thead><tr><td>a<td>b</table>",
  };
  for (const char* page : pages) {
    std::string body = body_of(page);
    // tw.0 is the only target in each page. It must be written once, and after \endhead, so that
    // it lands in the table's body rather than in the head that longtable repeats.
    std::size_t target = body.find("\\hypertarget{tw.0}");
    ASSERT_NE(target, std::string::npos) << page << "\n" << body;
    EXPECT_GT(target, body.find("\\endhead")) << page << "\n" << body;
  }
  writer_options options;
  // With url_footnotes on, a web link in the head would otherwise get a footnote. The nested table
  // in the header cell is part of the head, so no \footnote is written anywhere.
  options.url_footnotes = true;
  std::string body = body_of(
      "<table><thead><tr><th><table><tr><td><a href='http://h/'>x</a>"
      "</table><th>i</thead><tr><td>a<td>b</table>",
      options);
  EXPECT_EQ(body.find("\\footnote"), std::string::npos) << body;
}

// In the rows, a scheme is recognised regardless of case, and only after tab, CR and LF are
// removed from the href and leading white space is skipped. A colon after a slash ("./run:x"), or
// after a first character that is a digit ("1a:b"), does not make a scheme, so those links stay
// relative.
TEST(Html5Writer, OnlyLinksAReaderExpectsAreLinks) {
  // A PDF viewer follows "run:" by starting a program and "file:" or a
  // relative link read as a file by opening a local document: those are
  // text. Relative links are URI actions (\twlink), not \href's GoToR.
  expect_bodies({
      {"the web's schemes, in any case",
       "<a href='https://h/'>a</a> <a href='HTTP://h/'>b</a> "
       "<a href='ftp://h/f'>c</a> <a href='MailTo:x@h'>d</a>",
       "\\href{https://h/}{a} \\href{HTTP://h/}{b} \\href{ftp://h/f}{c} "
       "\\href{MailTo:x@h}{d}"},
      {"launching, local files and any other scheme are text",
       "<a href='run:/usr/bin/xterm'>a</a> <a href='file:///etc/passwd'>b</a> "
       "<a href='data:text/html,x'>c</a> <a href='vbscript:x'>d</a> "
       "<a href='jar:x!/'>e</a>",
       "a b c d e"},
      {"tabs and line breaks inside a scheme do not hide it",
       "<a href='r&#10;un:/bin/sh'>a</a> <a href=' &#9;jav&#13;ascript:x'>b</a>"
       " <a href='fi\tle:/x'>c</a>",
       "a b c"},
      {"relative links, with colons after the first path character",
       "<a href='page.html#s'>a</a> <a href='guide/'>b</a> "
       "<a href='other.pdf'>c</a> <a href='./run:x'>d</a> <a href='1a:b'>e</a>",
       "\\twlink{page.html\\#s}{a} \\twlink{guide/}{b} \\twlink{other.pdf}{c} "
       "\\twlink{./run:x}{d}\n\\twlink{1a:b}{e}"},
      {"an empty href or a lone # is text", "<a href=''>a</a> <a href=#>b</a>",
       "a b"},
  });
}

TEST(Html5Writer, LinksOnPaper) {
  // Paper cannot be clicked: a link whose text is not its URL shows the URL
  // in a footnote, where a footnote can go. A link to the page's own file
  // with a fragment jumps inside the document, as "#id" does.
  writer_options options;
  // Footnotes are on, and the page's own file name is set. Links to that file with a fragment can
  // then jump inside the document.
  options.url_footnotes = true;
  options.page_file = "struct.Vec.html";
  expect_bodies(
      {
          {"a link's URL in a footnote, breakable after its punctuation",
           "<a href='https://h.org/a_b?x=1'>docs</a>.",
           "\\href{https://h.org/a\\_b?x=1}{docs}\\footnote{\\href{https://"
           "h.org/a\\_b?x=1}{https:/\\allowbreak{}/\\allowbreak{}%\nh."
           "\\allowbreak{}org/\\allowbreak{}a\\_\\allowbreak{}b?\\allowbreak{}"
           "x=\\allowbreak{}1}}."},
          {"none when the text is the URL, with or without its scheme or "
           "final slash",
           "<a href='https://h.org/'>https://h.org/</a> <a "
           "href='http://h.org/x/'>H.org/x</a> <a "
           "href='mailto:a@h.org'>a@h.org</a>",
           "\\href{https://h.org/}{https://h.org/} \\href{http://h.org/x/}"
           "{H.org/x} \\href{mailto:a@h.org}{a@h.org}"},
          {"none for a link that shows nothing, a relative or in-page link",
           "<a href='http://h/'></a><a href='other.html'>o</a> <a "
           "href='#t'>t</a><p id=t>z",
           "\\twlink{other.html}{o} "
           "\\hyperlink{tw.0}{t}\n\n\\hypertarget{tw.0}{}z"},
          {"none in a heading, whose title moves to the contents",
           "<h2><a href='http://h/'>x</a></h2>",
           "\\section*{\\protect\\href{http://h/}{x}}\n"},
          {"the page's own file with a fragment jumps; a missing target or "
           "another page is a link out",
           "<a href='struct.Vec.html#push'>a</a> <a href='./struct.Vec.html#"
           "none'>b</a> <a href='vec.html#push'>c</a><p id=push>z",
           "\\hyperlink{tw.0}{a} \\twlink{./struct.Vec.html\\#none}{b} "
           "\\twlink{vec.html\\#push}{c}\n\n\\hypertarget{tw.0}{}z"},
      },
      options);
  // In a table, a body cell's footnote goes to the foot of the page
  // (longtable keeps it); a header row repeats on every page and gets none.
  std::string table = body_of(
      "<table><tr><th><a href='http://h/'>head</a><tr><td><a "
      "href='http://c/'>cell</a></table>",
      options);
  // The header row repeats on every page, so its link gets no footnote.
  EXPECT_EQ(table.find("\\footnote{\\href{http://h/}"), std::string::npos)
      << table;
  // The body cell's link is written once, so it gets its footnote.
  EXPECT_NE(table.find("\\footnote{\\href{http://c/}"), std::string::npos)
      << table;
  // With footnotes off, the same kind of link is only the \href.
  options.url_footnotes = false;
  expect_bodies({{"--link-urls=none", "<a href='http://h/'>x</a>",
                  "\\href{http://h/}{x}"}},
                options);
}

TEST(Html5Writer, Images) {
  writer_options options;
  // The resolver accepts only "ok.png". Every other src yields nullopt, so that image is written
  // as its alt text, collapsed and in brackets.
  options.images = [](std::string_view src) -> std::optional<std::string> {
    if (src == "ok.png") return std::string("ok.png");
    return std::nullopt;
  };
  // An image that is the only content of its paragraph is centred and ended with \par, even when
  // it sits inside a link. A heading gets the alt text even for an includable image. A link around
  // text and an image is split into two \href pieces, as the expected bodies show.
  expect_bodies(
      {
          {"an includable image, alone in its paragraph: centred",
           "<img src=ok.png alt=x>", "{\\centering\\twimage{ok.png}\\par}"},
          {"any other is its alt text in brackets",
           "<img src=no.gif alt=' a  b '>", "[a b]"},
          {"no alt text, nothing", "<img src=no.gif>x", "x"},
          {"alt text in a style that wraps each word is closed before a "
           "paragraph",
           "<u><img src=no.gif alt='a b'></u><p>x",
           "[\\underline{a} \\underline{b}]\n\nx"},
          {"in a heading, the alt text", "<h1><img src=ok.png alt=t></h1>",
           "\\section*{[t]}\n"},
          {"an image that is a link is inside the link",
           "<a href=http://h/>a <img src=ok.png> b</a>",
           "\\href{http://h/}{a} \\href{http://h/}{\\twimage{ok.png} b}"},
          {"a centred one too, the paragraph ended after the link",
           "<p><a href=http://h/><img src=ok.png></a>",
           "{\\centering\\href{http://h/}{\\twimage{ok.png}}\\par}"},
      },
      options);
}

TEST(Html5Writer, LinksAreCountedWhenTheyShowSomething) {
  writer_options options;
  // This resolver turns every src into a path, so every image shows something, even one with an
  // empty alt.
  options.images = [](std::string_view) { return std::string("ok.png"); };
  // Each case holds a page and the internal and external link counts expected from it.
  struct {
    const char* html;
    std::size_t internal, external;
  } cases[] = {
      {"<a href=http://h/>a</a><a href=#x>b</a><p id=x>", 1, 1},
      {"<a href=http://h/><img src=a.png></a>", 0, 1},
      {"<a href=http://h/></a><a href=http://h/> </a><a href=#x></a><p id=x>",
       0, 0},
      {"<a href=http://h/><img src=a.png alt=''></a>", 0, 1},
  };
  // write_body is called directly here, unlike in body_of, because the counts are in the report it
  // returns.
  for (const auto& c : cases) {
    html5::document doc = html5::parse_document(c.html);
    std::string latex;
    byte_sink out(latex);
    writer_report report = write_body(doc, out, options);
    EXPECT_EQ(report.internal_links, c.internal) << c.html;
    EXPECT_EQ(report.external_links, c.external) << c.html;
  }
}

TEST(Html5Writer, Tables) {
  // In the expected body, the first row gives two columns with shares 0.5000 each, written as
  // \twword and \twpiece lines for each column before \twfit. The header row ends with \endhead.
  // colspan=2 becomes a \multicolumn as wide as both columns plus 2\tabcolsep. rowspan=2 leaves
  // the cell below empty ("&d"). A nested table's cells become the outer cell's words: "a b".
  expect_bodies({
      {"header rows repeat, colspan is a multicolumn, rowspan an empty "
       "cell below",
       "<table><tr><th>h<th>i<tr><td colspan=2>a<tr><td rowspan=2>b<td>c"
       "<tr><td>d</table>",
       "\\begingroup\\twtable{2}{0}{0.5000,0.5000}%\n"
       "\\twword{1}{{\\bfseries h}}%\n\\twword{1}{b}%\n"
       "\\twword{2}{{\\bfseries i}}%\n\\twword{2}{c}%\n"
       "\\twword{2}{d}%\n"
       "\\twpiece{1}{{\\bfseries h}}%\n\\twpiece{1}{b}%\n"
       "\\twpiece{2}{{\\bfseries i}}%\n\\twpiece{2}{c}%\n"
       "\\twpiece{2}{d}%\n"
       "\\twfit\n\\begin{longtable}{P{1}P{2}}\n"
       "{}\\bfseries h&\\bfseries i\\tabularnewline\n\\hline\n\\endhead\n"
       "\\multicolumn{2}{>{\\raggedright\\arraybackslash}p{\\dimexpr"
       "\\twcw{1}+\\twcw{2}+2\\tabcolsep\\relax}}{a}\\tabularnewline\n"
       "{}b&c\\tabularnewline\n&d\\tabularnewline\n"
       "\\end{longtable}\\endgroup\n"},
      {"a table in a cell is text in the cell",
       "<table><tr><td><table><tr><td>a<td>b</table></table>",
       "\\begingroup\\twtable{1}{0}{1.0000}%\n"
       "\\twword{1}{a}%\n\\twword{1}{b}%\n"
       "\\twpiece{1}{a}%\n\\twpiece{1}{b}%\n"
       "\\twfit\n\\begin{longtable}{P{1}}\n{}a b\\tabularnewline\n"
       "\\end{longtable}\\endgroup\n"},
  });
}

TEST(Html5Writer, ATableLayingOutAPageIsWrittenAsItsCells) {
  std::string menu, text;
  // 40 short paragraphs in one cell and 600 words in the other: a page laid out in two columns.
  for (int i = 0; i < 40; ++i) menu += "<p>entry " + std::to_string(i);
  for (int i = 0; i < 600; ++i) text += "word ";
  std::string body =
      body_of("<table><tr><td>" + menu + "<td>" + text + "</table>");
  // A table like this is not written as a longtable at all.
  EXPECT_EQ(body.find("longtable"), std::string::npos) << body;
  // Its cells are written one after the other: the last menu entry, then a paragraph break, then
  // the text.
  EXPECT_NE(body.find("entry 39\n\nword word"), std::string::npos);
}

TEST(Html5Writer, ARowTallerThanAPageInLinesIsWrittenAsText) {
  // A longtable row cannot break across pages: what runs off the page is
  // lost. Short lines count as lines, not as the bytes they hold.
  struct tall_cell {
    const char* what;
    std::string html;
  };
  // Each cell is tall either in lines (paragraphs, breaks, preformatted lines, items, nested rows)
  // or in images, even where its bytes are few.
  const std::vector<tall_cell> cells = {
      {"paragraphs", numbered("<p>", "", 100)},
      {"line breaks", numbered("", "<br>", 200)},
      {"preformatted lines", "<pre>" + numbered("", "\n", 200) + "</pre>"},
      {"list items", "<ul>" + numbered("<li>", "", 200) + "</ul>"},
      {"rows of a table inside",
       "<table>" + numbered("<tr><td>", "", 100) + "</table>"},
      {"images", repeated("<img src=ok.png>", 4)},
  };
  writer_options images;
  // Every image is includable, so the four images in a cell take their full height.
  images.images = [](std::string_view) -> std::optional<std::string> {
    return std::string("ok.png");
  };
  for (const tall_cell& cell : cells) {
    std::string body =
        body_of("<table><tr><td>a<td>" + cell.html + "<td>b</table>", images);
    // The outer row is text; a table inside may then be a longtable of
    // its own, whose rows break across pages.
    EXPECT_EQ(body.find("{}a&"), std::string::npos) << cell.what;
    EXPECT_NE(body.find('b'), std::string::npos) << cell.what;
  }
  // 20 short lines fit on a page, so this table stays a longtable.
  std::string short_lines =
      body_of("<table><tr><td>a<td>" + numbered("", "<br>", 20) + "</table>");
  EXPECT_NE(short_lines.find("longtable"), std::string::npos)
      << "twenty lines fit on a page";
  // An image alone in a cell is written with \twimage[0.25], a quarter of the page at most.
  EXPECT_NE(body_of("<table><tr><td><img src=ok.png></table>", images)
                .find("\\twimage[0.25]{ok.png}"),
            std::string::npos)
      << "an image in a cell takes at most a quarter of the page";
}

TEST(Html5Writer, LongRunsOfLineBreaksAreSplitIntoParagraphs) {
  // TeX breaks a paragraph in time that grows with the square of its
  // forced line breaks; the split must not look like a paragraph break.
  for (const std::string& html :
       {repeated("<br>", 2000), repeated("x<br>", 2000),
        "<pre>" + repeated("x\n", 2000) + "</pre>"}) {
    std::string body = body_of(html);
    // lines counts the \newline breaks since the last \par; most keeps the largest such run.
    std::size_t most = 0, lines = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
      if (body.compare(at, 8, "\\newline") == 0) most = std::max(most, ++lines);
      if (body.compare(at, 4, "\\par") == 0) lines = 0;
    }
    // A paragraph holds at most 500 forced breaks, so 2000 breaks are split across at least four
    // paragraphs.
    EXPECT_LE(most, 500u) << html.substr(0, 20);
    // The split is made without a blank line, so it does not look like a paragraph break.
    EXPECT_EQ(body.find("\n\n"), std::string::npos) << "no blank line";
  }
}

TEST(Html5Writer, ATableTheParserCouldNotNestIsWrittenAsText) {
  // Past the depth limit the tree builder inserts a table's row, cell and
  // text as siblings; rows cannot be followed there, words must stay.
  std::string deep;
  // 507 nested divs push the table past the parser's depth limit.
  for (int i = 0; i < 507; ++i) deep += "<div>";
  std::string body = body_of(deep + "<table><td>a<caption>c</table>");
  // The table is written as plain text, not as a longtable.
  EXPECT_EQ(body.find("longtable"), std::string::npos) << body;
  // Both the cell's text and the caption's text are kept.
  EXPECT_NE(body.find('a'), std::string::npos) << body;
  EXPECT_NE(body.find('c'), std::string::npos) << body;
}

TEST(Html5Writer, TablesAsTextOnTwoColumnPages) {
  writer_options options;
  // With tables_as_text set, each row becomes a paragraph with its cells joined by a space, as the
  // expected "a b\n\nc" shows.
  options.tables_as_text = true;
  expect_bodies({{"longtable refuses two-column pages",
                  "<table><tr><td>a<td>b<tr><td>c</table>", "a b\n\nc"}},
                options);
}

TEST(Html5Writer, TablePlanCapsColumns) {
  std::string html = "<table><tr>";
  // The row holds 60 cells, numbered 0 to 59.
  for (int i = 0; i < 60; ++i) html += "<td>" + std::to_string(i);
  html += "</table>";
  std::string body = body_of(html);
  std::size_t ampersands = 0;
  for (char c : body) ampersands += c == '&';
  // The row has one fewer & than max_table_columns, so exactly that many columns are written
  // however many cells the row has.
  EXPECT_EQ(ampersands, max_table_columns - 1) << body;
  // A "%" at the end of a line is TeX's comment, which swallows the line break. Dropping each
  // "%\n" joins the lines as TeX reads them.
  std::string joined;  // the lines as TeX reads them: "%" and a line end
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (body.compare(at, 2, "%\n") == 0) {
      ++at;
    } else {
      joined += body[at];
    }
  }
  // The cells past the last column go into the last column, each after a \newline, down to the
  // final cell, 59.
  EXPECT_NE(joined.find("\\newline 59"), std::string::npos) << body;
}

TEST(Html5Writer, OutputLinesAndParagraphsStayWithinTexLimits) {
  // 60000 bytes of words, 30000 tildes that form a single word, and a pre line of 5000 characters.
  std::string words, tildes(30000, '~');
  for (int i = 0; i < 30000; ++i) words += "w ";
  std::string body = body_of("<p>" + words + "<p>" + tildes + "<pre>" +
                             std::string(5000, 'x') + "</pre>");
  std::size_t longest = 0, line = 0;
  for (char c : body) {
    // Counts the length of the current line and keeps the longest one seen.
    line = c == '\n' ? 0 : line + 1;
    longest = std::max(longest, line);
  }
  // Every line, including the one holding the 30000 tildes, stays under 4000 bytes.
  EXPECT_LT(longest, 4000u) << "TeX's input buffer holds 200000 bytes";
  std::size_t first_break = body.find("\n\n");
  ASSERT_NE(first_break, std::string::npos);
  // The first paragraph, 60000 bytes of source, is written with no blank line inside it before
  // 70000 bytes.
  EXPECT_LT(first_break, 70000u) << "a paragraph must fit TeX's memory";
  // A line that breaks inside the tilde word ends with "%", so no space enters the word there.
  EXPECT_NE(body.find("\\textasciitilde{}%\n"), std::string::npos)
      << "a line ends inside a word with a comment";
  // Right after such a line end, \allowbreak lets TeX break the word where a line cannot hold it.
  EXPECT_NE(body.find("\\textasciitilde{}%\n\\allowbreak{}\\textasciitilde{}"),
            std::string::npos)
      << "a word longer than a line may break";
}

/// A page's whole document, preamble included.
std::string document_of(std::string html, writer_options options = {}) {
  html5::document doc = html5::parse_document(std::move(html));
  std::string latex;
  byte_sink out(latex);
  // The escaping state for the title is kept apart from the body, which write_body escapes on its
  // own.
  escape_state title_escape;
  // The preamble is built from default document options and the page's own metadata. Its title
  // block is where long titles and authors are tested below.
  write_preamble(out, document_options{}, read_metadata(doc), title_escape);
  write_body(doc, out, options);
  write_closing(out, document_options{});
  out.flush();
  return latex;
}

TEST(Html5Writer, EveryKindOfOutputIsWrittenInLinesTexCanRead) {
  // TeX stops at a line longer than its input buffer (200000 bytes): each
  // of these pages once made one. A line may exceed max_output_line by one
  // unbroken piece (a URL of up to 4096 bytes, a path, a table's column
  // list), never by the page's size.
  writer_options images;
  // Every image is includable, so runs of images are written as images rather than as alt text.
  images.images = [](std::string_view) -> std::optional<std::string> {
    return std::string("ok.png");
  };
  // An id of 110000 bytes, used both as a target and in a link, is longer than half of TeX's input
  // buffer.
  std::string long_id(110000, 'i');
  struct shape {
    const char* what;
    std::string html;
  };
  // Each page repeats one kind of output thousands of times. Without line breaks between the
  // repeats, that output alone would make a line far past the buffer.
  const std::vector<shape> shapes = {
      {"a title of backslashes", "<title>" + std::string(12600, '\\')},
      {"an author of one long word",
       "<meta name=author content='" + std::string(300000, 'a') + "'>"},
      {"an author of many words",
       "<meta name=author content='" + repeated("ab ", 100000) + "'>"},
      {"alt text of emoji",
       "<img alt='" + repeated("\xF0\x9F\x98\x80", 11800) + "'>"},
      {"alt text of backslashes",
       "<img alt='" + std::string(30000, '\\') + "'>"},
      {"empty cells in a row", "<table><tr>" + repeated("<td>", 10100)},
      {"cells past the last column", "<table><tr>" + repeated("<td>x", 10100)},
      {"images side by side", repeated("<img src=ok.png>", 13500)},
      {"anchors with links", numbered("<a id=t", "></a>", 12000) +
                                 numbered("<a href=#t", ">x</a>", 12000)},
      {"a long id used as a link target",
       "<a href=#" + long_id + ">x</a><p id=" + long_id + ">y"},
      {"word breaks", repeated("a<wbr>", 30000)},
      {"spaces in preformatted text", "<pre>" + std::string(100000, ' ')},
      {"nested quotations", repeated("<q>", 12000) + "x"},
      {"rules", repeated("<hr>", 20000)},
  };
  for (const shape& page : shapes) {
    std::string latex = document_of(page.html, images);
    std::size_t longest = 0, line = 0;
    for (char c : latex) {
      line = c == '\n' ? 0 : line + 1;
      longest = std::max(longest, line);
    }
    // The margin of 5000 leaves room for one unbroken piece of up to 4096 bytes past
    // max_output_line.
    EXPECT_LT(longest, max_output_line + 5000) << page.what;
  }
}

TEST(Html5Writer, ATitleBlockTooLongForAPageIsCutAndWrittenWhole) {
  // \maketitle sets its block in one box: what does not fit on the first
  // page is lost, so a long title or author is cut there and follows whole.
  std::string author = numbered("a", " ", 3000);
  std::string latex =
      document_of("<meta name=author content='" + author + "'>");
  std::size_t block = latex.find("\\author{");
  std::size_t whole = latex.find("\\maketitle");
  ASSERT_NE(block, std::string::npos);
  ASSERT_NE(whole, std::string::npos);
  // The author in the block is cut and ends with "...}}".
  EXPECT_NE(latex.find("...}}", block), std::string::npos)
      << "cut in the block";
  // The cut author comes before \maketitle.
  EXPECT_LT(latex.find("...}}", block), whole);
  // After \maketitle the author is written again in full, down to the last word, a2999.
  EXPECT_NE(latex.find("a2999", whole), std::string::npos) << "whole after it";
  std::string short_one = document_of("<meta name=author content='Ann B'>");
  // "Ann B" fits, so it appears only in the block, not again after \maketitle.
  EXPECT_EQ(short_one.find("Ann B", short_one.find("\\maketitle")),
            std::string::npos)
      << "a short author is in the block only";
}

TEST(Html5Writer, PageMetadata) {
  html5::document doc = html5::parse_document(
      "<title> A\n  title </title><meta name=AUTHOR content=' Ann  B '>");
  page_metadata meta = read_metadata(doc);
  EXPECT_EQ(meta.title, "A title");
  EXPECT_EQ(meta.author, "Ann B");
  EXPECT_FALSE(meta.has_math);
  EXPECT_TRUE(
      read_metadata(html5::parse_document("<math><mi>x</mi></math>")).has_math);
}

// The formulas themselves are html5/math's (mathml_to_latex_test.cpp);
// here, where the writer puts them.
TEST(Html5Writer, Math) {
  // In a heading the formula is inline with \displaystyle and wrapped in \texorpdfstring, with its
  // text for the bookmarks. In a link it is never displayed. mtext and characters with no math
  // form take the text's own escaping, down to \twmissing. An empty mrow writes nothing.
  expect_bodies({
      {"inline, in the text's flow", "<p>a <math><mi>x</mi></math>, b",
       "a \\(x\\), b"},
      {"displayed in a paragraph", "<p>a<math display=block><mi>x</mi></math>b",
       "a\\[x\\]b"},
      {"a heading: inline in display style, its text for the bookmarks",
       "<h1>On <math display=block><msub><mi>&alpha;</mi><mn>1</mn></msub>"
       "</math></h1>",
       "\\section*{On \\texorpdfstring{\\(\\displaystyle {\\alpha}_{1}\\)}{"
       "\\texorpdfstring{\\ensuremath{\\alpha}}{\xCE\xB1} 1}%\n}\n"},
      {"a link's text: in the link, never displayed",
       "<a href='#t'><math display=block><mi>y</mi></math></a><p id=t>",
       "\\hyperlink{tw.0}{\\(\\displaystyle "
       "y\\)}\\par\\nointerlineskip\\hbox{\\hypertarget{tw.0}{}}"},
      {"characters without a math form: the text's own escaping",
       "<math><mtext>50% &amp; ~</mtext><mi>&#x1F600;</mi></math>",
       "\\(\\text{50\\% \\& \\textasciitilde{}}\\text{\\twmissing{1F600}}\\)"},
      {"an empty formula writes nothing", "<p>a<math><mrow></mrow></math>b",
       "ab"},
  });
  writer_options numbered;
  numbered.numbered_headings = true;
  // The short title keeps the formula's text, x, and leaves out the annotation's "\x".
  expect_bodies(
      {
          {"a numbered heading's short title leaves the annotation out",
           "<h2><math><semantics><mi>x</mi><annotation>\\x</annotation>"
           "</semantics></math></h2>",
           "\\section[x]{\\texorpdfstring{\\(x\\)}{x}}\n"},
      },
      numbered);
  std::string large = "<math>";
  // A formula of 30000 identifiers, too large for TeX to set.
  for (int i = 0; i < 30000; ++i) large += "<mi>x</mi>";
  large += "</math>";
  std::string body = body_of(large);
  // It is not written in math mode at all.
  EXPECT_EQ(body.find("\\("), std::string::npos)
      << "a formula too large for TeX is its text";
  // Instead its identifiers are written as text separated by spaces.
  EXPECT_NE(body.find("x x x x"), std::string::npos);
}

}  // namespace
}  // namespace tagweave::latex2e
