#include "html5/book/site_chrome.h"

#include "html5/latex2e/element_roles.h"
#include "html5/latex2e/html_text.h"
#include "html5/latex2e/survey.h"
#include "html5/latex2e/tree_walk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tagweave::book {
namespace {

using html5::document;
using html5::no_node;
using html5::node_id;
using html5::node_kind;

/// The most of a block's text compared across pages: a site's header or
/// footer is short, and a longer block is not one.
constexpr std::size_t max_compared_text = 4096;

/// Per node, what the pass below the body found in its subtree.
struct subtree_facts {
  std::vector<std::uint64_t> text;  ///< bytes of text other than spaces
  std::vector<bool> has_heading;
};

subtree_facts survey_subtrees(const document& doc,
                              const std::vector<bool>& left_out) {
  subtree_facts facts{std::vector<std::uint64_t>(doc.size()),
                      std::vector<bool>(doc.size())};
  latex2e::walk(
      doc, document::root(),
      [&](node_id n) {
        if (!left_out.empty() && left_out[n]) return false;
        if (doc[n].kind == node_kind::text) {
          doc.for_each_text_piece(n, [&](std::string_view piece) {
            for (char c : piece) facts.text[n] += !latex2e::is_html_space(c);
          });
          return true;
        }
        if (doc[n].kind != node_kind::element) return true;
        latex2e::role r = latex2e::role_of(doc, n);
        if (r == latex2e::role::hidden) return false;
        if (r == latex2e::role::heading) facts.has_heading[n] = true;
        return true;
      },
      [&](node_id n) {
        node_id parent = doc[n].parent;
        if (n == document::root() || parent == no_node) return;
        facts.text[parent] += facts.text[n];
        if (facts.has_heading[n]) facts.has_heading[parent] = true;
      });
  return facts;
}

/// The body element, or no_node.
node_id find_body(const document& doc) {
  for (node_id n = 0; n < doc.size(); ++n) {
    if (doc[n].kind == node_kind::element && doc[n].name == html5::tag::body &&
        doc[n].space == html5::element_namespace::html) {
      return n;
    }
  }
  return no_node;
}

/// The blocks beside the one holding most of the text, level by level
/// from the body down while one block holds more than half of its
/// parent's text.
std::vector<node_id> edge_blocks(const document& doc,
                                 const subtree_facts& facts) {
  std::vector<node_id> edges;
  node_id container = find_body(doc);
  for (std::size_t depth = 0; container != no_node && depth < max_edge_depth;
       ++depth) {
    node_id main = no_node;
    for (node_id c = doc[container].first_child; c != no_node;
         c = doc[c].next_sibling) {
      if (doc[c].kind != node_kind::element || facts.text[c] == 0) continue;
      if (main == no_node || facts.text[c] > facts.text[main]) main = c;
    }
    if (main == no_node) break;
    for (node_id c = doc[container].first_child; c != no_node;
         c = doc[c].next_sibling) {
      if (c != main && doc[c].kind == node_kind::element && facts.text[c] > 0) {
        edges.push_back(c);
      }
    }
    bool dominates = facts.text[main] * 2 > facts.text[container];
    container = dominates ? main : no_node;
  }
  return edges;
}

/// What names a block across a site's pages: its element, class, id and
/// role; empty for a block without any of the three.
std::string block_signature(const document& doc, node_id n) {
  auto class_list = doc.attribute(n, "class");
  auto id = doc.attribute(n, "id");
  auto role = doc.attribute(n, "role");
  if (!class_list && !id && !role) return {};
  std::string signature =
      std::to_string(static_cast<std::uint32_t>(doc[n].name));
  for (auto part : {class_list, id, role}) {
    signature += '\x1F';
    if (part) signature += *part;
  }
  return signature;
}

/// Whether `word` starts a word of `text` at `at`: at its start, after a
/// character other than a letter, or as a capital after a small letter
/// ("topNav").
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (latex2e::ascii_lower(text[at + i]) != word[i]) return false;
  }
  if (at == 0) return true;
  char before = text[at - 1], first = text[at];
  bool letter_before =
      (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z');
  return !letter_before ||
         (first >= 'A' && first <= 'Z' && before >= 'a' && before <= 'z');
}

/// Whether the block's class, id or role names it as the site's
/// navigation, header or footer.
bool named_as_site_chrome(const document& doc, node_id n) {
  static constexpr std::string_view words[] = {
      "nav", "header", "footer", "breadcrumb", "menu", "banner"};
  for (const char* attribute : {"class", "id", "role"}) {
    auto value = doc.attribute(n, attribute);
    if (!value) continue;
    for (std::size_t at = 0; at < value->size(); ++at) {
      for (std::string_view word : words) {
        if (word_at(*value, at, word)) return true;
      }
    }
  }
  return false;
}

struct edge_block {
  node_id node;
  std::string signature;
  std::string text;  ///< its first words, white space collapsed
};

}  // namespace

std::vector<std::vector<node_id>> repeated_chrome(
    const std::vector<page_view>& pages) {
  // The candidates of each page, and on how many pages each signature is.
  std::vector<std::vector<edge_block>> candidates(pages.size());
  std::unordered_map<std::string, std::size_t> pages_with;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const document& doc = *pages[p].doc;
    subtree_facts facts = survey_subtrees(doc, *pages[p].left_out);
    std::unordered_set<std::string> counted;
    for (node_id n : edge_blocks(doc, facts)) {
      if (facts.has_heading[n]) continue;
      std::string signature = block_signature(doc, n);
      if (signature.empty()) continue;
      if (counted.insert(signature).second) ++pages_with[signature];
      candidates[p].push_back(
          edge_block{n, std::move(signature),
                     latex2e::first_words(doc, n, max_compared_text)});
    }
  }
  std::size_t needed = std::max<std::size_t>(2, (pages.size() + 1) / 2);
  std::unordered_set<std::string> seen_text;  // signature and text
  std::vector<std::vector<node_id>> chrome(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const edge_block& block : candidates[p]) {
      if (pages_with[block.signature] < needed) continue;
      bool repeated =
          !seen_text.insert(block.signature + '\x1F' + block.text).second;
      if (repeated || named_as_site_chrome(*pages[p].doc, block.node)) {
        chrome[p].push_back(block.node);
      }
    }
  }
  return chrome;
}

}  // namespace tagweave::book
