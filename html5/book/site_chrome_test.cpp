// A site's own header and footer, found by their repetition across the
// book's pages: navigation is left out of every chapter, a repeated line
// is kept once, and a block with a heading, or one that few pages have, is
// the page's own.
#include "html5/book/site_chrome.h"

#include "html5/tree/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagweave::book {
namespace {

/// A page's own text, long enough to be where most of its text is.
std::string article(int n) {
  return "<div class=content><h1>Chapter " + std::to_string(n) +
         "</h1><p>The text of chapter " + std::to_string(n) +
         ", which is most of what the page says: several sentences of it, "
         "more than any header or footer of the site has.</p></div>";
}

/// Per page, the blocks left out as the site's, each as "class" or its
/// first words when it has no class.
std::vector<std::vector<std::string>> chrome_of(
    const std::vector<std::string>& pages) {
  std::vector<html5::document> docs;
  for (const std::string& html : pages) {
    docs.push_back(html5::parse_document(html));
  }
  const std::vector<bool> none;
  std::vector<page_view> views;
  for (const html5::document& doc : docs) views.push_back({&doc, &none});
  std::vector<std::vector<std::string>> found;
  std::vector<std::vector<html5::node_id>> chrome = repeated_chrome(views);
  for (std::size_t p = 0; p < docs.size(); ++p) {
    found.emplace_back();
    for (html5::node_id n : chrome[p]) {
      auto name = docs[p].attribute(n, "class");
      if (!name) name = docs[p].attribute(n, "id");
      found.back().emplace_back(name.value_or("?"));
    }
  }
  return found;
}

using chrome = std::vector<std::vector<std::string>>;

TEST(SiteChrome, NavigationLeftOutOfEveryPageARepeatedLineKeptOnce) {
  std::vector<std::string> pages;
  for (int n = 1; n <= 3; ++n) {
    pages.push_back(
        "<div class=navheader><a href=p.html>Prev</a> "
        "<a href=n.html>Next</a></div>" +
        article(n) + "<div class=copyright>Copyright 2024 The Authors</div>");
  }
  EXPECT_EQ(chrome_of(pages), (chrome{{"navheader"},
                                      {"navheader", "copyright"},
                                      {"navheader", "copyright"}}));
}

TEST(SiteChrome, WhatIsNotTheSitesOwn) {
  std::vector<std::string> pages;
  for (int n = 1; n <= 4; ++n) {
    std::string html =
        // A heading makes a block the page's, whatever its name.
        "<div class=sidebar-nav><h2>Contents</h2><a href=a.html>A</a></div>"
        // Nothing names it across the pages.
        "<div>Prev | Next</div>" +
        article(n) +
        // Named the same, but its text differs from page to page.
        "<div class=updated>Last updated on day " + std::to_string(n) +
        "</div>";
    // On one page of four: not the site's.
    if (n == 2) html += "<div class=breadcrumbs>Home / Two</div>";
    pages.push_back(html);
  }
  EXPECT_EQ(chrome_of(pages), (chrome{{}, {}, {}, {}}));
}

TEST(SiteChrome, FoundBesideTheMainBlockAtAnyLevel) {
  std::vector<std::string> pages;
  for (int n = 1; n <= 2; ++n) {
    pages.push_back(
        "<div class=page><div class=wrapper>"
        "<div id=topNav>Home Docs Blog</div>" +
        article(n) +
        "</div><footer class=site-footer>Hosted by someone</footer></div>");
  }
  EXPECT_EQ(chrome_of(pages),
            (chrome{{"site-footer", "topNav"}, {"site-footer", "topNav"}}));
}

TEST(SiteChrome, NothingOnABookOfOnePage) {
  EXPECT_EQ(chrome_of({"<div class=navheader>Prev Next</div>" + article(1)}),
            (chrome{{}}));
}

}  // namespace
}  // namespace tagweave::book
