// MathML to LaTeX math, element by element: the LaTeX each small formula
// gives, exactly; malformed and deep trees; what a hostile page cannot
// make the converter write. Whether the LaTeX compiles is pdflatex's to
// say (testing/math-formulas, testing/compile-random).
#include "html5/math/mathml_to_latex.h"

#include "html5/math/math_characters.h"
#include "html5/tree/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tagweave::math {
namespace {

/// Text escaping as a stand-in for the writer's: the text as it is, so
/// that the tests see what goes to text mode.
void mark_text(std::string& out, std::string_view text) { out += text; }

// Returns the lowest node id that is an element named math in the MathML namespace, and no_node
// when the parse produced none. Element names alone would not do, because only the namespace tells
// MathML's math apart from any other element of that name.
html5::node_id first_math(const html5::document& doc) {
  for (html5::node_id n = 0; n < doc.size(); ++n) {
    if (doc[n].kind == html5::node_kind::element &&
        doc[n].space == html5::element_namespace::mathml &&
        doc[n].name == html5::tag::math) {
      return n;
    }
  }
  return html5::no_node;
}

// Parses the fragment after an opening p, so the math element sits inside a paragraph as it would
// on a page. mark_text passes text through unchanged, so whatever went to text mode shows in the
// result exactly as the converter handed it over.
std::optional<std::string> convert(const std::string& mathml) {
  html5::document doc = html5::parse_document("<p>" + mathml);
  html5::node_id math = first_math(doc);
  EXPECT_NE(math, html5::no_node) << mathml;
  return mathml_to_latex(doc, math, mark_text);
}

// One exact expectation. what labels a failure, mathml is the markup parsed by convert, and latex
// is the whole expected result, compared byte for byte.
struct math_case {
  const char* what;
  const char* mathml;
  const char* latex;
};

// A result of nothing becomes "(none)", which no expected LaTeX here equals, so a refused formula
// fails its case and is named in the message. EXPECT rather than ASSERT lets every case of a list
// report, not just the first that fails.
void expect_latex(const std::vector<math_case>& cases) {
  for (const math_case& c : cases) {
    EXPECT_EQ(convert(c.mathml).value_or("(none)"), c.latex) << c.what << "\n"
                                                             << c.mathml;
  }
}

// Exact strings pin the spacing rules, too. "\\alpha x" shows that a space follows a control word
// only when a letter comes next, and "f{}'" shows that a prime beside a letter is kept apart from
// it by an empty group.
TEST(MathmlToLatex, Tokens) {
  expect_latex({
      {"a letter is italic, as TeX sets it", "<math><mi>x</mi></math>", "x"},
      {"a longer identifier is upright", "<math><mi>abc</mi></math>",
       "\\mathrm{abc}"},
      {"a function's name before U+2061 is an operator",
       "<math><mi>sin</mi><mo>&#x2061;</mo><mi>x</mi></math>",
       "\\operatorname{sin}x"},
      {"mathvariant normal sets one letter upright",
       "<math><mi mathvariant=normal>d</mi></math>", "\\mathrm{d}"},
      {"numbers and operators", "<math><mn>3.5</mn><mo>+</mo><mn>2</mn></math>",
       "3.5+2"},
      {"an operator's name", "<math><mo>lim</mo></math>",
       "\\operatorname{lim}"},
      {"characters through the math table",
       "<math><mi>&alpha;</mi><mo>&le;</mo><mi>&#x211D;</mi></math>",
       "\\alpha\\leq\\mathbb{R}"},
      {"characters converters write for an amssymb command",
       "<math><mi>&#x2300;</mi><mi>&#x25AB;</mi><mo>&#x2305;</mo></math>",
       "\\varnothing\\square\\barwedge"},
      {"a control word never runs into a letter",
       "<math><mi>&alpha;</mi><mi>x</mi></math>", "\\alpha x"},
      {"a character without a math form is text",
       "<math><mi>&#x4E2D;</mi></math>", "\\text{\xE4\xB8\xAD}"},
      {"mtext is text, its white space collapsed",
       "<math><mtext>  if  and only\nif </mtext></math>",
       "\\text{if and only if}"},
      {"ms has its quotes", "<math><ms>ab</ms></math>", "\\text{\"ab\"}"},
      {"mspace by its width",
       "<math><mi>a</mi><mspace width=0.167em /><mi>b</mi>"
       "<mspace width=1em /><mi>c</mi></math>",
       "a\\,b\\quad c"},
      {"a prime beside its letter, and in a script",
       "<math><mi>f</mi><mo>&prime;</mo><msup><mi>g</mi><mo>&prime;</mo>"
       "</msup></math>",
       "f{}'{g}^{\\prime}"},
      {"mathvariant on runs of letters",
       "<math><mi mathvariant=bold>ab1</mi><mi mathvariant=double-struck>"
       "N</mi><mi mathvariant=fraktur>g</mi></math>",
       "\\mathbf{ab1}\\mathbb{N}\\mathfrak{g}"},
      {"an alphabet without the character leaves it alone",
       "<math><mi mathvariant=double-struck>x</mi></math>", "x"},
      {"mstyle's mathvariant reaches its tokens",
       "<math><mstyle mathvariant=bold><mi>v</mi><mi>&alpha;</mi></mstyle>"
       "</math>",
       "\\mathbf{v}\\boldsymbol{\\alpha}"},
  });
}

// The fence cases split on what the fences enclose. A fraction, a root, a large operator, a table
// or limits stacked on a base get \left and \right. Letters, scripts, accents and a bevelled
// fraction keep their fences at natural size, and a minsize chooses among \big and its larger
// forms.
TEST(MathmlToLatex, Layout) {
  expect_latex({
      {"fraction", "<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
       "\\frac{a}{b}"},
      {"a stack without a rule",
       "<math><mfrac linethickness=0><mi>n</mi><mi>k</mi></mfrac></math>",
       "\\genfrac{}{}{0pt}{}{n}{k}"},
      {"roots",
       "<math><msqrt><mi>x</mi></msqrt><mroot><mi>y</mi><mn>3</mn>"
       "</mroot></math>",
       "\\sqrt{x}\\sqrt[{3}]{y}"},
      {"scripts",
       "<math><msub><mi>a</mi><mi>i</mi></msub><msup><mi>e</mi><mi>x</mi>"
       "</msup><msubsup><mi>b</mi><mn>0</mn><mn>2</mn></msubsup></math>",
       "{a}_{i}{e}^{x}{b}_{0}^{2}"},
      {"a large operator keeps its limits",
       "<math><munderover><mo>&sum;</mo><mi>i</mi><mi>n</mi></munderover>"
       "<msubsup><mo>&int;</mo><mn>0</mn><mn>1</mn></msubsup></math>",
       "\\sum\\displaylimits_{i}^{n}\\int_{0}^{1}"},
      {"an integral's limits do not move",
       "<math><munder><mo>&int;</mo><mi>D</mi></munder></math>",
       "\\int\\limits_{D}"},
      {"limits under a named operator",
       "<math><munder><mo>lim</mo><mi>x</mi></munder></math>",
       "\\operatorname{lim}\\displaylimits_{x}"},
      {"accents, narrow and wide",
       "<math><mover><mi>x</mi><mo>^</mo></mover><mover><mrow><mi>x</mi>"
       "<mi>y</mi></mrow><mo>&#xAF;</mo></mover><mover><mi>v</mi>"
       "<mo>&#x20D7;</mo></mover></math>",
       "\\hat{x}\\overline{xy}\\vec{v}"},
      {"braces over and under",
       "<math><mover><mover><mi>a</mi><mo>&#x23DE;</mo></mover><mi>n</mi>"
       "</mover><munder><mi>b</mi><mo>&#x23DF;</mo></munder></math>",
       "\\overset{n}{\\overbrace{a}}\\underbrace{b}"},
      {"scripts over and under anything else",
       "<math><munderover><mi>x</mi><mi>a</mi><mi>b</mi></munderover>"
       "</math>",
       "\\underset{a}{\\overset{b}{x}}"},
      {"multiscripts",
       "<math><mmultiscripts><mi>X</mi><mi>a</mi><none/><mi>b</mi><mi>c</mi>"
       "<mprescripts/><mi>p</mi><mi>q</mi></mmultiscripts></math>",
       "{}_{p}^{q}{X}_{a}^{}{}_{b}^{c}"},
      {"stretchy fences around tall content",
       "<math><mrow><mo>(</mo><mfrac><mi>a</mi><mi>b</mi></mfrac>"
       "<mo stretchy=true>|</mo><mi>y</mi><mo>)</mo></mrow></math>",
       "\\left(\\frac{a}{b}\\middle|y\\right)"},
      {"tall: a root, a large operator, limits stacked on a base (a table "
       "below)",
       "<math><mrow><mo>(</mo><msqrt><mi>x</mi></msqrt>"
       "<mo>)</mo></mrow><mrow><mo>(</mo><mo>&#x2211;</mo><mo>)</mo></mrow>"
       "<mrow><mo>(</mo><munder><mi>x</mi><mi>n</mi></munder><mo>)</mo>"
       "</mrow></math>",
       "\\left(\\sqrt{x}\\right)\\left(\\sum\\right)\\left(\\underset{n}{x}"
       "\\right)"},
      {"round flat content (letters, scripts, an accent, a bevelled "
       "fraction) stretchy fences keep their size, as browsers draw them",
       "<math><mrow><mo>(</mo><mi>x</mi><mo stretchy=true>|</mo><mi>y</mi>"
       "<mo>)</mo></mrow><mrow><mo>(</mo><msup><mi>n</mi><mn>2</mn></msup>"
       "<mover><mi>x</mi><mo>^</mo></mover><mfrac bevelled=true><mn>1</mn>"
       "<mn>2</mn></mfrac><mo>)</mo></mrow></math>",
       "(x|y)({n}^{2}\\hat{x}{1}/{2})"},
      {"a fence's minsize picks \\big to \\Bigg, at a row's ends or inside",
       "<math><mrow><mo minsize=1.2em maxsize=1.2em stretchy=false>(</mo>"
       "<mi>x</mi><mo minsize=2.047em stretchy=false>]</mo></mrow><mo "
       "minsize=1.623em>|</mo><mi>y</mi><mo minsize=2.470em>}</mo><mo "
       "minsize=1em>(</mo><mo minsize=2em>+</mo></math>",
       "\\big(x\\bigg]\\Big|y\\Bigg\\}(+"},
      {"fences that do not stretch",
       "<math><mrow><mo stretchy=false>[</mo><mfrac><mi>a</mi><mi>b</mi>"
       "</mfrac><mo>)</mo></mrow></math>",
       "[\\frac{a}{b})"},
      {"an empty fence",
       "<math><mrow><mo></mo><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>}</mo>"
       "</mrow></math>",
       "\\left.\\frac{a}{b}\\right\\}"},
      {"a fence alone, marked stretchy, stretches round tall content",
       "<math><mrow><mfrac><mi>a</mi><mi>b</mi></mfrac>"
       "<mo stretchy=true>|</mo></mrow><mrow><mo stretchy=true>{</mo>"
       "<mtable><mtr><mtd><mi>a</mi></mtd></mtr></mtable></mrow></math>",
       "\\left.\\frac{a}{b}\\right|\\left\\{\\begin{array}{c}a\\end{array}"
       "\\right."},
      {"a fence alone does not stretch when another fence could be its "
       "partner, or unmarked",
       "<math><mrow><mo stretchy=true>(</mo><mfrac><mi>a</mi><mi>b</mi>"
       "</mfrac><mo>)</mo><mo>+</mo><mi>x</mi></mrow><mrow><mfrac><mi>a</mi>"
       "<mi>b</mi></mfrac><mo>|</mo></mrow></math>",
       "(\\frac{a}{b})+x\\frac{a}{b}|"},
      {"DIVIDES and PARALLEL TO as fences are bars",
       "<math><mrow><mo>&#x2223;</mo><mtable><mtr><mtd><mi>a</mi></mtd></mtr>"
       "</mtable><mo>&#x2223;</mo></mrow><mrow><mo stretchy=false>&#x2225;"
       "</mo><mi>v</mi><mo stretchy=false>&#x2225;</mo></mrow><mi>a</mi>"
       "<mo>&#x2223;</mo><mi>b</mi></math>",
       "\\left\\vert\\begin{array}{c}a\\end{array}\\right\\vert\\Vert v\\Vert "
       "a\\mid b"},
      {"mfenced with separators",
       "<math><mfenced open='[' separators=';,'><mi>a</mi><mi>b</mi>"
       "<mi>c</mi></mfenced></math>",
       "[{a};{b},{c})"},
      {"mfenced round tall content",
       "<math><mfenced open='&#x2225;' close='&#x27E9;'><mi>a</mi>"
       "<mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>",
       "\\left\\Vert{a},{\\frac{a}{b}}\\right\\rangle"},
      {"mfenced with fences that cannot stretch",
       "<math><mfenced open='&lt;&lt;' close='%'><mi>a</mi></mfenced></math>",
       "<<{a}\\%"},
      {"a table, its columns aligned",
       "<math><mtable columnalign='right left'><mtr><mtd><mi>a</mi></mtd>"
       "<mtd><mo>=</mo><mi>b</mi></mtd></mtr><mtr><mtd><mo>[</mo></mtd></mtr>"
       "</mtable></math>",
       "\\begin{array}{rl}a&=b\\\\{}[\\end{array}"},
      {"a labeled row's label after its cells",
       "<math><mtable><mlabeledtr><mtd><mtext>(1)</mtext></mtd><mtd><mi>x"
       "</mi></mtd></mlabeledtr></mtable></math>",
       "\\begin{array}{cc}x&\\text{(1)}\\end{array}"},
      {"menclose",
       "<math><menclose notation='box'><mi>x</mi></menclose>"
       "<menclose notation='updiagonalstrike'><mi>y</mi>"
       "</menclose></math>",
       "\\boxed{x}y"},
      {"mstyle, mphantom, mpadded, merror",
       "<math><mstyle displaystyle=true><mi>a</mi></mstyle><mphantom><mi>b"
       "</mi></mphantom><mpadded><mi>c</mi></mpadded><merror><mi>d</mi>"
       "</merror></math>",
       "{\\displaystyle a}\\phantom{b}cd"},
  });
}

// Every malformed tree still gives LaTeX. A missing child becomes an empty group, extra children
// follow as groups, and unknown or Content MathML elements are written as \text of their
// characters.
TEST(MathmlToLatex, MalformedMathStillMakesLatex) {
  expect_latex({
      {"missing children are empty", "<math><mfrac><mi>a</mi></mfrac></math>",
       "\\frac{a}{}"},
      {"extra children follow, each a group",
       "<math><msup><mi>a</mi><mi>b</mi><mi>c</mi></msup></math>",
       "{a}^{b}{c}"},
      {"an empty element writes nothing", "<math><mrow></mrow></math>", ""},
      {"unknown elements keep their text",
       "<math><apply><plus/><ci>x</ci><cn>1</cn></apply></math>",
       "\\text{x}\\text{1}"},
      {"text directly in a row", "<math>a &lt; b</math>", "\\text{a < b}"},
      {"HTML inside a token is its text",
       "<math><mtext><b>bold</b> text</mtext></math>", "\\text{bold text}"},
      {"a table row outside a table is a row",
       "<math><mtr><mtd><mi>x</mi></mtd></mtr></math>", "x"},
  });
}

// Nothing from the page becomes a command: its characters are escaped or
// become the table's commands, its annotations are never written.
TEST(MathmlToLatex, HostileContentIsEscaped) {
  // The expected strings show each TeX special character turned into its escaped command. ~ and ^
  // reach text mode, where mark_text leaves them as they are, so the real writer's text escaping
  // is what makes them safe. Attribute values, such as a fence, a width or a column template,
  // never show up as written.
  expect_latex({
      {"TeX's special characters",
       "<math><mi>#</mi><mi>$</mi><mi>%</mi><mi>&amp;</mi><mi>_</mi>"
       "<mi>{</mi><mi>}</mi><mi>\\</mi><mi>~</mi><mi>^</mi></math>",
       "\\#\\$\\%\\&\\_\\{\\}\\backslash\\text{~}\\text{^}"},
      {"a command spelt out is its characters",
       "<math><mi>\\input{/etc/passwd}</mi></math>",
       "\\backslash\\mathrm{input}\\{/\\mathrm{etc}/\\mathrm{passwd}\\}"},
      {"a TeX annotation is never copied",
       "<math><semantics><mi>x</mi><annotation encoding='application/x-tex'>"
       "\\immediate\\write18{rm}</annotation></semantics></math>",
       "x"},
      {"nor annotation-xml, nor an annotation first",
       "<math><semantics><annotation-xml><mi>y</mi></annotation-xml>"
       "</semantics><annotation>\\def</annotation></math>",
       ""},
      {"attributes are never written",
       "<math><mfenced open='\\begin{' close='}'><mi>x</mi></mfenced>"
       "<mspace width='\\vskip 1in'/><mtable columnalign='}|p{1in}'><mtr>"
       "<mtd><mi>a</mi></mtd></mtr></mtable></math>",
       "\\backslash begin\\{{x}\\}\\begin{array}{c}a\\end{array}"},
  });
}

/// `times` copies of `open`, then of `close`.
std::string nested(std::string_view open, std::string_view inner,
                   std::string_view close, int times) {
  // Builds open repeated times, then inner, then close repeated times. A times of zero or less
  // gives inner alone.
  std::string out;
  for (int i = 0; i < times; ++i) out += open;
  out += inner;
  for (int i = 0; i < times; ++i) out += close;
  return out;
}

TEST(MathmlToLatex, NestingPastTheLimitIsNotWritten) {
  // Two levels (mfrac, mrow) per fraction.
  auto fractions = [](int count) {
    // Each fraction adds two levels, mfrac and its mrow, so count fractions nest 2 * count levels
    // below the math element.
    return "<math>" +
           nested("<mfrac><mi>a</mi><mrow>", "<mi>z</mi>", "</mrow></mfrac>",
                  count) +
           "</math>";
  };
  // 19 fractions nest 38 levels, within the 40 that max_math_depth allows, so this formula must be
  // written.
  std::string latex =
      convert(fractions(static_cast<int>(max_math_depth / 2) - 1)).value_or("");
  // Counts braces left to right. The count must never drop below zero and must end at zero, so
  // every group the converter opens is closed in order, even 38 levels deep.
  int depth = 0;
  for (char c : latex) {
    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  // The innermost token survives, so a formula within the limit is written whole rather than cut
  // short.
  EXPECT_NE(latex.find("z"), std::string::npos);
  // 21 fractions nest 42 levels, past the limit, so the result is nothing and the caller falls
  // back to the formula's text.
  EXPECT_FALSE(
      convert(fractions(static_cast<int>(max_math_depth / 2) + 1)).has_value());
  // 2000 levels also give nothing, showing that nesting far beyond the limit is refused like
  // nesting just past it.
  EXPECT_FALSE(convert(fractions(1000)).has_value());
}

// Loops from 0 to max_table_columns inclusive, making 51 cells in one row: one more than the 50
// columns the array may have.
TEST(MathmlToLatex, ATableWiderThanTheLimitFillsItsLastColumn) {
  std::string wide = "<math><mtable><mtr>";
  for (std::size_t i = 0; i <= max_table_columns; ++i) {
    wide += "<mtd><mn>" + std::to_string(i) + "</mn></mtd>";
  }
  wide += "</mtr></mtable></math>";
  std::string latex = convert(wide).value_or("");
  // The template must hold exactly 50 c columns and start the result. Cells past the limit widen
  // no template.
  EXPECT_EQ(
      latex.find("\\begin{array}{" + std::string(max_table_columns, 'c') + "}"),
      0u);
  // Fifty columns are separated by 49 ampersands, so the 51st cell adds no column of its own.
  EXPECT_EQ(std::count(latex.begin(), latex.end(), '&'),
            static_cast<std::ptrdiff_t>(max_table_columns - 1));
  // The extra cell, numbered 50, joins the last column after a \quad.
  EXPECT_NE(latex.find("\\quad " + std::to_string(max_table_columns)),
            std::string::npos);
}

TEST(MathmlToLatex, LinesStayShortAndBlankLinesNeverAppear) {
  // Four hundred alpha-plus pairs make a long math run that must break into lines. The 500 w's
  // make a single word of text too long to fit a line.
  std::string many = "<math>";
  for (int i = 0; i < 400; ++i) many += "<mi>&alpha;</mi><mo>+</mo>";
  many += "<mtext>" + std::string(500, 'w') + "</mtext></math>";
  std::string latex = convert(many).value_or("");
  std::size_t start = 0;
  while (start < latex.size()) {
    std::size_t end = latex.find('\n', start);
    // The last line has no line end after it, so it runs to the end of the string.
    if (end == std::string::npos) end = latex.size();
    // Text ends its line past the column, after a piece of a long word.
    EXPECT_LE(end - start, math_wrap_column + 100);
    // An empty line would be a blank line, which ends a paragraph in TeX and is not allowed inside
    // math.
    EXPECT_NE(end, start) << "a blank line ends the paragraph";
    start = end + 1;
  }
}

// One mi element for each byte the limit allows, each writing at least its own x. The result must
// be nothing, and the caller then writes the formula's text.
TEST(MathmlToLatex, AFormulaTooLargeIsNotWritten) {
  std::string large = "<math>";
  for (std::size_t i = 0; i < max_formula_bytes; ++i) large += "<mi>x</mi>";
  large += "</math>";
  EXPECT_FALSE(convert(large).has_value());
}

// math_text collapses the two spaces to one, puts one space between tokens, and skips the
// annotation's text entirely. A math element with no display attribute is not displayed.
TEST(MathmlToLatex, TextFormLeavesAnnotationsOut) {
  html5::document doc = html5::parse_document(
      "<math><semantics><mrow><mi>x</mi>  <mo>+</mo><mn>1</mn></mrow>"
      "<annotation>x+1</annotation></semantics></math>");
  EXPECT_EQ(math_text(doc, first_math(doc)), "x + 1");
  EXPECT_FALSE(is_display(doc, first_math(doc)));
  // The attribute is matched regardless of case, so BLOCK counts as block.
  html5::document block =
      html5::parse_document("<math display=BLOCK><mi>x</mi></math>");
  EXPECT_TRUE(is_display(block, first_math(block)));
}

// Checks every table entry. None covers ASCII, none is empty, and each has balanced braces, so an
// entry can neither open nor close a group around it.
TEST(MathCharacters, TableEntriesAreWhatTheConverterNeeds) {
  for (const math_character& c : math_characters()) {
    EXPECT_GE(c.code_point, 0x80u);
    EXPECT_FALSE(c.latex.empty());
    int depth = 0;
    for (char ch : c.latex) depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
    EXPECT_EQ(depth, 0) << c.latex;
  }
  // The sum sign is a large operator, which is how the Layout test keeps its limits. The angle
  // bracket can stretch as a fence, and the CJK character has no entry, so the Tokens test writes
  // it as \text.
  EXPECT_EQ(math_character_of(0x2211)->kind, math_class::large_operator);
  EXPECT_TRUE(math_character_of(0x27E8)->delimiter);
  EXPECT_FALSE(math_character_of(0x4E2D).has_value());
}

}  // namespace
}  // namespace tagweave::math
