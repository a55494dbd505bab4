/*
 * Looks up a code point's LaTeX and class by binary search in the generated table, and exposes the
 * whole table. A compile-time check that the code points strictly increase backs both the search
 * and the order math_characters promises.
 */
#include "html5/math/math_characters.h"

#include <algorithm>
#include <iterator>

namespace tagweave::math {
namespace {

#include "html5/math/math_table.inc"

constexpr bool strictly_increasing(std::span<const math_character> table) {
  return std::adjacent_find(
             table.begin(), table.end(),
             [](const math_character& a, const math_character& b) {
               // Using >= rejects duplicate code points as well as disorder, so either one fails
               // the build.
               return a.code_point >= b.code_point;
             }) == table.end();
}

// The binary search below relies on it.
static_assert(strictly_increasing(math_character_table),
              "html5/math/math_table.inc is not sorted by code point");

}  // namespace

std::optional<math_character> math_character_of(char32_t code_point) {
  const auto* found = std::lower_bound(
      std::begin(math_character_table), std::end(math_character_table),
      code_point, [](const math_character& entry, char32_t wanted) {
        return entry.code_point < wanted;
      });
  // lower_bound gives the first entry not below code_point. If that is past the end or a larger
  // code point, there is no entry.
  if (found == std::end(math_character_table) ||
      found->code_point != code_point) {
    return std::nullopt;
  }
  return *found;
}

std::span<const math_character> math_characters() {
  return math_character_table;
}

}  // namespace tagweave::math
