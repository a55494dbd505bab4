// Where a document's links may jump: the elements that get a \hypertarget,
// and each one's name. A single page names the targets its own links want;
// a book (html5/book) names every page's targets at once, so that a link
// on one page can jump to an element of another.
#pragma once

#include "html5/tree/dom.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tagweave::latex2e {

/// The link targets of one page.
struct link_targets {
  /// The target's name of each id a link may jump to.
  std::unordered_map<std::string, std::string> names;
  /// Per node, whether it gets the \hypertarget of its id (the first
  /// element the walk reaches with that id); empty when none does.
  std::vector<bool> is_target;

  std::optional<std::string_view> name_of(std::string_view id) const {
    auto found = names.find(std::string(id));
    if (found == names.end()) return std::nullopt;
    return std::string_view(found->second);
  }
};

/// An element's id as a link target: its id, or an a element's name.
std::optional<std::string_view> target_id(const html5::document& doc,
                                          html5::node_id n);

/// Per node, whether the writer's walk reaches it: all but the nodes inside
/// a subtree left out (whose root still takes its target, see
/// name_targets) and hidden elements with all they hold.
std::vector<bool> reached_nodes(const html5::document& doc,
                                const std::vector<bool>& left_out);

/// Names the targets of `wanted` ids: the first element the walk reaches
/// (`reached`, as reached_nodes gives it) with each gets
/// target_name(first_number), target_name(first_number + 1), ... in
/// document order. An id no reached element has gets no name: its links
/// would point nowhere, and are written as text.
link_targets name_targets(const html5::document& doc,
                          const std::unordered_set<std::string>& wanted,
                          const std::vector<bool>& reached,
                          std::size_t first_number = 0);

/// The id a link of the page jumps to inside it: "#id", or the page's own
/// file (`page_file`, when not empty) with a fragment.
std::optional<std::string> in_page_id(std::string_view href,
                                      std::string_view page_file);

/// The targets of a page converted alone: the ids its own links want,
/// among the nodes the walk reaches past the subtrees `left_out` marks.
link_targets page_link_targets(const html5::document& doc,
                               std::string_view page_file,
                               const std::vector<bool>& left_out);

}  // namespace tagweave::latex2e
