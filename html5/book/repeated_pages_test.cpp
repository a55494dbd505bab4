// A site's print version is left out of its book; a page that shares its
// text with one other page, or too little of it, is not.
#include "html5/book/repeated_pages.h"

#include "html5/tree/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagweave::book {
namespace {

/// The `n`th paragraph of chapter `chapter`: long enough to be compared.
std::string paragraph(int chapter, int n) {
  return "<p>Chapter " + std::to_string(chapter) + ", paragraph " +
         std::to_string(n) + ": words enough that a site has it once.</p>";
}

std::string chapter(int number, int paragraphs = 10) {
  std::string html = "<h1>Chapter " + std::to_string(number) + "</h1>";
  for (int n = 0; n < paragraphs; ++n) html += paragraph(number, n);
  return html;
}

/// Every paragraph of chapters 1 to `chapters`, as a print version has
/// them: differently spaced, some in pre, with short lines of its own.
std::string print_version(int chapters) {
  std::string html = "<p>Print this page.</p>";
  for (int c = 1; c <= chapters; ++c) {
    for (int n = 0; n < 10; ++n) {
      std::string p = paragraph(c, n);
      if (n == 0) {
        p = "<pre>\n  Chapter " + std::to_string(c) +
            ",\n paragraph 0:  words enough that a site\thas it once.</pre>";
      }
      html += p;
    }
  }
  return html;
}

site_page page(const std::string& html, bool followed = true) {
  return site_page{"p.html", html5::parse_document(html), followed};
}

struct repeat_case {
  const char* what;
  std::vector<site_page> pages;
  std::vector<std::size_t> left_out;
};

TEST(RepeatedPages, APrintVersionIsLeftOutAndNothingElse) {
  std::vector<repeat_case> cases;
  {
    repeat_case c{"a print version of four chapters", {}, {4}};
    for (int n = 1; n <= 4; ++n) c.pages.push_back(page(chapter(n)));
    c.pages.push_back(page(print_version(4)));
    cases.push_back(std::move(c));
  }
  {
    repeat_case c{"a print version of three chapters, given first", {}, {}};
    c.pages.push_back(page(print_version(3), false));
    for (int n = 1; n <= 3; ++n) c.pages.push_back(page(chapter(n)));
    cases.push_back(std::move(c));
  }
  {
    repeat_case c{"a print version of two chapters only", {}, {}};
    c.pages.push_back(page(chapter(1)));
    c.pages.push_back(page(chapter(2)));
    c.pages.push_back(page(print_version(2)));
    cases.push_back(std::move(c));
  }
  {
    repeat_case c{
        "a copy of one page: each shares with only the other", {}, {}};
    c.pages.push_back(page(chapter(1, 12)));
    c.pages.push_back(page(chapter(1, 12)));
    c.pages.push_back(page(chapter(2, 12)));
    cases.push_back(std::move(c));
  }
  {
    // The larger is looked at first; the other is among the pages it
    // repeats.
    repeat_case c{"of two print versions, the larger is left out", {}, {4}};
    c.pages.push_back(page(print_version(3)));
    for (int n = 1; n <= 3; ++n) c.pages.push_back(page(chapter(n)));
    c.pages.push_back(page(print_version(3) + chapter(9, 2)));
    cases.push_back(std::move(c));
  }
  {
    // Nine of its twelve paragraphs elsewhere: less than four fifths.
    repeat_case c{"a page that repeats most but not nearly all", {}, {}};
    for (int n = 1; n <= 3; ++n) c.pages.push_back(page(chapter(n)));
    c.pages.push_back(
        page(chapter(1, 3) + chapter(2, 3) + chapter(3, 3) + chapter(7, 3)));
    cases.push_back(std::move(c));
  }
  {
    repeat_case c{"too few paragraphs to tell", {}, {}};
    for (int n = 1; n <= 3; ++n) c.pages.push_back(page(chapter(n, 3)));
    c.pages.push_back(page(chapter(1, 3) + chapter(2, 3) + chapter(3, 3)));
    cases.push_back(std::move(c));
  }
  {
    // Counted, the short lines would make four fifths of every page.
    std::string short_lines;
    for (int n = 0; n < 40; ++n) {
      short_lines += "<p>Note " + std::to_string(n) + ".</p>";
    }
    repeat_case c{"short lines every page has are not compared", {}, {}};
    for (int n = 1; n <= 5; ++n)
      c.pages.push_back(page(short_lines + chapter(n)));
    cases.push_back(std::move(c));
  }
  for (const repeat_case& c : cases) {
    EXPECT_EQ(pages_repeating_others(c.pages), c.left_out) << c.what;
  }
}

}  // namespace
}  // namespace tagweave::book
