/*
 * Finds the elements a page's links can jump to and names each of them. page_link_targets first
 * gathers the ids that the page's a elements point to inside the page, using in_page_id. Only if
 * there are any does it run reached_nodes to learn which nodes the writer's walk will reach.
 * name_targets then takes, in document order, the first reached element with each wanted id and
 * gives it a target_name numbered from first_number. The reached flags must come from the same
 * document that name_targets reads.
 */
#include "html5/latex2e/link_targets.h"

#include "html5/latex2e/element_roles.h"
#include "html5/latex2e/escape.h"
#include "html5/latex2e/links.h"
#include "html5/latex2e/tree_walk.h"

namespace tagweave::latex2e {

using html5::document;
using html5::node_id;
using html5::node_kind;
using html5::tag;

std::optional<std::string_view> target_id(const document& doc, node_id n) {
  // Text and other non-element nodes have no id to jump to.
  if (doc[n].kind != node_kind::element || doc[n].count == 0) {
    return std::nullopt;
  }
  auto id = doc.attribute(n, "id");
  // An a element's name is used only when it has no id: <a name="x" id="y"> is a target for "y"
  // alone.
  if (!id && doc[n].name == tag::a) id = doc.attribute(n, "name");
  return id;
}

std::vector<bool> reached_nodes(const document& doc,
                                const std::vector<bool>& left_out) {
  std::vector<bool> reached(doc.size());
  walk(doc, document::root(), [&](node_id n) {
    // A left-out root is marked reached, so it can still take its target, but the walk does not
    // enter it. An empty left_out leaves nothing out.
    if (!left_out.empty() && left_out[n]) {
      reached[n] = true;
      return false;
    }
    // The writer passes over a hidden element (a button, an svg, one with
    // the hidden attribute) and all it holds, ids too.
    if (doc[n].kind == node_kind::element && role_of(doc, n) == role::hidden) {
      return false;
    }
    reached[n] = true;
    return true;
  });
  return reached;
}

link_targets name_targets(const document& doc,
                          const std::unordered_set<std::string>& wanted,
                          const std::vector<bool>& reached,
                          std::size_t first_number) {
  link_targets targets;
  // With no wanted ids, is_target stays empty, which means no node is a target.
  if (wanted.empty()) return targets;
  targets.is_target.resize(doc.size());
  for (node_id n = 0; n < doc.size(); ++n) {
    // An empty reached vector counts every node as reached.
    if (!reached.empty() && !reached[n]) continue;
    auto id = target_id(doc, n);
    if (!id) continue;
    std::string key(*id);
    if (wanted.count(key) == 0) continue;
    // The number is taken from the count of names so far. With first_number 5, the first id gets
    // tw.5 and the next distinct one tw.6. A later element whose id is already named fails
    // try_emplace, so neither the count nor its is_target flag changes.
    std::string name = target_name(first_number + targets.names.size());
    if (targets.names.try_emplace(std::move(key), std::move(name)).second) {
      targets.is_target[n] = true;
    }
  }
  return targets;
}

std::optional<std::string> in_page_id(std::string_view href,
                                      std::string_view page_file) {
  link_kind kind = classify_link(href);
  // For "#intro" this gives "intro": the cleaned href without its first character.
  if (kind == link_kind::in_page) return cleaned_href(href).substr(1);
  // Links of any other kind, such as absolute ones, never point inside this page.
  if (kind != link_kind::relative) return std::nullopt;
  std::string clean = cleaned_href(href);
  auto fragment = own_page_fragment(clean, page_file);
  if (!fragment) return std::nullopt;
  return std::string(*fragment);
}

link_targets page_link_targets(const document& doc, std::string_view page_file,
                               const std::vector<bool>& left_out) {
  std::unordered_set<std::string> wanted;
  for (node_id n = 0; n < doc.size(); ++n) {
    if (doc[n].kind != node_kind::element || doc[n].name != tag::a) continue;
    auto href = doc.attribute(n, "href");
    if (!href) continue;
    if (auto id = in_page_id(*href, page_file)) wanted.insert(std::move(*id));
  }
  // Most pages that link anywhere inside themselves do; a page that does
  // not is spared the walk.
  if (wanted.empty()) return {};
  return name_targets(doc, wanted, reached_nodes(doc, left_out));
}

}  // namespace tagweave::latex2e
