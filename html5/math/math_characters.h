// Characters in LaTeX math: for each non-ASCII code point that math mode
// with amsmath and amssymb can set under pdflatex, its LaTeX and its class.
// The table is generated and checked with pdflatex by
// html5/math/make_math_table.py from TeX Live's unicode-math-table.tex; a
// character without an entry is set as text by the converter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tagweave::math {

/// How a character takes part in a formula, as TeX's atoms and
/// unicode-math's classes say.
enum class math_class : std::uint8_t {
  ordinary,
  large_operator,  ///< \sum, \int: limits above and below in display
  binary,
  relation,
  opening,
  closing,
  fence,
  punctuation,
  accent,         ///< takes what it sits on as its argument: \hat{x}
  bottom_accent,  ///< the same, below
  over,           ///< \overbrace{x}
  under,          ///< \underbrace{x}
};

/// One character and its LaTeX in math mode: a command (which the writer
/// must not let run into a following letter), or a short piece of math
/// with balanced braces. Commands of the classes accent ... under take an
/// argument.
struct math_character {
  char32_t code_point;
  std::string_view latex;
  math_class kind;
  /// Works after \left, \middle and \right: it may stretch.
  bool delimiter;
};

/// The entry of `code_point` (non-ASCII), if math mode can set it.
std::optional<math_character> math_character_of(char32_t code_point);

/// Every entry, in increasing order of code point.
std::span<const math_character> math_characters();

}  // namespace tagweave::math
