// The document tree's arena: node creation, linking and string storage.
#include "html5/tree/dom.h"

#include <stdexcept>

namespace tagweave::html5 {
namespace {

// Every offset and index is 32 bits: a document whose buffers would outgrow
// them is refused rather than silently wrapped.
constexpr std::size_t max_buffer_size =
    std::numeric_limits<std::uint32_t>::max();

// Throws when adding `more` to `used` would pass the 32-bit limit. Comparing against
// `max_buffer_size - used` keeps the sum itself from wrapping.
void check_room(std::size_t used, std::size_t more) {
  if (more > max_buffer_size - used) {
    throw std::length_error("html5 document exceeds 32-bit indices");
  }
}

}  // namespace

document::document(std::string source)
    : pool_(std::make_unique<block_pool>(source.size())) {
  // The source is adopted before any node or string exists, so its block takes the text arena's
  // first offsets.
  text_.adopt_source(std::move(source));
  node doc;
  doc.kind = node_kind::document;
  // The document node is pushed first so that it gets ID 0, the ID root() returns.
  nodes_.push_back(doc);
}

std::string_view document::name_of(tag t) const {
  // Unknown tags were numbered in order from first_unknown by intern_tag, so first_unknown + 2
  // names the third unknown name interned.
  if (t < tag::first_unknown) return known_tag_name(t);
  return unknown_tag_names_[static_cast<std::size_t>(t) -
                            static_cast<std::size_t>(tag::first_unknown)];
}

std::string_view document::tag_name(node_id element) const {
  const node& n = nodes_[element];
  std::string_view name = name_of(n.name);
  // Only SVG elements get the case adjustment; HTML and MathML names come back as stored.
  return n.space == element_namespace::svg ? adjusted_svg_tag_name(name) : name;
}

node_id document::last_child(node_id parent) const {
  node_id first = nodes_[parent].first_child;
  // A first child's prev_in_ring holds the last child, so the lookup takes one step. An only child
  // points to itself.
  return first == no_node ? no_node : nodes_[first].prev_in_ring;
}

node_id document::prev_sibling(node_id child) const {
  const node& c = nodes_[child];
  // The first child's ring link names the last child, not a previous sibling, so it is ruled out
  // here. A template's fragment is never its parent's first child, so it falls through and returns
  // its own prev_in_ring, which nothing sets.
  if (c.parent == no_node || nodes_[c.parent].first_child == child) {
    return no_node;
  }
  return c.prev_in_ring;
}

node_id document::template_contents(node_id element) const {
  const node& n = nodes_[element];
  bool is_template = n.kind == node_kind::element &&
                     n.space == element_namespace::html &&
                     n.name == tag::template_;
  // create_element adds the fragment right after its template, so the contents are always the next
  // ID.
  return is_template ? element + 1 : no_node;
}

void document::append_text_data(node_id text, std::string& out) const {
  for_each_text_piece(text, [&](std::string_view piece) { out += piece; });
}

std::string document::text_data(node_id text) const {
  std::string out;
  append_text_data(text, out);
  return out;
}

std::string_view document::comment_data(node_id comment) const {
  const node& n = nodes_[comment];
  // Comment data was copied into the string arena by store(), so it is read from there and not
  // from the text arena.
  return view(string_ref{n.first, n.count});
}

const doctype_record& document::doctype(node_id doctype_node) const {
  // For a DOCTYPE node, `first` is the index of its record in doctypes_.
  return doctypes_[nodes_[doctype_node].first];
}

std::string_view document::view(string_ref ref) const {
  return strings_.view(ref);
}

attribute_span document::attribute_list(node_id element) const {
  // The span holds only the attributes given at creation; late attributes are not in it.
  return attribute_span{nodes_[element].first, nodes_[element].count};
}

std::vector<attribute_view> document::attributes_in(attribute_span span) const {
  std::vector<attribute_view> out;
  out.reserve(span.count);
  for (std::uint32_t i = 0; i < span.count; ++i) {
    const attribute_record& r = attributes_[span.first + i];
    out.push_back(attribute_view{r.space, view(r.name), view(r.value)});
  }
  return out;
}

std::vector<attribute_view> document::attributes(node_id element) const {
  std::vector<attribute_view> out;
  auto add = [&](const attribute_record& r) {
    out.push_back(attribute_view{r.space, view(r.name), view(r.value)});
  };
  const node& n = nodes_[element];
  for (std::uint32_t i = 0; i < n.count; ++i) add(attributes_[n.first + i]);
  // The hash lookup spares elements without late attributes a scan of the whole late list.
  // Elements with late attributes scan it linearly, filtered by owner.
  if (late_names_.count(element) != 0) {
    for (const late_attribute& late : late_attributes_) {
      if (late.owner == element) add(late.record);
    }
  }
  return out;
}

std::optional<std::string_view> document::listed_attribute(
    node_id element, std::string_view name) const {
  const node& n = nodes_[element];
  for (std::uint32_t i = 0; i < n.count; ++i) {
    const attribute_record& r = attributes_[n.first + i];
    // The stored length rules out most names before any byte is compared.
    if (r.name.length == name.size() && r.space == attribute_namespace::none &&
        view(r.name) == name) {
      return view(r.value);
    }
  }
  // The tag test runs before the hash lookup, so most elements never reach the map.
  if (may_have_late_attributes(n) && late_names_.count(element) != 0) {
    for (const late_attribute& late : late_attributes_) {
      if (late.owner == element && view(late.record.name) == name) {
        return view(late.record.value);
      }
    }
  }
  return std::nullopt;
}

tag document::intern_tag(std::string_view lowercase_name) {
  // Known tags never enter unknown_tags_; only other names are given IDs from first_unknown
  // upward, one per distinct name.
  if (auto known = find_known_tag(lowercase_name)) return *known;
  std::string key(lowercase_name);
  auto found = unknown_tags_.find(key);
  if (found != unknown_tags_.end()) return found->second;
  check_room(static_cast<std::size_t>(tag::first_unknown),
             unknown_tag_names_.size() + 1);
  tag id = static_cast<tag>(static_cast<std::size_t>(tag::first_unknown) +
                            unknown_tag_names_.size());
  // The name is copied into the list before it is moved into the map, so this order must stay.
  unknown_tag_names_.push_back(key);
  unknown_tags_.emplace(std::move(key), id);
  return id;
}

string_ref document::store(std::string_view s) { return strings_.append(s); }

void document::add_attribute(std::string_view name, std::string_view value,
                             attribute_namespace space) {
  check_room(attributes_.size(), 1);
  // Records pile up as pending until take_attributes() hands them out as one span.
  attributes_.push_back(attribute_record{store(name), store(value), space});
}

attribute_span document::take_attributes() {
  auto end = static_cast<std::uint32_t>(attributes_.size());
  // With pending at 5 and 8 records stored, the span is {5, 3}, and the next span starts at 8. A
  // call with nothing added yields a zero-length span. This relies on one element's attributes
  // being added consecutively.
  attribute_span span{pending_attributes_, end - pending_attributes_};
  pending_attributes_ = end;
  return span;
}

void document::add_late_attribute(node_id element, std::string_view name,
                                  std::string_view value) {
  // On an element's first late attribute, its set is seeded with the names from its original list.
  // That way a late attribute repeating one of them is also dropped.
  auto [names, first_time] = late_names_.try_emplace(element);
  if (first_time) {
    const node& n = nodes_[element];
    for (std::uint32_t i = 0; i < n.count; ++i) {
      names->second.emplace(view(attributes_[n.first + i].name));
    }
  }
  // A name already in the set is ignored, so the first value given for a name wins.
  if (!names->second.emplace(name).second) return;
  late_attributes_.push_back(late_attribute{
      element,
      attribute_record{store(name), store(value), attribute_namespace::none}});
}

node_id document::add_node(const node& n) {
  // Room for two keeps the largest ID issued at the maximum minus 2. With size at the maximum
  // minus 1 this throws, so no ID ever equals no_node.
  check_room(nodes_.size(), 2);  // no_node stays free
  nodes_.push_back(n);
  return static_cast<node_id>(nodes_.size() - 1);
}

node_id document::create_element(tag name, element_namespace space,
                                 attribute_span attributes) {
  node n;
  n.kind = node_kind::element;
  n.space = space;
  n.name = name;
  n.first = attributes.first;
  n.count = attributes.count;
  node_id element = add_node(n);
  // The check runs after the element has its ID. The fragment must be the very next node added, so
  // that element + 1 finds it.
  if (template_contents(element) != no_node) {
    // The contents sit one level below the template, as the dump shows
    // them; the fragment's parent link names its template, though it is
    // not one of the template's children.
    node contents;
    contents.kind = node_kind::fragment;
    contents.parent = element;
    add_node(contents);
  }
  return element;
}

node_id document::create_text(std::string_view data) {
  node n;
  n.kind = node_kind::text;
  // Data viewing the source is referenced where it lies; only other data is copied.
  string_ref ref = place_text(data);
  n.first = ref.offset;
  n.count = ref.length;
  return add_node(n);
}

std::uint32_t document::add_run(string_ref text) {
  // Run indices stay below no_node, which ends a chain's next links.
  check_room(runs_.size(), 2);
  runs_.push_back(text_run{text, no_node});
  return static_cast<std::uint32_t>(runs_.size() - 1);
}

// Turns a one-run text node into a chain of its run and `second_run`.
void document::start_chain(node& text, string_ref second_run) {
  // The node's single run is recorded before `first` and `count` are overwritten with the chain
  // index and the marker.
  std::uint32_t first = add_run(string_ref{text.first, text.count});
  std::uint32_t second = add_run(second_run);
  runs_[first].next = second;
  check_room(chains_.size(), 1);
  chains_.push_back(text_chain{first, second});
  text.first = static_cast<std::uint32_t>(chains_.size() - 1);
  text.count = chained_text;
}

string_ref document::place_text(std::string_view data) {
  std::optional<string_ref> in_source = text_.locate(data);
  return in_source ? *in_source : text_.append(data);
}

// A piece of text that does not continue the last run, and is no longer
// than a run's record, is copied into the text arena: pieces copied one
// after another there make one run, so text cut into short pieces (by
// character references, or by tags the bounds on elements drop) costs about
// its own size instead of a record per piece.
string_ref document::place_appended_text(string_ref last,
                                         std::string_view data) {
  std::optional<string_ref> in_source = text_.locate(data);
  // text_run is 12 bytes. A 40-byte piece lying in the source but not continuing `last` is
  // referenced in place at the cost of a new run. A 5-byte piece is copied to the arena, where it
  // lands right after the previous copy and so can extend it.
  if (in_source &&
      (data.size() > sizeof(text_run) || text_.adjacent(last, *in_source))) {
    return *in_source;
  }
  return text_.append(data);
}

void document::append_text(node_id text, std::string_view data) {
  // Without this, an empty piece would never be adjacent to anything and would start a useless
  // run.
  if (data.empty()) return;
  node& n = nodes_[text];
  if (n.count != chained_text) {
    string_ref only{n.first, n.count};
    string_ref piece = place_appended_text(only, data);
    // If adjacent, the node's single run grows in place; if not, it becomes a two-run chain.
    if (text_.adjacent(only, piece)) {
      n.count += piece.length;
    } else {
      start_chain(n, piece);
    }
    return;
  }
  text_chain& chain = chains_[n.first];
  string_ref& last = runs_[chain.last_run].text;
  string_ref piece = place_appended_text(last, data);
  // The chain's last run is extended through the reference when possible. Otherwise a new run is
  // linked after it and becomes the chain's last.
  if (text_.adjacent(last, piece)) {
    last.length += piece.length;
    return;
  }
  std::uint32_t run = add_run(piece);
  runs_[chain.last_run].next = run;
  chain.last_run = run;
}

node_id document::create_comment(std::string_view data) {
  node n;
  n.kind = node_kind::comment;
  // Comment data is always copied into the string arena, even when it lies in the source.
  string_ref ref = store(data);
  n.first = ref.offset;
  n.count = ref.length;
  return add_node(n);
}

node_id document::create_doctype(const doctype_record& record) {
  node n;
  n.kind = node_kind::doctype;
  // The index is taken before the push, so it names the new record.
  n.first = static_cast<std::uint32_t>(doctypes_.size());
  doctypes_.push_back(record);
  return add_node(n);
}

// Sets the depth of a node just placed, and of a template's contents.
void document::set_depth(node_id child) {
  // The loop runs once for an ordinary node. For a template it runs twice, giving the fragment its
  // template's depth plus one; the fragment is not an element, so the loop then ends.
  for (node_id n = child; n != no_node; n = template_contents(n)) {
    std::uint16_t parent_depth = nodes_[nodes_[n].parent].depth;
    // Depth saturates: a child of a node at 65535 also gets 65535. The caller must set `parent`
    // first.
    nodes_[n].depth = parent_depth == std::numeric_limits<std::uint16_t>::max()
                          ? parent_depth
                          : static_cast<std::uint16_t>(parent_depth + 1);
  }
}

void document::append_child(node_id parent, node_id child) {
  node& p = nodes_[parent];
  node& c = nodes_[child];
  c.parent = parent;
  c.next_sibling = no_node;
  // The child is assumed detached; its old parent's links are not touched. With children A and B
  // (A.prev = B), appending C sets C.prev = B, B.next = C and A.prev = C.
  if (p.first_child == no_node) {
    p.first_child = child;
    c.prev_in_ring = child;
  } else {
    node& first = nodes_[p.first_child];
    c.prev_in_ring = first.prev_in_ring;
    nodes_[first.prev_in_ring].next_sibling = child;
    first.prev_in_ring = child;
  }
  set_depth(child);
}

void document::insert_before(node_id parent, node_id child, node_id before) {
  if (before == no_node) {
    append_child(parent, child);
    return;
  }
  node& c = nodes_[child];
  node& b = nodes_[before];
  c.parent = parent;
  c.next_sibling = before;
  // The child takes over before's ring link. When before was the first child, that link is the
  // last child, which keeps the ring closed.
  c.prev_in_ring = b.prev_in_ring;
  if (nodes_[parent].first_child == before) {
    nodes_[parent].first_child = child;
  } else {
    // When before is not the first child, its old previous sibling now points on to the child.
    nodes_[b.prev_in_ring].next_sibling = child;
  }
  b.prev_in_ring = child;
  set_depth(child);
}

void document::detach(node_id child) {
  node& c = nodes_[child];
  // A node without a parent is left as it is.
  if (c.parent == no_node) return;
  node& p = nodes_[c.parent];
  // The last child is read before any link changes, since removing the first child hands its ring
  // link to the next one.
  node_id last = last_child(c.parent);
  if (p.first_child == child) {
    p.first_child = c.next_sibling;
    if (c.next_sibling != no_node) nodes_[c.next_sibling].prev_in_ring = last;
  } else {
    nodes_[c.prev_in_ring].next_sibling = c.next_sibling;
    // When the removed node was last, the first child's ring link must now name the new last
    // child. With A, B, C, removing C gives B.next = no_node and A.prev = B.
    node_id after = c.next_sibling == no_node ? p.first_child : c.next_sibling;
    nodes_[after].prev_in_ring = c.prev_in_ring;
  }
  // The node's children and depths are left untouched.
  c.parent = c.prev_in_ring = c.next_sibling = no_node;
}

}  // namespace tagweave::html5
