/*
 * Answers two lookups for non-ASCII code points: the LaTeX that pdflatex should set for a
 * character, and whether the lualatex fonts cover it. Both binary-search tables compiled in from
 * the .inc files. Static assertions check at compile time that the tables are ordered, so data out
 * of order stops the build instead of making the lookups wrong. The tables and the Lua fallback
 * text are also handed out whole, to the tests and to callers that write them out.
 */
#include "html5/latex2e/characters.h"

#include <algorithm>
#include <iterator>

namespace tagweave::latex2e {
namespace {

#include "html5/latex2e/char_table.inc"
#include "html5/latex2e/font_coverage.inc"

// The comparison is >=, so a repeated code point fails the check just as a decrease does.
constexpr bool strictly_increasing(std::span<const character_entry> table) {
  return std::adjacent_find(
             table.begin(), table.end(),
             [](const character_entry& a, const character_entry& b) {
               return a.code_point >= b.code_point;
             }) == table.end();
}

// Ranges are inclusive. Each must have first <= last and start after the previous range's last;
// ranges that touch, with last + 1 == first, are allowed here.
constexpr bool increasing_and_disjoint(std::span<const code_point_range> r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].first > r[i].last) return false;
    if (i > 0 && r[i - 1].last >= r[i].first) return false;
  }
  return true;
}

// The binary searches below rely on them.
static_assert(strictly_increasing(character_table),
              "html5/latex2e/char_table.inc is not sorted by code point");
static_assert(increasing_and_disjoint(covered_ranges),
              "html5/latex2e/font_coverage.inc: ranges out of order");

}  // namespace

// lower_bound finds the first entry not below the code point; anything but an exact match means
// the character has no entry.
std::optional<std::string_view> latex_for_character(char32_t code_point) {
  const auto* found = std::lower_bound(
      std::begin(character_table), std::end(character_table), code_point,
      [](const character_entry& entry, char32_t wanted) {
        return entry.code_point < wanted;
      });
  if (found == std::end(character_table) || found->code_point != code_point) {
    return std::nullopt;
  }
  return found->latex;
}

std::span<const character_entry> character_entries() { return character_table; }

}  // namespace tagweave::latex2e

namespace tagweave::latex2e {

// For example, with ranges [0x80, 0xFF] and [0x370, 0x3FF], 0x100 lands on the second range, whose
// first (0x370) is above it, so the answer is false.
bool lualatex_fonts_have(char32_t code_point) {
  // The first range that ends at or after the code point.
  const auto* found = std::lower_bound(
      std::begin(covered_ranges), std::end(covered_ranges), code_point,
      [](const code_point_range& range, char32_t wanted) {
        return range.last < wanted;
      });
  return found != std::end(covered_ranges) && found->first <= code_point;
}

std::span<const code_point_range> lualatex_font_ranges() {
  return covered_ranges;
}

std::string_view lualatex_fallback_chains() { return fallback_chains_lua; }

}  // namespace tagweave::latex2e
