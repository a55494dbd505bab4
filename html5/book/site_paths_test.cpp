// A book's paths by name: where a page's relative link leads, as a browser
// resolves it against the page's file, and the names of pages given from
// another folder than the book's.
#include "html5/book/site_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tagweave::book {
namespace {

// One resolve_link case: `what` names it in a failure's trace, `page` is the linking page's path
// and `href` the link as cleaned (no scheme).
struct link_case {
  const char* what;
  std::string page;
  std::string href;
  std::optional<site_target> expected;  ///< nothing: the link names no file
};

// The cases run through fragments, queries, escapes, folder links, dot segments and climbs, then
// three links that name no file beside the page.
TEST(SitePaths, ResolveLinkLeadsWhereABrowserWould) {
  const std::vector<link_case> cases = {
      {"a page beside it", "guide/a.html", "b.html",
       site_target{"guide/b.html", ""}},
      {"its fragment kept", "guide/a.html", "b.html#part-2",
       site_target{"guide/b.html", "part-2"}},
      {"its query dropped", "guide/a.html", "b.html?v=3#x",
       site_target{"guide/b.html", "x"}},
      {"a question mark after the fragment is the fragment's", "a.html",
       "b.html#x?y", site_target{"b.html", "x?y"}},
      {"percent-escapes decoded", "a.html", "my%20page.html",
       site_target{"my page.html", ""}},
      {"a folder is its index.html", "guide/a.html", "part/",
       site_target{"guide/part/index.html", ""}},
      {"the page's own folder", "guide/a.html", ".",
       site_target{"guide/index.html", ""}},
      {"the folder above", "guide/a.html", "..", site_target{"index.html", ""}},
      {"the folder above, with a slash", "guide/a.html", "../#top",
       site_target{"index.html", "top"}},
      {"a folder named with a final ..", "guide/a.html", "x/y/..",
       site_target{"guide/x/index.html", ""}},
      {"a fragment alone is the page itself", "guide/a.html", "#intro",
       site_target{"guide/a.html", "intro"}},
      {"a query alone is the page itself", "guide/a.html", "?lang=en",
       site_target{"guide/a.html", ""}},
      {"nothing at all is the page itself", "a.html", "",
       site_target{"a.html", ""}},
      {"dot segments resolved", "guide/a.html", "./x/../b.html",
       site_target{"guide/b.html", ""}},
      {"escaped dot segments resolved too", "guide/a.html", "%2e%2E/b.html",
       site_target{"b.html", ""}},
      {"a climb out of the book's folder is kept", "a.html", "../out.html",
       site_target{"../out.html", ""}},
      {"from a page given outside the folder", "../other/a.html", "b.html",
       site_target{"../other/b.html", ""}},
      {"an absolute path names no file beside the page", "a.html", "/b.html",
       std::nullopt},
      {"nor does a host", "a.html", "//example.org/b.html", std::nullopt},
      {"nor an escape that decodes to a NUL", "a.html", "b%00.html",
       std::nullopt},
  };
  for (const link_case& c : cases) {
    // Adds the case's description to any failure reported in this pass of the loop.
    SCOPED_TRACE(c.what);
    std::optional<site_target> found = resolve_link(c.page, c.href);
    // ASSERT_EQ ends the whole test at the first case whose presence differs, so the checks below
    // only read values that both sides hold.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->path, c.expected->path);
    EXPECT_EQ(found->fragment, c.expected->fragment);
  }
}

// Relative climbs at the front are kept, climbs above "/" are dropped, doubled and trailing
// slashes vanish, and an empty path stays empty.
TEST(SitePaths, NormalizedPathResolvesDotsByName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/./b/../c.html", "a/c.html"},
      {"a//b/", "a/b"},
      {"a/..", ""},
      {"", ""},
      {"../a.html", "../a.html"},
      {"a/../../b.html", "../b.html"},
      {"../../a/..", "../.."},
      {"/a/../b", "/b"},
      {"/../../a", "/a"},  // nothing above the root
      {"/", "/"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(normalized_path(path), expected) << path;
  }
}

// Both sides are named from the same place. The file's dots are resolved, so "guide/x/../a.html"
// from "guide" gives "a.html". From "../site" to "../../a.html" the shared "..", then one "../"
// for "site", gives "../../a.html".
TEST(SitePaths, PathFromFolder) {
  struct path_case {
    std::string folder, file, expected;
  };
  const std::vector<path_case> cases = {
      {".", "a.html", "a.html"},
      {".", "./guide/a.html", "guide/a.html"},
      {"guide", "guide/a.html", "a.html"},
      {"guide", "guide/x/../a.html", "a.html"},
      {"guide/en", "guide/fr/a.html", "../fr/a.html"},
      {"guide", "a.html", "../a.html"},
      {"/srv/site", "/srv/site/a/b.html", "a/b.html"},
      {"/srv/site", "/srv/other/b.html", "../other/b.html"},
      {"/", "/srv/a.html", "srv/a.html"},
      // Both climbing out of the current folder the same way.
      {"../site", "../site/a.html", "a.html"},
      {"../site", "../../a.html", "../../a.html"},
      {"../site", "../other/a.html", "../other/a.html"},
  };
  for (const path_case& c : cases) {
    EXPECT_EQ(path_from_folder(c.folder, c.file), c.expected)
        << c.folder << " to " << c.file;
  }
}

// Only a whole leading ".." segment counts: "..a.html" and "..." are names, and "a/../b.html" is
// taken as it stands, unnormalized.
TEST(SitePaths, LeavesFolderOnlyByClimbing) {
  for (std::string path : {"..", "../a.html", "../../a/b.html"}) {
    EXPECT_TRUE(leaves_folder(path)) << path;
  }
  for (std::string path : {"a.html", "..a.html", "a/../b.html", "...", ""}) {
    EXPECT_FALSE(leaves_folder(path)) << path;
  }
}

// Only the last segment's suffix is checked, in any case; "dir.html/readme" and "a.html/" fail
// because that segment is "readme" or empty.
TEST(SitePaths, PagesAreHtmlFilesInAnyCase) {
  for (std::string path :
       {"a.html", "a.HTM", "dir/a.XHTML", "a.b.htm", "../x/y.Html"}) {
    EXPECT_TRUE(is_page_path(path)) << path;
  }
  for (std::string path : {"a.pdf", "a.html.gz", "a.html/", "a.shtml.txt",
                           "dir.html/readme", "a.htmlx", "html", ""}) {
    EXPECT_FALSE(is_page_path(path)) << path;
  }
}

}  // namespace
}  // namespace tagweave::book
