#include "html5/book/repeated_pages.h"

#include "html5/latex2e/html_text.h"
#include "html5/latex2e/survey.h"
#include "html5/latex2e/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tagweave::book {
namespace {

using html5::document;
using html5::node_id;
using html5::node_kind;

/// The most of a paragraph's text compared: enough to tell two apart.
constexpr std::size_t max_compared_paragraph_bytes = 2048;
/// The pages kept per paragraph: as many as the test of a page needs to
/// see that its paragraphs are on several others, and a paragraph on
/// every page of a large site costs no more.
constexpr std::size_t max_pages_per_paragraph = min_pages_repeated + 1;

bool is_paragraph(const document& doc, node_id n) {
  return doc[n].kind == node_kind::element &&
         doc[n].space == html5::element_namespace::html &&
         (doc[n].name == html5::tag::p || doc[n].name == html5::tag::pre);
}

/// The hashes of the page's paragraphs (p and pre elements, their text
/// with white space collapsed), each once. One walk: text goes to the
/// outermost paragraph around it.
std::unordered_set<std::uint64_t> paragraph_hashes(const document& doc) {
  std::unordered_set<std::uint64_t> hashes;
  node_id open = html5::no_node;
  std::string text;
  bool space = false;
  latex2e::walk(
      doc, document::root(),
      [&](node_id n) {
        if (open == html5::no_node && is_paragraph(doc, n)) {
          open = n;
          text.clear();
          space = false;
        } else if (open != html5::no_node && doc[n].kind == node_kind::text &&
                   text.size() < max_compared_paragraph_bytes) {
          doc.for_each_text_piece(n, [&](std::string_view piece) {
            latex2e::collapse_into(text, piece, space);
          });
        }
        return true;
      },
      [&](node_id n) {
        if (n != open) return;
        open = html5::no_node;
        if (text.size() >= min_compared_paragraph_bytes) {
          text.resize(std::min(text.size(), max_compared_paragraph_bytes));
          hashes.insert(std::hash<std::string>{}(text));
        }
      });
  return hashes;
}

}  // namespace

std::vector<std::size_t> pages_repeating_others(
    const std::vector<site_page>& pages) {
  std::vector<std::unordered_set<std::uint64_t>> hashes;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> pages_of;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    hashes.push_back(paragraph_hashes(pages[p].doc));
    for (std::uint64_t h : hashes.back()) {
      std::vector<std::size_t>& on = pages_of[h];
      if (on.size() < max_pages_per_paragraph) on.push_back(p);
    }
  }
  std::vector<std::size_t> order;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (pages[p].followed && hashes[p].size() >= min_repeating_paragraphs) {
      order.push_back(p);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return hashes[a].size() > hashes[b].size();
                   });
  std::vector<bool> left_out(pages.size()), kept(pages.size());
  for (std::size_t p : order) {
    if (kept[p]) continue;
    std::size_t repeated = 0;
    std::unordered_set<std::size_t> others;
    for (std::uint64_t h : hashes[p]) {
      bool elsewhere = false;
      for (std::size_t q : pages_of[h]) {
        if (q == p || left_out[q]) continue;
        elsewhere = true;
        others.insert(q);
      }
      repeated += elsewhere;
    }
    bool repeats = repeated * 5 >= hashes[p].size() * 4 &&
                   others.size() >= min_pages_repeated;
    if (!repeats) continue;
    left_out[p] = true;
    for (std::size_t q : others) kept[q] = true;
  }
  std::vector<std::size_t> result;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (left_out[p]) result.push_back(p);
  }
  return result;
}

}  // namespace tagweave::book
