// Presentation MathML as LaTeX math: the tree of one math element in, the
// LaTeX between \( and \) (or \[ and \]) out, for amsmath and amssymb under
// pdflatex or lualatex. Whatever the tree holds, the LaTeX compiles: every
// character of the page is escaped or goes through the math character table
// (html5/math/math_characters.h) or, without a math form, is set as text by
// the caller's text escaping; every command is the converter's own, never
// one the page names. Annotations (a TeX one included) are never copied and
// Content MathML is set as the text it holds. The tree is walked once with
// an explicit stack, so hostile nesting costs neither stack nor more than
// linear time.
#pragma once

#include "html5/tree/dom.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tagweave::math {

/// A formula whose MathML elements nest deeper than this (counted from the
/// math element, each layout element a level) is written as its text
/// (mathml_to_latex gives nothing): each level opens a TeX group or two
/// (TeX allows 255), and no formula a reader can follow nests this deep.
/// Its text flows and breaks into lines, where the deep part's text set
/// inside a fraction would run off the page.
inline constexpr std::size_t max_math_depth = 40;

/// The most columns of an mtable written as columns; a row's further cells
/// go into its last column, a \quad apart. An array's template is read
/// whole by TeX, and no page's matrix is wider.
inline constexpr std::size_t max_table_columns = 50;

/// A formula whose LaTeX grows past this many bytes is not written as math
/// (mathml_to_latex gives nothing, and the caller writes its text): TeX
/// holds a whole formula in its memory until the paragraph ends, and
/// cannot break it across paragraphs.
inline constexpr std::size_t max_formula_bytes = 20000;

/// The formula's LaTeX ends a line (in math mode, where a line end is
/// ignored) at the first chance past this column, and in text mode inside
/// \text{} with a comment, so that its lines stay short.
inline constexpr std::size_t math_wrap_column = 80;

/// Appends `text` (UTF-8, no line ends, white space already collapsed) to
/// `out` as LaTeX of text mode: the caller's escaping, which knows the
/// engine, the fonts and the placeholder of a character no font has.
using text_escaper =
    std::function<void(std::string& out, std::string_view text)>;

/// Whether the math element is displayed on a line of its own
/// (display="block", in any case).
bool is_display(const html5::document& doc, html5::node_id math);

/// The LaTeX math of `math`'s subtree (a math element of the MathML
/// namespace), without the delimiters; nothing when it would exceed
/// max_formula_bytes or nest past max_math_depth. Its lines end at
/// math_wrap_column; it holds no blank line.
std::optional<std::string> mathml_to_latex(const html5::document& doc,
                                           html5::node_id math,
                                           const text_escaper& text);

/// The formula as plain text: the characters of its tokens in order, a
/// space between two tokens, white space collapsed, annotations left out. For
/// PDF bookmarks and for a formula too large to be written as math.
std::string math_text(const html5::document& doc, html5::node_id math);

}  // namespace tagweave::math
