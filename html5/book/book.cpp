// The book is made in two passes: the first reads every page and decides
// what each will write (its content, its heading, its targets, where its
// links go), because a link may jump to a page further on; the second
// writes the pages in order.
#include "html5/book/book.h"

#include "files/folder_tree.h"
#include "html5/book/site_chrome.h"
#include "html5/book/site_pages.h"
#include "html5/book/site_paths.h"
#include "html5/latex2e/content_selection.h"
#include "html5/latex2e/element_roles.h"
#include "html5/latex2e/escape.h"
#include "html5/latex2e/html_text.h"
#include "html5/latex2e/links.h"
#include "html5/latex2e/preamble.h"
#include "html5/latex2e/survey.h"
#include "html5/latex2e/tree_walk.h"
#include "html5/latex2e/writer.h"
#include "images/image_files.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

namespace tagweave::book {
namespace {

using html5::document;
using html5::no_node;
using html5::node_id;
using html5::node_kind;
using latex2e::relative_destination;

/// The most of a heading's text compared with the page's title.
constexpr std::size_t max_compared_heading = 1024;

/// What the book decided for one page before writing any.
struct planned_page {
  latex2e::book_page_plan plan;
  std::string title;   ///< the chapter's heading
  std::string target;  ///< where links to the page jump
};

/// The first heading the page writes (outside what is left out and what
/// is hidden), or no_node.
node_id first_heading(const document& doc, const std::vector<bool>& left_out) {
  node_id found = no_node;
  latex2e::walk(doc, document::root(), [&](node_id n) {
    if (found != no_node || (!left_out.empty() && left_out[n])) return false;
    if (doc[n].kind != node_kind::element) return true;
    latex2e::role r = latex2e::role_of(doc, n);
    if (r == latex2e::role::heading) found = n;
    return r != latex2e::role::hidden && found == no_node;
  });
  return found;
}

void leave_out(std::vector<bool>& left_out, const document& doc, node_id n) {
  if (left_out.empty()) left_out.resize(doc.size());
  left_out[n] = true;
}

/// The chapter's title: the page's <title>, else its first heading's text,
/// else its path. A first heading that says the same as the title is not
/// written again below it.
std::string chapter_title(const site_page& page, std::vector<bool>& left_out,
                          node_id& heading_written_as_title) {
  std::string title = latex2e::read_metadata(page.doc).title;
  node_id heading = first_heading(page.doc, left_out);
  if (heading != no_node) {
    std::string text =
        latex2e::first_words(page.doc, heading, max_compared_heading);
    if (title.empty()) title = text;
    if (!text.empty() && latex2e::equal_ignoring_case(text, title)) {
      leave_out(left_out, page.doc, heading);
      heading_written_as_title = heading;
    }
  }
  return title.empty() ? page.path : title;
}

/// Per page, the ids a link somewhere in the book jumps to on it.
std::vector<std::unordered_set<std::string>> wanted_ids(const site& book) {
  std::vector<std::unordered_set<std::string>> wanted(book.pages.size());
  for (std::size_t p = 0; p < book.pages.size(); ++p) {
    const document& doc = book.pages[p].doc;
    for (node_id n = 0; n < doc.size(); ++n) {
      if (doc[n].kind != node_kind::element || doc[n].name != html5::tag::a) {
        continue;
      }
      auto href = doc.attribute(n, "href");
      if (!href) continue;
      latex2e::link_kind kind = latex2e::classify_link(*href);
      std::string clean = latex2e::cleaned_href(*href);
      if (kind == latex2e::link_kind::in_page) {
        wanted[p].insert(clean.substr(1));
        continue;
      }
      if (kind != latex2e::link_kind::relative) continue;
      auto target = resolve_in_site(book, book.pages[p].path, clean);
      if (!target || target->fragment.empty()) continue;
      auto page = book.page_by_path.find(target->path);
      if (page != book.page_by_path.end()) {
        wanted[page->second].insert(std::move(target->fragment));
      }
    }
  }
  return wanted;
}

/// Ids inside the heading that became the chapter's title lead to the
/// chapter: the heading itself is not written.
void name_title_heading_ids(const document& doc, node_id heading,
                            const std::unordered_set<std::string>& wanted,
                            const std::string& chapter_target,
                            latex2e::link_targets& targets) {
  latex2e::walk(doc, heading, [&](node_id n) {
    auto id = latex2e::target_id(doc, n);
    if (id && wanted.count(std::string(*id)) > 0) {
      targets.names.try_emplace(std::string(*id), chapter_target);
    }
    return true;
  });
}

/// Where a relative link of `page` leads in the book.
relative_destination destination_in_book(
    const site& book, const std::vector<planned_page>& planned,
    const site_page& page, std::string_view clean_href) {
  auto target = resolve_in_site(book, page.path, clean_href);
  if (!target) {
    return {relative_destination::kind::local_file, std::string(clean_href)};
  }
  auto found = book.page_by_path.find(target->path);
  if (found == book.page_by_path.end()) {
    return {relative_destination::kind::local_file, std::move(target->path)};
  }
  const planned_page& linked = planned[found->second];
  if (!target->fragment.empty()) {
    if (auto name = linked.plan.targets.name_of(target->fragment)) {
      return {relative_destination::kind::inside, std::string(*name)};
    }
  }
  return {relative_destination::kind::inside, linked.target};
}

/// Decides, for every page, what it writes.
std::vector<planned_page> plan_pages(const site& book,
                                     const document_options& options) {
  std::vector<planned_page> planned(book.pages.size());
  for (std::size_t p = 0; p < book.pages.size(); ++p) {
    if (!options.whole_page) {
      planned[p].plan.left_out = latex2e::select_content(book.pages[p].doc);
    }
  }
  if (!options.whole_page) {
    std::vector<page_view> views;
    for (std::size_t p = 0; p < book.pages.size(); ++p) {
      views.push_back({&book.pages[p].doc, &planned[p].plan.left_out});
    }
    std::vector<std::vector<node_id>> chrome = repeated_chrome(views);
    for (std::size_t p = 0; p < book.pages.size(); ++p) {
      for (node_id n : chrome[p]) {
        leave_out(planned[p].plan.left_out, book.pages[p].doc, n);
      }
    }
  }
  std::vector<std::unordered_set<std::string>> wanted = wanted_ids(book);
  std::size_t next_target = 0;
  for (std::size_t p = 0; p < book.pages.size(); ++p) {
    const site_page& page = book.pages[p];
    planned_page& plan = planned[p];
    plan.target = latex2e::page_target_name(p);
    node_id title_heading = no_node;
    plan.title = chapter_title(page, plan.plan.left_out, title_heading);
    latex2e::link_targets& targets = plan.plan.targets;
    targets = latex2e::name_targets(
        page.doc, wanted[p],
        latex2e::reached_nodes(page.doc, plan.plan.left_out), next_target);
    next_target += targets.names.size();
    if (title_heading != no_node) {
      name_title_heading_ids(page.doc, title_heading, wanted[p], plan.target,
                             targets);
    }
  }
  for (std::size_t p = 0; p < book.pages.size(); ++p) {
    planned[p].plan.resolve = [&book, &planned, p](std::string_view href) {
      return destination_in_book(book, planned, book.pages[p], href);
    };
  }
  return planned;
}

/// Finds each page's images inside the book's folder and names them from
/// the output's folder, where pdflatex runs. One checker for the book: it
/// checks each file once, and bounds the work all of the book's pictures
/// may cause (image_work_budget_bytes).
class book_images {
 public:
  book_images(const std::string& folder, const std::string& output_folder)
      : checker_(folder),
        real_folder_(real_path(folder)),
        real_output_(real_path(output_folder)) {}

  std::optional<std::string> includable(std::string_view page_path,
                                        std::string_view src) {
    if (!real_folder_ || !real_output_ || leaves_folder(page_path)) {
      return std::nullopt;
    }
    std::string from_folder = url_of_folder(folder_of(page_path));
    auto inside = checker_.includable(from_folder + std::string(src));
    if (!inside) return std::nullopt;
    std::string path =
        path_from_folder(*real_output_, *real_folder_ + "/" + *inside);
    if (!plain_image_path(path)) return std::nullopt;
    return path;
  }

 private:
  /// A page's folder as the start of a relative URL: what a URL would
  /// read as its query, fragment or an escape is escaped.
  static std::string url_of_folder(std::string_view folder) {
    if (folder.empty()) return {};
    std::string url;
    for (char c : folder) {
      if (c == '%' || c == '?' || c == '#') {
        static constexpr char hex[] = "0123456789ABCDEF";
        url += '%';
        url += hex[static_cast<unsigned char>(c) >> 4];
        url += hex[c & 0xF];
      } else {
        url += c;
      }
    }
    return url + "/";
  }

  image_checker checker_;
  std::optional<std::string> real_folder_;
  std::optional<std::string> real_output_;
};

/// "% page: PATH": which page the chapter comes from, for a reader of the
/// LaTeX; bytes other than printable ASCII, and "%", as %XX escapes.
void write_page_comment(byte_sink& dest, std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string line = "\n% page: ";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '%') {
      line += c;
    } else {
      line += '%';
      line += hex[byte >> 4];
      line += hex[byte & 0xF];
    }
  }
  line += '\n';
  dest.write(line);
}

/// Whether the class has chapters: {report} (the book's default), {book}.
bool class_has_chapters(const document_options& options) {
  if (!options.style) return true;
  std::string_view style = *options.style;
  return style.find("{report}") != std::string_view::npos ||
         style.find("{book}") != std::string_view::npos;
}

/// The languages of every page, for lualatex's babel: each once; and
/// whether any page has math.
latex2e::page_metadata book_metadata(const site& book) {
  latex2e::page_metadata meta = latex2e::read_metadata(book.pages[0].doc);
  for (std::size_t p = 1; p < book.pages.size(); ++p) {
    latex2e::page_metadata page = latex2e::read_metadata(book.pages[p].doc);
    meta.has_math = meta.has_math || page.has_math;
    for (std::string_view language : page.languages) {
      if (std::find(meta.languages.begin(), meta.languages.end(), language) ==
          meta.languages.end()) {
        meta.languages.push_back(language);
      }
    }
  }
  return meta;
}

}  // namespace

book_status write_book(std::vector<book_page> pages, byte_sink& dest,
                       const document_options& options,
                       const book_options& book_choices) {
  if (pages.empty()) throw std::invalid_argument("a book needs a page");
  std::optional<std::string_view> label;
  if (options.encoding) label = *options.encoding;
  site book = gather_site(std::move(pages), book_choices.follow, label);
  std::vector<planned_page> planned = plan_pages(book, options);

  document_options frame = options;
  if (!frame.style) frame.style = "{report}";
  bool chapters = class_has_chapters(frame);
  latex2e::escape_state escape;
  escape.engine = options.engine;
  latex2e::write_preamble(dest, frame, book_metadata(book), escape);

  std::unique_ptr<book_images> images;
  if (book_choices.output_folder) {
    images =
        std::make_unique<book_images>(book.folder, *book_choices.output_folder);
  }
  book_status status;
  latex2e::writer_options writing;
  writing.numbered_headings = options.numbered_headings;
  writing.tables_as_text = latex2e::sets_two_columns(frame);
  writing.url_footnotes = options.link_urls == link_url_display::footnote;
  writing.whole_page = options.whole_page;
  writing.engine = options.engine;
  writing.top_heading_command =
      chapters ? latex2e::section_level : latex2e::section_level + 1;
  for (std::size_t p = 0; p < book.pages.size(); ++p) {
    const site_page& page = book.pages[p];
    write_page_comment(dest, page.path);
    latex2e::write_page_heading(
        dest,
        {chapters ? "chapter" : "section", planned[p].title,
         options.numbered_headings, planned[p].target},
        escape);
    writing.book = &planned[p].plan;
    writing.images = {};
    if (images) {
      writing.images = [&images, &page](std::string_view src) {
        return images->includable(page.path, src);
      };
    }
    latex2e::writer_report report =
        latex2e::write_body(page.doc, dest, writing);
    status.pages.push_back(page.path);
    status.internal_links += report.internal_links;
    status.external_links += report.external_links;
    status.untypeset_characters += report.untypeset_characters;
  }
  latex2e::write_closing(dest, frame);
  status.untypeset_characters += escape.untypeset;
  status.skipped = std::move(book.skipped);
  status.left_out = std::move(book.left_out);
  return status;
}

}  // namespace tagweave::book
