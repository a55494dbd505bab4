// Which pages a book holds, in which order: the pages given, and with
// --follow the pages they link to inside the book's folder, depth first,
// each once. The pages lie in a temporary folder (the book finds them there,
// symbolic links resolved); a reader hands over their bytes from memory and
// notes what it was asked for.
#include "html5/book/site_pages.h"

#include "testing/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tagweave::book {
namespace {

namespace fs = std::filesystem;

/// A site in a temporary folder "site", with room above it for what lies
/// outside the book.
class site_folder {
 public:
  site_folder() { fs::create_directories(root() / "site"); }

  fs::path root() const { return dir_.path(); }
  std::string folder() const { return (root() / "site").string(); }

  /// A page of the site at `name` (inside "site"), on disk and in memory.
  void page(const std::string& name, const std::string& html) {
    fs::create_directories((root() / "site" / name).parent_path());
    dir_.write("site/" + name, html);
    held_[folder() + "/" + name] = html;
  }
  /// A file at `name` from the root, on disk only.
  void file(const std::string& name, const std::string& contents) const {
    fs::create_directories((root() / name).parent_path());
    dir_.write(name, contents);
  }
  void link(const std::string& name, const std::string& target) const {
    fs::create_symlink(target, root() / "site" / name);
  }
  /// A page on disk that the reader refuses, as an unreadable file.
  void refuse(const std::string& name) {
    refused_.insert(folder() + "/" + name);
  }

  page_reader reader() {
    return [this](const std::string& file,
                  std::string& reason) -> std::optional<std::string> {
      asked.push_back(file);
      if (refused_.count(file) > 0) {
        reason = "Permission denied";
        return std::nullopt;
      }
      auto found = held_.find(file);
      if (found == held_.end()) return std::nullopt;  // no reason given
      return found->second;
    };
  }

  /// The book of the given pages (named inside "site", read from disk as
  /// the command reads them), following links.
  site gather(const std::vector<std::string>& given, bool follow = true) {
    std::vector<book_page> pages;
    for (const std::string& name : given) {
      pages.push_back({folder() + "/" + name, dir_.read("site/" + name)});
    }
    return gather_site(std::move(pages), follow ? reader() : page_reader(),
                       std::nullopt);
  }

  /// The files the reader was asked for, named inside "site".
  std::vector<std::string> asked_inside() const {
    std::vector<std::string> names;
    for (const std::string& file : asked) {
      names.push_back(file.starts_with(folder() + "/")
                          ? file.substr(folder().size() + 1)
                          : "(outside) " + file);
    }
    return names;
  }

  std::vector<std::string> asked;

 private:
  testing::temp_dir dir_;
  std::map<std::string, std::string> held_;
  std::set<std::string> refused_;
};

std::vector<std::string> paths(const site& book) {
  std::vector<std::string> result;
  for (const site_page& page : book.pages) result.push_back(page.path);
  return result;
}

std::vector<std::string> skipped(const site& book) {
  std::vector<std::string> result;
  for (const auto& page : book.skipped) {
    result.push_back(page.path + ": " + page.reason);
  }
  return result;
}

using names = std::vector<std::string>;

TEST(SitePages, DepthFirstWithNextLinksFirst) {
  site_folder files;
  files.page("index.html",
             "<link rel=stylesheet href=style.html>"
             "<a href=a.html>A</a> <a href=b.html>B</a>"
             "<link rel=next href=c.html>");
  files.page("a.html",
             "<a href=a2.html>2</a> <a rel='prev Next' href=a1.html>1</a>");
  files.page("a1.html", "one");
  files.page("a2.html", "two");
  files.page("b.html", "<a href=index.html>home</a>");
  files.page("c.html", "<a href=b.html>B</a>");
  files.page("style.html", "a link element other than next is not a link");
  site book = files.gather({"index.html"});
  // c first (rel=next), then what c leads to before index's other links.
  EXPECT_EQ(paths(book), (names{"index.html", "c.html", "b.html", "a.html",
                                "a1.html", "a2.html"}));
  EXPECT_EQ(files.asked_inside(),
            (names{"c.html", "b.html", "a.html", "a1.html", "a2.html"}));
  EXPECT_FALSE(book.pages[0].followed);
  EXPECT_TRUE(book.pages[1].followed);
  EXPECT_TRUE(book.skipped.empty());
}

TEST(SitePages, EachPageOnceWhateverItsLinksLookLike) {
  site_folder files;
  files.page("a.html",
             "<a href=b.html>b</a> <a href=./b.html#x>b</a> "
             "<a href='b.html?v=2'>b</a> <a href=b%2Ehtml>b</a> "
             "<a href=a.html>self</a> <a href=#top>top</a>");
  files.page("b.html", "<a href=a.html>back</a> <a href=sub/>sub</a>");
  files.page("sub/index.html",
             "<a href=../b.html>up</a> <a href=./>itself</a> "
             "<a href=page.html>beside</a> <a href=../a.html#x>a</a>");
  files.page("sub/page.html", "<a href=index.html>index</a>");
  site book = files.gather({"a.html", "./a.html", "sub/../b.html"});
  EXPECT_EQ(paths(book),
            (names{"a.html", "b.html", "sub/index.html", "sub/page.html"}));
  EXPECT_EQ(files.asked_inside(),
            (names{"b.html", "sub/index.html", "sub/page.html"}));
  // b was reached from a before it was given: it is in the book once.
  EXPECT_TRUE(book.skipped.empty());
}

TEST(SitePages, WithoutFollowOnlyTheGivenPages) {
  site_folder files;
  files.page("b.html", "<a href=c.html>c</a>");
  files.page("a.html", "<a href=c.html>c</a>");
  files.page("c.html", "c");
  site book = files.gather({"b.html", "a.html"}, false);
  EXPECT_EQ(paths(book), (names{"b.html", "a.html"}));
  EXPECT_TRUE(files.asked.empty());
}

TEST(SitePages, PagesThatCannotBeReadAreSkippedOnceWithTheReason) {
  site_folder files;
  files.page("index.html",
             "<a href=missing.html>1</a> <a href=missing.html#again>2</a> "
             "<a href=folder.html>3</a> <a href=refused.html>4</a> "
             "<a href=unheld.html>5</a> <a href=ok.html>6</a>");
  files.file("site/folder.html/index.html", "a folder named like a page");
  files.page("refused.html", "");
  files.refuse("refused.html");
  files.file("site/unheld.html", "on disk, but the reader has nothing");
  files.page("ok.html", "<a href=missing.html>again</a>");
  site book = files.gather({"index.html"});
  EXPECT_EQ(paths(book), (names{"index.html", "ok.html"}));
  EXPECT_EQ(skipped(book), (names{"missing.html: No such file or directory",
                                  "folder.html: not a regular file",
                                  "refused.html: Permission denied",
                                  "unheld.html: cannot be read"}));
}

TEST(SitePages, OnlyRelativeLinksToPagesInsideTheFolderAreFollowed) {
  site_folder files;
  files.file("outside.html", "above the book's folder");
  files.file("other/page.html", "beside the book's folder");
  files.page("index.html",
             "<a href=../outside.html>up</a> <a href=../other/page.html>o</a> "
             "<a href=sub/../../outside.html>round</a> "
             "<a href=/index.html>absolute</a> "
             "<a href=//localhost/index.html>host</a> "
             "<a href=http://localhost/page.html>web</a> "
             "<a href=file:page.html>file</a> "
             "<a href=javascript:page.html>script</a> "
             "<a href=notes.txt>text</a> <a href=image.png>png</a> "
             "<a href=page.htm>page</a>");
  files.page("notes.txt", "not a page");
  files.page("image.png", "not a page");
  files.page("page.htm", "a page");
  site book = files.gather({"index.html"});
  EXPECT_EQ(paths(book), (names{"index.html", "page.htm"}));
  EXPECT_EQ(files.asked_inside(), (names{"page.htm"}));
  EXPECT_TRUE(book.skipped.empty());
}

TEST(SitePages, SymbolicLinksAreFollowedOnlyInsideTheFolder) {
  site_folder files;
  files.file("outside.html", "private");
  files.page("index.html",
             "<a href=alias.html>alias</a> <a href=real.html>real</a> "
             "<a href=escape.html>escape</a> <a href=linked/page.html>dir</a>");
  files.page("real.html", "real");
  files.link("alias.html", "real.html");
  files.link("escape.html", "../outside.html");
  files.page("docs/page.html", "in a linked folder");
  files.link("linked", "docs");
  site book = files.gather({"index.html"});
  // Each page read once, by its own name; the alias's name leads to it.
  EXPECT_EQ(paths(book), (names{"index.html", "real.html", "docs/page.html"}));
  EXPECT_EQ(files.asked_inside(), (names{"real.html", "docs/page.html"}));
  EXPECT_EQ(book.page_by_path.at("alias.html"), 1u);
  EXPECT_EQ(book.page_by_path.at("linked/page.html"), 2u);
  EXPECT_EQ(skipped(book),
            (names{"escape.html: leads out of the book's folder through a "
                   "symbolic link"}));
}

TEST(SitePages, AGivenPageIsKnownByItsLinksName) {
  site_folder files;
  files.page("real.html", "<a href=real.html>self</a> <a href=b.html>b</a>");
  files.link("alias.html", "real.html");
  files.page("b.html", "<a href=real.html>real</a>");
  site book = files.gather({"alias.html"});
  EXPECT_EQ(paths(book), (names{"alias.html", "b.html"}));
  EXPECT_EQ(files.asked_inside(), (names{"b.html"}));
  EXPECT_EQ(book.page_by_path.at("real.html"), 0u);
}

TEST(SitePages, PagesGivenOutsideTheFirstPagesFolder) {
  site_folder files;
  files.page("guide/index.html", "<a href=../top.html>top</a>");
  files.page("top.html", "above the book's folder");
  std::vector<book_page> pages = {
      {files.folder() + "/guide/index.html", "<a href=../top.html>top</a>"},
      {files.folder() + "/top.html", "given"}};
  site book = gather_site(std::move(pages), files.reader(), std::nullopt);
  // The book's folder is the first page's: the second page is named from
  // it, and links to it lead to it, but it is not followed into.
  EXPECT_EQ(paths(book), (names{"index.html", "../top.html"}));
  EXPECT_EQ(book.page_by_path.at("../top.html"), 1u);
  EXPECT_TRUE(files.asked.empty());
}

}  // namespace
}  // namespace tagweave::book
