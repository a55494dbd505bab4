// Walking one math element's tree and writing LaTeX math. Each layout
// element becomes a frame on an explicit stack: a list of slots, each the
// converter's own LaTeX to write and then a child to visit (in the order
// LaTeX wants them: \sqrt[index]{base} visits mroot's second child first).
// Token elements (mi, mn, mo, mtext, ...) are written when visited, from
// the text of their subtree. Each node is visited at most once.
#include "html5/math/mathml_to_latex.h"

#include "html5/math/math_characters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tagweave::math {
namespace {

using html5::document;
using html5::element_namespace;
using html5::no_node;
using html5::node;
using html5::node_id;
using html5::node_kind;

/// Inside \text{}, where a line end would be a space, a line is ended (by
/// a comment) only past this column: the math before it has had its
/// chance to end the line at math_wrap_column.
constexpr std::size_t max_text_line = math_wrap_column + 20;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

/// The code point of the UTF-8 sequence at `at` and its length; a byte that
/// starts no valid sequence is one "character" of its own, with no code
/// point (U+FFFD is never in the math table, so it is set as text).
struct utf8_char {
  char32_t code_point;
  std::size_t length;
};

utf8_char decode(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t i) -> unsigned {
    return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u;
  };
  unsigned b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (length == 1 || b0 > 0xF4) return {0xFFFD, 1};
  char32_t cp = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  return {cp, length};
}

/// The one code point `text` holds, if it is exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  utf8_char c = decode(text, 0);
  if (c.length != text.size()) return std::nullopt;
  return c.code_point;
}

bool is_mathml(const document& doc, node_id n, std::string_view name) {
  const node& e = doc[n];
  return e.kind == node_kind::element && e.space == element_namespace::mathml &&
         doc.name_of(e.name) == name;
}

/// Alternative forms of a formula that are never written: a TeX
/// annotation would be the page's own LaTeX.
bool is_annotation(const document& doc, node_id n) {
  return is_mathml(doc, n, "annotation") || is_mathml(doc, n, "annotation-xml");
}

bool is_token(const document& doc, node_id n) {
  return is_mathml(doc, n, "mi") || is_mathml(doc, n, "mn") ||
         is_mathml(doc, n, "mo") || is_mathml(doc, n, "mtext") ||
         is_mathml(doc, n, "ms");
}

/// Text between elements that is white space alone separates nothing.
bool is_blank(const document& doc, node_id text) {
  bool blank = true;
  doc.for_each_text_piece(text, [&](std::string_view piece) {
    blank = blank && std::all_of(piece.begin(), piece.end(), is_space);
  });
  return blank;
}

/// Appends the text of `top`'s subtree to `out`, white space collapsed
/// (`space`: a space is due before the next character), a space between
/// tokens, annotations and SVG left out; without recursion.
void collect_text(const document& doc, node_id top, std::string& out,
                  bool& space) {
  auto skip = [&](node_id n) {
    return doc[n].kind == node_kind::element &&
           (doc[n].space == element_namespace::svg || is_annotation(doc, n));
  };
  if (skip(top)) return;
  node_id n = top;
  while (true) {
    // Tokens are words apart: a formula written as text breaks between
    // them.
    if (n != top && is_token(doc, n)) space = true;
    if (doc[n].kind == node_kind::text && !is_blank(doc, n)) {
      doc.for_each_text_piece(n, [&](std::string_view piece) {
        for (char c : piece) {
          if (is_space(c)) {
            space = true;
            continue;
          }
          if (space && !out.empty()) out += ' ';
          space = false;
          out += c;
        }
      });
    }
    node_id child = doc[n].first_child;
    while (child != no_node && skip(child)) child = doc[child].next_sibling;
    if (child != no_node) {
      n = child;
      continue;
    }
    while (true) {
      if (n == top) return;
      node_id next = doc[n].next_sibling;
      while (next != no_node && skip(next)) next = doc[next].next_sibling;
      if (next != no_node) {
        n = next;
        break;
      }
      n = doc[n].parent;
    }
  }
}

std::string text_of(const document& doc, node_id n) {
  std::string out;
  bool space = false;
  collect_text(doc, n, out, space);
  return out;
}

/// The element children of `e`, in order.
std::vector<node_id> element_children(const document& doc, node_id e) {
  std::vector<node_id> kids;
  for (node_id c = doc[e].first_child; c != no_node; c = doc[c].next_sibling) {
    if (doc[c].kind == node_kind::element) kids.push_back(c);
  }
  return kids;
}

/// mathvariant: the alphabets math mode has.
enum class variant : std::uint8_t {
  none,  ///< as the token's kind sets it: italic letters in mi
  normal,
  bold,
  italic,
  bold_italic,
  double_struck,
  script,
  fraktur,
  sans_serif,
  monospace,
};

std::optional<variant> parse_variant(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view v = trimmed(*value);
  struct named {
    std::string_view name;
    variant style;
  };
  static constexpr named variants[] = {
      {"normal", variant::normal},
      {"bold", variant::bold},
      {"italic", variant::italic},
      {"bold-italic", variant::bold_italic},
      {"double-struck", variant::double_struck},
      {"script", variant::script},
      {"bold-script", variant::script},
      {"fraktur", variant::fraktur},
      {"bold-fraktur", variant::fraktur},
      {"sans-serif", variant::sans_serif},
      {"bold-sans-serif", variant::sans_serif},
      {"sans-serif-italic", variant::sans_serif},
      {"sans-serif-bold-italic", variant::sans_serif},
      {"monospace", variant::monospace},
  };
  for (const named& n : variants) {
    if (equal_ignoring_case(v, n.name)) return n.style;
  }
  return std::nullopt;
}

/// The alphabet command of `style` and whether an ASCII character takes
/// it: \mathbb and \mathcal have capitals only, some alphabets digits too.
std::string_view alphabet_command(variant style, char c) {
  bool capital = c >= 'A' && c <= 'Z';
  bool letter = is_letter(c);
  bool digit = is_digit(c);
  switch (style) {
    case variant::normal: return letter ? "\\mathrm{" : "";
    case variant::bold: return letter || digit ? "\\mathbf{" : "";
    case variant::italic: return letter ? "\\mathit{" : "";
    case variant::bold_italic: return letter || digit ? "\\boldsymbol{" : "";
    case variant::double_struck: return capital ? "\\mathbb{" : "";
    case variant::script: return capital ? "\\mathcal{" : "";
    case variant::fraktur: return letter ? "\\mathfrak{" : "";
    case variant::sans_serif: return letter || digit ? "\\mathsf{" : "";
    case variant::monospace: return letter || digit ? "\\mathtt{" : "";
    case variant::none: return "";
  }
  return "";
}

/// An accent over (or under) its base, by the character of the mover's
/// (munder's) script: the command for one letter, and for a wider base.
struct accent {
  char32_t code_point;
  std::string_view narrow, wide;
};
constexpr accent over_accents[] = {
    {0x005E, "\\hat", "\\widehat"},
    {0x007B, "\\overbrace", "\\overbrace"},
    {0x007E, "\\tilde", "\\widetilde"},
    {0x00A8, "\\ddot", "\\ddot"},
    {0x00AF, "\\bar", "\\overline"},
    {0x00B4, "\\acute", "\\acute"},
    {0x02C6, "\\hat", "\\widehat"},
    {0x02C7, "\\check", "\\check"},
    {0x02D8, "\\breve", "\\breve"},
    {0x02D9, "\\dot", "\\dot"},
    {0x02DA, "\\mathring", "\\mathring"},
    {0x02DC, "\\tilde", "\\widetilde"},
    {0x0300, "\\grave", "\\grave"},
    {0x0301, "\\acute", "\\acute"},
    {0x0302, "\\hat", "\\widehat"},
    {0x0303, "\\tilde", "\\widetilde"},
    {0x0304, "\\bar", "\\overline"},
    {0x0305, "\\bar", "\\overline"},
    {0x0306, "\\breve", "\\breve"},
    {0x0307, "\\dot", "\\dot"},
    {0x0308, "\\ddot", "\\ddot"},
    {0x030A, "\\mathring", "\\mathring"},
    {0x030C, "\\check", "\\check"},
    {0x2015, "\\bar", "\\overline"},
    {0x203E, "\\bar", "\\overline"},
    {0x20D6, "\\overleftarrow", "\\overleftarrow"},
    {0x20D7, "\\vec", "\\overrightarrow"},
    {0x20DB, "\\dddot", "\\dddot"},
    {0x20E1, "\\overleftrightarrow", "\\overleftrightarrow"},
    {0x2190, "\\overleftarrow", "\\overleftarrow"},
    {0x2192, "\\vec", "\\overrightarrow"},
    {0x2194, "\\overleftrightarrow", "\\overleftrightarrow"},
    {0x23B4, "\\overbrace", "\\overbrace"},
    {0x23DE, "\\overbrace", "\\overbrace"},
    {0xFE37, "\\overbrace", "\\overbrace"},
};
constexpr accent under_accents[] = {
    {0x005F, "\\underline", "\\underline"},
    {0x007D, "\\underbrace", "\\underbrace"},
    {0x00AF, "\\underline", "\\underline"},
    {0x0332, "\\underline", "\\underline"},
    {0x2015, "\\underline", "\\underline"},
    {0x203E, "\\underline", "\\underline"},
    {0x2190, "\\underleftarrow", "\\underleftarrow"},
    {0x2192, "\\underrightarrow", "\\underrightarrow"},
    {0x2194, "\\underleftrightarrow", "\\underleftrightarrow"},
    {0x23B5, "\\underbrace", "\\underbrace"},
    {0x23DF, "\\underbrace", "\\underbrace"},
    {0xFE38, "\\underbrace", "\\underbrace"},
};

template <std::size_t N>
const accent* find_accent(const accent (&table)[N], char32_t cp) {
  for (const accent& a : table) {
    if (a.code_point == cp) return &a;
  }
  return nullptr;
}

/// Integrals keep their limits beside them, as MathML's operator
/// dictionary says (movablelimits false); other large operators set them
/// above and below in display only.
bool is_integral(char32_t cp) {
  return (cp >= 0x222B && cp <= 0x2233) || (cp >= 0x2A0B && cp <= 0x2A1C);
}

/// A length of MathML (mspace's width) in em: a number and a unit, or a
/// named space; nothing for anything else.
std::optional<double> length_in_em(std::string_view value) {
  value = trimmed(value);
  struct named {
    std::string_view name;
    double eighteenths;
  };
  static constexpr named names[] = {
      {"veryverythinmathspace", 1}, {"verythinmathspace", 2},
      {"thinmathspace", 3},         {"mediummathspace", 4},
      {"thickmathspace", 5},        {"verythickmathspace", 6},
      {"veryverythickmathspace", 7}};
  for (const named& n : names) {
    if (equal_ignoring_case(value, n.name)) return n.eighteenths / 18;
  }
  bool negative = !value.empty() && value.front() == '-';
  if (negative) value.remove_prefix(1);
  double number = 0, scale = 1;
  std::size_t at = 0;
  bool digits = false, point = false;
  // Ten digits are plenty for a space, and keep the number finite.
  for (std::size_t count = 0; at < value.size() && count < 10; ++at, ++count) {
    char c = value[at];
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      digits = true;
      if (point) scale /= 10;
      number = number * 10 + (c - '0');
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  number *= scale;
  std::string_view unit = trimmed(value.substr(at));
  double em = unit == "em"   ? number
              : unit == "ex" ? number * 0.43
              : unit == "px" ? number / 16
              : unit == "pt" ? number / 10
              : unit.empty() ? number
                             : 0;
  return negative ? -em : em;
}

/// mfrac's linethickness="0" (in any unit): a stack without a rule.
bool is_zero_thickness(std::optional<std::string_view> value) {
  if (!value) return false;
  std::string_view v = trimmed(*value);
  std::size_t at = 0;
  bool digit = false;
  while (at < v.size() && (v[at] == '0' || v[at] == '.')) {
    digit = digit || v[at] == '0';
    ++at;
  }
  return digit && (at == v.size() || is_letter(v[at]) || v[at] == '%');
}

/// \big, \Big, \bigg or \Bigg for a delimiter's minsize in em: converters
/// write 1.2, 1.623, 2.047 and 2.470 for them; each is taken from a little
/// below. Nothing for a smaller size.
std::string_view size_command(double em) {
  return em >= 2.4    ? "\\Bigg"
         : em >= 2.0  ? "\\bigg"
         : em >= 1.6  ? "\\Big"
         : em >= 1.15 ? "\\big"
                      : "";
}

class converter {
 public:
  converter(const document& doc, const text_escaper& text)
      : doc_(doc), text_(text) {}

  std::optional<std::string> run(node_id math);

 private:
  /// LaTeX of our own to write, then a child to visit (or none). In a
  /// script the prime is written as TeX sets one there.
  struct slot {
    std::string before;
    node_id child = no_node;
    std::string_view chars;  ///< the page's characters, written as math
    bool script = false;
  };
  struct frame {
    std::size_t next_slot, end_slot;
    std::string after;
    variant style;
    /// An mtable's: the columns its rows' cells fill.
    std::size_t columns = 0;
  };

  // --- Output ---
  void put(std::string_view latex);
  void line_break_if_long();
  void put_text(std::string_view text);
  /// \text{, on a new line if this one is long: in math mode still.
  void open_text() {
    line_break_if_long();
    put("\\text{");
  }
  void put_char(utf8_char c, std::string_view bytes, bool in_script);
  void put_chars(std::string_view text, bool in_script);
  void put_token_chars(std::string_view text, variant style, bool in_script);

  // --- The walk ---
  variant current_style() const {
    return frames_.empty() ? variant::none : frames_.back().style;
  }
  void add(std::string before, node_id child = no_node, bool script = false) {
    slots_.push_back(slot{std::move(before), child, {}, script});
  }
  void add_chars(std::string before, std::string_view chars) {
    slots_.push_back(slot{std::move(before), no_node, chars, false});
  }
  /// Pushes a frame for the slots added since `first`.
  void push(std::size_t first, std::string after, variant style);
  void push(std::size_t first, std::string after) {
    push(first, std::move(after), current_style());
  }
  void visit(node_id n, bool in_script);
  void visit_layout(node_id n, std::string_view name);
  void write_token(node_id n, std::string_view name, bool in_script);
  void push_row(node_id n, std::string open, std::string close, variant style);
  void push_children(const std::vector<node_id>& kids, std::size_t from);
  void push_fixed(node_id n, std::string_view name);
  void push_scripts(node_id n, std::string_view name);
  void push_under_over(node_id n, std::string_view name);
  void push_multiscripts(node_id n);
  void push_table(node_id n);
  void push_table_row(node_id n, std::size_t columns);
  void push_fenced(node_id n);
  void push_enclosed(node_id n);
  std::optional<std::string> delimiter_of(node_id mo) const;
  std::optional<std::string> fence_of(node_id n) const;
  std::string sized(node_id mo, std::string delimiter) const;
  bool is_tall(node_id top) const;
  std::optional<std::string> delimiter_latex(std::string_view text) const;
  /// A large operator (∑, ∫, "lim"): its limits are scripts TeX places.
  bool is_operator_base(node_id n, bool* movable) const;
  bool is_single_character_token(node_id n) const;

  const document& doc_;
  const text_escaper& text_;
  std::string out_;
  std::size_t line_start_ = 0;
  bool after_word_ = false;  ///< out_ ends with a control word
  bool too_deep_ = false;    ///< an element nests past max_math_depth
  std::vector<slot> slots_;
  std::vector<frame> frames_;
};

// --- Output ---

void converter::put(std::string_view latex) {
  if (latex.empty()) return;
  // A control word must not run into a letter after it.
  if (after_word_ && is_letter(latex.front())) out_ += ' ';
  out_ += latex;
  std::size_t end = latex.size();
  while (end > 0 && is_letter(latex[end - 1])) --end;
  std::size_t backslashes = 0;
  while (end > backslashes && latex[end - 1 - backslashes] == '\\') {
    ++backslashes;
  }
  after_word_ = end < latex.size() && backslashes % 2 == 1;
}

// In math mode a line end is a space, which TeX ignores there.
void converter::line_break_if_long() {
  if (out_.size() - line_start_ <= math_wrap_column) return;
  out_ += '\n';
  line_start_ = out_.size();
  after_word_ = false;
}

// Text mode: the caller's escaping, a word or a piece of a long word at a
// time, a line ended by a comment (which adds nothing) where it has grown
// long. The escaping never ends on a control word.
void converter::put_text(std::string_view text) {
  // A piece of a word far longer than a line, cut at a character's end.
  constexpr std::size_t piece = 64;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end - at > piece) {
      end = at + piece;
      while (end < text.size() && (text[end] & 0xC0) == 0x80) ++end;
    }
    if (out_.size() - line_start_ > max_text_line) {
      out_ += "%\n";
      line_start_ = out_.size();
    }
    text_(out_, text.substr(at, end - at));
    at = end;
  }
  after_word_ = false;
}

void converter::put_char(utf8_char c, std::string_view bytes, bool in_script) {
  if (c.code_point < 0x80 && c.length == 1) {
    char ch = bytes[0];
    if (is_letter(ch) || is_digit(ch)) {
      put(bytes);
      return;
    }
    switch (ch) {
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}': {
        char escaped[2] = {'\\', ch};
        put(std::string_view(escaped, 2));
        return;
      }
      case '\\': put("\\backslash"); return;
      case ' ': put("\\ "); return;
      case '+':
      case '-':
      case '=':
      case '<':
      case '>':
      case '(':
      case ')':
      case '[':
      case ']':
      case '/':
      case '|':
      case ',':
      case '.':
      case ';':
      case ':':
      case '!':
      case '?':
      case '*':
      case '@':
      case '\'': put(bytes); return;
      default: break;  // ~ ^ " ` and control characters: as text
    }
  } else if (c.code_point >= 0x2061 && c.code_point <= 0x2064) {
    return;  // function application, invisible times, separator, plus
  } else if (c.code_point == 0x2032 && !in_script) {
    put("{}'");  // a prime beside its letter, as TeX sets x'
    return;
  } else if (auto m = math_character_of(c.code_point)) {
    put(m->latex);
    switch (m->kind) {
      case math_class::accent:
      case math_class::bottom_accent:
      case math_class::over:
      case math_class::under: put("{}"); break;
      default: break;
    }
    return;
  }
  open_text();
  put_text(bytes);
  put("}");
}

void converter::put_chars(std::string_view text, bool in_script) {
  for (std::size_t at = 0; at < text.size();) {
    utf8_char c = decode(text, at);
    put_char(c, text.substr(at, c.length), in_script);
    at += c.length;
  }
}

// Runs of characters an alphabet has are set in it; the others as they
// are, or bold through \boldsymbol.
void converter::put_token_chars(std::string_view text, variant style,
                                bool in_script) {
  std::string_view open;
  for (std::size_t at = 0; at < text.size();) {
    utf8_char c = decode(text, at);
    std::string_view bytes = text.substr(at, c.length);
    std::string_view command =
        c.length == 1 ? alphabet_command(style, bytes[0]) : "";
    if (command != open) {
      if (!open.empty()) put("}");
      put(command);
      open = command;
    }
    bool bold_symbol =
        command.empty() && c.code_point >= 0x80 &&
        (style == variant::bold || style == variant::bold_italic);
    if (bold_symbol) put("\\boldsymbol{");
    put_char(c, bytes, in_script);
    if (bold_symbol) put("}");
    at += c.length;
    if (open.empty()) line_break_if_long();
  }
  if (!open.empty()) put("}");
}

// --- The walk ---

void converter::push(std::size_t first, std::string after, variant style) {
  // The slots are visited from the end of the vector: reversed, they are
  // taken in order.
  std::reverse(slots_.begin() + static_cast<std::ptrdiff_t>(first),
               slots_.end());
  frames_.push_back(frame{first, slots_.size(), std::move(after), style, 0});
}

std::optional<std::string> converter::run(node_id math) {
  std::size_t first = slots_.size();
  for (node_id c = doc_[math].first_child; c != no_node;
       c = doc_[c].next_sibling) {
    add({}, c);
  }
  push(first, {}, variant::none);
  while (!frames_.empty()) {
    if (out_.size() > max_formula_bytes || too_deep_) return std::nullopt;
    frame& f = frames_.back();
    if (f.end_slot == f.next_slot) {
      put(f.after);
      slots_.resize(f.next_slot);
      frames_.pop_back();
      line_break_if_long();
      continue;
    }
    slot s = std::move(slots_[--f.end_slot]);
    put(s.before);
    if (!s.chars.empty()) put_chars(s.chars, s.script);
    if (s.child != no_node) visit(s.child, s.script);
    line_break_if_long();
  }
  if (out_.size() > max_formula_bytes) return std::nullopt;
  while (!out_.empty() && out_.back() == '\n') out_.pop_back();
  return std::move(out_);
}

void converter::visit(node_id n, bool in_script) {
  const node& e = doc_[n];
  if (e.kind == node_kind::text) {
    std::string text;
    bool space = false;
    collect_text(doc_, n, text, space);
    if (text.empty()) return;
    open_text();
    put_text(text);
    put("}");
    return;
  }
  if (e.kind != node_kind::element || e.space == element_namespace::svg) {
    return;
  }
  if (frames_.size() >= max_math_depth) {
    too_deep_ = true;
    return;
  }
  if (e.space != element_namespace::mathml) {
    // HTML inside math: its text, and any math it holds.
    push_row(n, {}, {}, current_style());
    return;
  }
  std::string_view name = doc_.name_of(e.name);
  if (name == "mi" || name == "mn" || name == "mo" || name == "mtext" ||
      name == "ms" || name == "mspace" || name == "mglyph") {
    write_token(n, name, in_script);
    return;
  }
  visit_layout(n, name);
}

void converter::visit_layout(node_id n, std::string_view name) {
  if (name == "annotation" || name == "annotation-xml" || name == "none" ||
      name == "mprescripts" || name == "malignmark" || name == "maligngroup") {
    return;
  }
  variant style =
      parse_variant(doc_.attribute(n, "mathvariant")).value_or(current_style());
  if (name == "mstyle") {
    auto display = doc_.attribute(n, "displaystyle");
    if (display && equal_ignoring_case(trimmed(*display), "true")) {
      push_row(n, "{\\displaystyle ", "}", style);
    } else if (display && equal_ignoring_case(trimmed(*display), "false")) {
      push_row(n, "{\\textstyle ", "}", style);
    } else {
      push_row(n, {}, {}, style);
    }
    return;
  }
  if (name == "semantics" || name == "maction") {
    // The presentation child; a semantics' annotations are alternatives.
    std::size_t first = slots_.size();
    for (node_id c = doc_[n].first_child; c != no_node;
         c = doc_[c].next_sibling) {
      if (doc_[c].kind != node_kind::element) continue;
      if (!is_annotation(doc_, c)) add({}, c);
      break;
    }
    push(first, {}, style);
    return;
  }
  if (name == "msqrt") return push_row(n, "\\sqrt{", "}", style);
  if (name == "mphantom") return push_row(n, "\\phantom{", "}", style);
  if (name == "menclose") return push_enclosed(n);
  if (name == "mfenced") return push_fenced(n);
  if (name == "mfrac" || name == "mroot") return push_fixed(n, name);
  if (name == "msub" || name == "msup" || name == "msubsup") {
    return push_scripts(n, name);
  }
  if (name == "munder" || name == "mover" || name == "munderover") {
    return push_under_over(n, name);
  }
  if (name == "mmultiscripts") return push_multiscripts(n);
  if (name == "mtable") return push_table(n);
  if ((name == "mtr" || name == "mlabeledtr") && !frames_.empty() &&
      frames_.back().columns > 0) {
    return push_table_row(n, frames_.back().columns);
  }
  // mrow, mpadded, merror, math, a table's parts outside a table, and
  // elements MathML does not know (Content MathML among them): their
  // children in a row, so that their text stays.
  push_row(n, {}, {}, style);
}

bool converter::is_single_character_token(node_id n) const {
  if (!is_mathml(doc_, n, "mi") && !is_mathml(doc_, n, "mo") &&
      !is_mathml(doc_, n, "mn") && !is_mathml(doc_, n, "mtext")) {
    return false;
  }
  return single_code_point(text_of(doc_, n)).has_value();
}

void converter::write_token(node_id n, std::string_view name, bool in_script) {
  std::optional<variant> own = parse_variant(doc_.attribute(n, "mathvariant"));
  variant style = own.value_or(current_style());
  if (name == "mspace") {
    auto width = length_in_em(doc_.attribute(n, "width").value_or(""));
    if (!width || *width == 0) return;
    double em = *width;
    put(em < 0       ? "\\!"
        : em >= 1.75 ? "\\qquad "
        : em >= 0.75 ? "\\quad "
        : em >= 0.25 ? "\\;"
        : em >= 0.2  ? "\\:"
                     : "\\,");
    return;
  }
  if (name == "mglyph") {
    std::string alt;
    bool space = false;
    auto value = doc_.attribute(n, "alt").value_or("");
    for (char c : value) {
      if (is_space(c)) {
        space = true;
      } else {
        if (space && !alt.empty()) alt += ' ';
        space = false;
        alt += c;
      }
    }
    if (alt.empty()) return;
    open_text();
    put_text(alt);
    put("}");
    return;
  }
  std::string text = text_of(doc_, n);
  if (name == "ms") {
    std::string quoted(doc_.attribute(n, "lquote").value_or("\""));
    quoted += text;
    quoted += doc_.attribute(n, "rquote").value_or("\"");
    text = std::move(quoted);
  }
  if (text.empty()) return;
  if (name == "mtext" || name == "ms") {
    std::string_view open = style == variant::bold         ? "\\textbf{"
                            : style == variant::italic     ? "\\textit{"
                            : style == variant::monospace  ? "\\texttt{"
                            : style == variant::sans_serif ? "\\textsf{"
                                                           : "";
    open_text();
    put(open);
    put_text(text);
    if (!open.empty()) put("}");
    put("}");
    return;
  }
  bool ascii_letters = std::all_of(text.begin(), text.end(), is_letter);
  bool one_character = single_code_point(text).has_value();
  if (name == "mo" && ascii_letters && !one_character) {
    // "lim", "max": an operator name, upright, with its spacing.
    put("\\operatorname{");
    put(text);
    put("}");
    return;
  }
  if (name == "mi" && !one_character && !own && style == variant::none) {
    // Longer identifiers are upright, as browsers show them; a function's
    // name (followed by U+2061 FUNCTION APPLICATION) is an operator.
    node_id next = doc_[n].next_sibling;
    while (next != no_node && doc_[next].kind != node_kind::element) {
      next = doc_[next].next_sibling;
    }
    bool function = next != no_node && is_mathml(doc_, next, "mo") &&
                    text_of(doc_, next) == "\xE2\x81\xA1";
    if (function && ascii_letters) {
      put("\\operatorname{");
      put(text);
      put("}");
      return;
    }
    style = variant::normal;
  }
  if (name == "mo" && doc_.attribute(n, "minsize")) {
    auto delimiter = delimiter_latex(text);
    if (delimiter && *delimiter != ".") {
      put(sized(n, std::move(*delimiter)));
      return;
    }
  }
  if ((name == "mn" || name == "mo") && style == variant::none) {
    style = variant::normal;
  }
  put_token_chars(text, style, in_script);
}

std::optional<std::string> converter::delimiter_latex(
    std::string_view text) const {
  if (text.empty()) return std::string(".");
  auto cp = single_code_point(text);
  if (!cp) return std::nullopt;
  switch (*cp) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '|':
    case '/': return std::string(text);
    case '{': return std::string("\\{");
    case '}': return std::string("\\}");
    case '\\': return std::string("\\backslash");
    // As fences, DIVIDES and PARALLEL TO are the vertical bars (|x|,
    // \|v\| from converters), not the relations \mid and \parallel.
    case 0x2223: return std::string("\\vert");
    case 0x2225: return std::string("\\Vert");
    default: break;
  }
  auto m = math_character_of(*cp);
  if (m && m->delimiter) return std::string(m->latex);
  return std::nullopt;
}

/// The delimiter an mo that may stretch writes after \left, \middle or
/// \right; nothing for any other node.
std::optional<std::string> converter::delimiter_of(node_id mo) const {
  if (!is_mathml(doc_, mo, "mo")) return std::nullopt;
  auto stretchy = doc_.attribute(mo, "stretchy");
  if (stretchy && equal_ignoring_case(trimmed(*stretchy), "false")) {
    return std::nullopt;
  }
  return delimiter_latex(text_of(doc_, mo));
}

/// The delimiter an mo at the end of a row writes when it does not
/// stretch: its text's, stretchy or not, unless it has its own style.
std::optional<std::string> converter::fence_of(node_id n) const {
  if (!is_mathml(doc_, n, "mo") || doc_.attribute(n, "mathvariant")) {
    return std::nullopt;
  }
  auto latex = delimiter_latex(text_of(doc_, n));
  if (!latex || *latex == ".") return std::nullopt;
  return sized(n, std::move(*latex));
}

/// `delimiter` at the fixed size the mo's minsize asks for (\bigl( from
/// converters), or as it is.
std::string converter::sized(node_id mo, std::string delimiter) const {
  auto em = length_in_em(doc_.attribute(mo, "minsize").value_or(""));
  std::string_view command = em ? size_command(*em) : "";
  if (command.empty()) return delimiter;
  return std::string(command) + delimiter;
}

/// Whether `top` is taller than a line of text: it holds a fraction, a
/// table, a root, a large operator or limits stacked on a base. Around
/// anything lower (letters, scripts, accents) a browser's stretchy
/// parenthesis keeps its size, while TeX's \left would grow for a mere
/// superscript. Without recursion.
bool converter::is_tall(node_id top) const {
  auto is_accent = [&](node_id script, bool above) {
    if (script == no_node || !is_single_character_token(script)) return false;
    auto cp = single_code_point(text_of(doc_, script));
    return (above ? find_accent(over_accents, *cp)
                  : find_accent(under_accents, *cp)) != nullptr;
  };
  std::vector<node_id> pending{top};
  while (!pending.empty()) {
    node_id n = pending.back();
    pending.pop_back();
    const node& e = doc_[n];
    if (e.kind != node_kind::element || e.space != element_namespace::mathml ||
        is_annotation(doc_, n)) {
      continue;
    }
    std::string_view name = doc_.name_of(e.name);
    if (name == "mtable" || name == "msqrt" || name == "mroot") return true;
    if (name == "mfrac") {
      auto bevelled = doc_.attribute(n, "bevelled");
      if (!bevelled || !equal_ignoring_case(trimmed(*bevelled), "true")) {
        return true;
      }
    }
    if (name == "mo") {
      auto cp = single_code_point(text_of(doc_, n));
      auto m = cp ? math_character_of(*cp) : std::nullopt;
      if (m && m->kind == math_class::large_operator) return true;
    }
    if (name == "munder" || name == "mover" || name == "munderover") {
      std::vector<node_id> kids = element_children(doc_, n);
      auto kid = [&](std::size_t i) {
        return i < kids.size() ? kids[i] : no_node;
      };
      node_id under = name == "mover" ? no_node : kid(1);
      node_id over = name == "munder" ? no_node : kid(name == "mover" ? 1 : 2);
      if ((under != no_node && !is_accent(under, false)) ||
          (over != no_node && !is_accent(over, true))) {
        return true;
      }
    }
    for (node_id c = e.first_child; c != no_node; c = doc_[c].next_sibling) {
      pending.push_back(c);
    }
  }
  return false;
}

// A row whose first and last children are fences that may stretch, round
// tall content, is set between \left and \right, as browsers stretch them;
// an mo between them marked stretchy becomes \middle. A fence alone at
// one end, marked stretchy, stretches too (\left. as its partner) when no
// other fence in the row could be its partner. Round flat content the
// fences keep their size.
void converter::push_row(node_id n, std::string open, std::string close,
                         variant style) {
  std::vector<node_id> kids;
  for (node_id c = doc_[n].first_child; c != no_node;
       c = doc_[c].next_sibling) {
    kids.push_back(c);
  }
  std::vector<node_id> elements;
  for (node_id c : kids) {
    if (doc_[c].kind == node_kind::element) elements.push_back(c);
  }
  std::optional<std::string> left, right, plain_left, plain_right;
  bool tall = false;
  node_id front = no_node, back = no_node;  // the fences that stretch
  if (elements.size() >= 2) {
    left = delimiter_of(elements.front());
    right = delimiter_of(elements.back());
    if (left) front = elements.front();
    if (right) back = elements.back();
    plain_left = fence_of(elements.front());
    plain_right = fence_of(elements.back());
    if (left.has_value() != right.has_value()) {
      node_id lone = left ? elements.front() : elements.back();
      auto stretchy = doc_.attribute(lone, "stretchy");
      bool alone = stretchy && equal_ignoring_case(trimmed(*stretchy), "true");
      for (std::size_t i = 0; alone && i < elements.size(); ++i) {
        alone = elements[i] == lone || !fence_of(elements[i]);
      }
      if (alone) (left ? right : left) = std::string(".");
    }
    for (std::size_t i = 0; !tall && i < elements.size(); ++i) {
      tall =
          elements[i] != front && elements[i] != back && is_tall(elements[i]);
    }
  }
  std::size_t first = slots_.size();
  add(std::move(open));
  if (!left || !right || !tall) {
    bool fences = plain_left && plain_right;
    for (node_id c : kids) {
      if (fences && c == elements.front()) {
        add(*plain_left);
      } else if (fences && c == elements.back()) {
        add(*plain_right);
      } else {
        add({}, c);
      }
    }
    push(first, std::move(close), style);
    return;
  }
  add("\\left" + *left);
  for (node_id c : kids) {
    if (c == front || c == back) continue;
    std::optional<std::string> middle;
    auto stretchy = doc_[c].kind == node_kind::element
                        ? doc_.attribute(c, "stretchy")
                        : std::nullopt;
    if (stretchy && equal_ignoring_case(trimmed(*stretchy), "true")) {
      middle = delimiter_of(c);
    }
    if (middle && *middle != ".") {
      add("\\middle" + *middle);
    } else {
      add({}, c);
    }
  }
  add("\\right" + *right);
  push(first, std::move(close), style);
}

/// Children past the ones an element uses: written after it, each in a
/// group, as a browser shows them in its error box.
void converter::push_children(const std::vector<node_id>& kids,
                              std::size_t from) {
  for (std::size_t i = from; i < kids.size(); ++i) {
    add("{", kids[i]);
    add("}");
  }
}

void converter::push_fixed(node_id n, std::string_view name) {
  std::vector<node_id> kids = element_children(doc_, n);
  auto kid = [&](std::size_t i) { return i < kids.size() ? kids[i] : no_node; };
  std::size_t first = slots_.size();
  if (name == "mroot") {
    add("\\sqrt[{", kid(1), true);
    add("}]{", kid(0));
    add("}");
  } else {
    auto bevelled = doc_.attribute(n, "bevelled");
    if (bevelled && equal_ignoring_case(trimmed(*bevelled), "true")) {
      add("{", kid(0));
      add("}/{", kid(1));
      add("}");
    } else {
      add(is_zero_thickness(doc_.attribute(n, "linethickness"))
              ? "\\genfrac{}{}{0pt}{}{"
              : "\\frac{",
          kid(0));
      add("}{", kid(1));
      add("}");
    }
  }
  push_children(kids, 2);
  push(first, {});
}

bool converter::is_operator_base(node_id n, bool* movable) const {
  if (!is_mathml(doc_, n, "mo")) return false;
  std::string text = text_of(doc_, n);
  auto cp = single_code_point(text);
  bool named =
      !cp && !text.empty() && std::all_of(text.begin(), text.end(), is_letter);
  bool large = cp && math_character_of(*cp) &&
               math_character_of(*cp)->kind == math_class::large_operator;
  if (!named && !large) return false;
  auto attribute = doc_.attribute(n, "movablelimits");
  if (attribute) {
    *movable = !equal_ignoring_case(trimmed(*attribute), "false");
  } else {
    *movable = !(cp && is_integral(*cp));
  }
  return true;
}

void converter::push_scripts(node_id n, std::string_view name) {
  std::vector<node_id> kids = element_children(doc_, n);
  auto kid = [&](std::size_t i) { return i < kids.size() ? kids[i] : no_node; };
  bool movable = false;
  // A large operator stays one, its scripts placed by TeX: braced, it
  // would be an ordinary symbol.
  bool op = kid(0) != no_node && is_operator_base(kid(0), &movable);
  std::size_t first = slots_.size();
  add(op ? "" : "{", kid(0));
  std::string close = op ? "" : "}";
  if (name == "msup") {
    add(close + "^{", kid(1), true);
  } else {
    add(close + "_{", kid(1), true);
    if (name == "msubsup") add("}^{", kid(2), true);
  }
  add("}");
  push_children(kids, name == "msubsup" ? 3 : 2);
  push(first, {});
}

void converter::push_under_over(node_id n, std::string_view name) {
  std::vector<node_id> kids = element_children(doc_, n);
  auto kid = [&](std::size_t i) { return i < kids.size() ? kids[i] : no_node; };
  node_id base = kid(0);
  node_id under = name == "mover" ? no_node : kid(1);
  node_id over = name == "munder" ? no_node : kid(name == "mover" ? 1 : 2);
  bool wide = base == no_node || !is_single_character_token(base);
  auto accent_of = [&](node_id script, bool above) -> const accent* {
    if (script == no_node || !is_single_character_token(script)) {
      return nullptr;
    }
    auto cp = single_code_point(text_of(doc_, script));
    return above ? find_accent(over_accents, *cp)
                 : find_accent(under_accents, *cp);
  };
  const accent* over_accent = accent_of(over, true);
  const accent* under_accent = accent_of(under, false);
  std::size_t first = slots_.size();
  bool movable = false;
  if (!over_accent && !under_accent && base != no_node &&
      is_operator_base(base, &movable)) {
    add({}, base);
    add(movable ? "\\displaylimits" : "\\limits");
    if (under != no_node) {
      add("_{", under, true);
      add("}");
    }
    if (over != no_node) {
      add("^{", over, true);
      add("}");
    }
  } else {
    std::string close;
    // The under script outside, the over script inside, the base last:
    // \underset{u}{\overset{o}{base}}.
    if (under_accent) {
      add(std::string(wide ? under_accent->wide : under_accent->narrow) + "{");
      close += '}';
    } else if (under != no_node) {
      add("\\underset{", under, true);
      add("}{");
      close += '}';
    }
    if (over_accent) {
      add(std::string(wide ? over_accent->wide : over_accent->narrow) + "{");
      close += '}';
    } else if (over != no_node) {
      add("\\overset{", over, true);
      add("}{");
      close += '}';
    }
    add({}, base);
    add(std::move(close));
  }
  push_children(kids, name == "munderover" ? 3 : 2);
  push(first, {});
}

// base (sub sup)* <mprescripts/> (sub sup)*: the prescripts on an empty
// group before the base, each further pair of postscripts on an empty
// group after the first.
void converter::push_multiscripts(node_id n) {
  std::vector<node_id> kids = element_children(doc_, n);
  if (kids.empty()) return;
  std::vector<node_id> post, pre;
  bool prescripts = false;
  for (std::size_t i = 1; i < kids.size(); ++i) {
    if (is_mathml(doc_, kids[i], "mprescripts")) {
      prescripts = true;
      continue;
    }
    (prescripts ? pre : post).push_back(kids[i]);
  }
  std::size_t first = slots_.size();
  auto add_pairs = [&](const std::vector<node_id>& scripts, bool first_bare) {
    for (std::size_t i = 0; i < scripts.size(); i += 2) {
      node_id sup = i + 1 < scripts.size() ? scripts[i + 1] : no_node;
      add(i == 0 && first_bare ? "_{" : "{}_{", scripts[i], true);
      add("}^{", sup, true);
      add("}");
    }
  };
  add_pairs(pre, false);
  add("{", kids[0]);
  add("}");
  add_pairs(post, true);
  push(first, {});
}

void converter::push_table(node_id n) {
  std::vector<node_id> rows = element_children(doc_, n);
  std::size_t columns = 1;
  for (node_id row : rows) {
    std::size_t cells = 1;
    if (is_mathml(doc_, row, "mtr") || is_mathml(doc_, row, "mlabeledtr")) {
      cells = std::max<std::size_t>(1, element_children(doc_, row).size());
    }
    columns = std::max(columns, std::min(cells, max_table_columns));
  }
  // Each column's alignment: the mtable's columnalign, then the first
  // row's cells' own.
  std::string align(columns, 'c');
  auto letter = [](std::string_view word) {
    return word == "left" ? 'l' : word == "right" ? 'r' : 'c';
  };
  auto apply = [&](std::string_view list, std::size_t from) {
    std::size_t column = from;
    char last = 'c';
    for (std::size_t at = 0; at < list.size() && column < columns;) {
      while (at < list.size() && is_space(list[at])) ++at;
      std::size_t end = at;
      while (end < list.size() && !is_space(list[end])) ++end;
      if (end == at) break;
      last = letter(list.substr(at, end - at));
      align[column++] = last;
      at = end;
    }
    if (from == 0 && column > 0) {
      while (column < columns) align[column++] = last;
    }
  };
  apply(doc_.attribute(n, "columnalign").value_or(""), 0);
  if (!rows.empty() && is_mathml(doc_, rows[0], "mtr")) {
    std::vector<node_id> cells = element_children(doc_, rows[0]);
    for (std::size_t j = 0; j < cells.size() && j < columns; ++j) {
      auto own = doc_.attribute(cells[j], "columnalign");
      if (own) apply(*own, j);
    }
  }
  std::size_t first = slots_.size();
  add("\\begin{array}{" + align + "}");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // {}: a row starting with "[" is not the optional argument of \\.
    std::string before = i == 0 ? "" : "\\\\{}";
    bool row = is_mathml(doc_, rows[i], "mtr") ||
               is_mathml(doc_, rows[i], "mlabeledtr");
    if (row) {
      // Its frame, pushed when it is reached, knows the columns.
      add(std::move(before), rows[i]);
    } else {
      add(std::move(before) + "{", rows[i]);
      add("}");
    }
  }
  push(first, "\\end{array}");
  frames_.back().columns = columns;
}

// A row's cells, "&" between them up to the table's columns and a \quad
// after; an mlabeledtr's label (its first child) after its cells.
void converter::push_table_row(node_id n, std::size_t columns) {
  std::vector<node_id> cells = element_children(doc_, n);
  if (is_mathml(doc_, n, "mlabeledtr") && !cells.empty()) {
    std::rotate(cells.begin(), cells.begin() + 1, cells.end());
  }
  std::size_t first = slots_.size();
  for (std::size_t j = 0; j < cells.size(); ++j) {
    add(j == 0 ? "" : j < columns ? "&" : "\\quad ", cells[j]);
  }
  push(first, {});
}

// mfenced: its children between open and close (by default parentheses),
// separated by its separators (by default commas), the last one repeated.
void converter::push_fenced(node_id n) {
  std::string_view open = trimmed(doc_.attribute(n, "open").value_or("("));
  std::string_view close = trimmed(doc_.attribute(n, "close").value_or(")"));
  std::string_view separators = doc_.attribute(n, "separators").value_or(",");
  std::vector<std::string_view> marks;
  for (std::size_t at = 0; at < separators.size();) {
    utf8_char c = decode(separators, at);
    if (!is_space(separators[at]))
      marks.push_back(separators.substr(at, c.length));
    at += c.length;
  }
  auto left = delimiter_latex(open);
  auto right = delimiter_latex(close);
  std::vector<node_id> kids = element_children(doc_, n);
  bool stretch = left && right &&
                 std::any_of(kids.begin(), kids.end(),
                             [&](node_id k) { return is_tall(k); });
  std::size_t first = slots_.size();
  if (stretch) {
    add("\\left" + *left);
  } else if (left && *left != ".") {
    add(*left);
  } else {
    add_chars({}, open);
  }
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (i > 0 && !marks.empty()) {
      add_chars({}, marks[std::min(i - 1, marks.size() - 1)]);
    }
    add("{", kids[i]);
    add("}");
  }
  if (stretch) {
    add("\\right" + *right);
  } else if (right && *right != ".") {
    add(*right);
  } else {
    add_chars({}, close);
  }
  push(first, {});
}

// menclose: a box, a root sign, a rule above or below; the other notations
// (strikes, arrows, circles drawn round) show their content alone.
void converter::push_enclosed(node_id n) {
  std::string_view notation = doc_.attribute(n, "notation").value_or("");
  std::string_view open;
  for (std::size_t at = 0; at < notation.size() && open.empty();) {
    while (at < notation.size() && is_space(notation[at])) ++at;
    std::size_t end = at;
    while (end < notation.size() && !is_space(notation[end])) ++end;
    std::string_view word = notation.substr(at, end - at);
    if (word == "box" || word == "roundedbox" || word == "circle") {
      open = "\\boxed{";
    } else if (word == "radical") {
      open = "\\sqrt{";
    } else if (word == "top") {
      open = "\\overline{";
    } else if (word == "bottom") {
      open = "\\underline{";
    }
    at = end;
  }
  push_row(n, std::string(open), open.empty() ? "" : "}", current_style());
}

}  // namespace

bool is_display(const document& doc, node_id math) {
  auto display = doc.attribute(math, "display");
  return display && equal_ignoring_case(trimmed(*display), "block");
}

std::optional<std::string> mathml_to_latex(const document& doc, node_id math,
                                           const text_escaper& text) {
  converter c(doc, text);
  return c.run(math);
}

std::string math_text(const document& doc, node_id math) {
  return text_of(doc, math);
}

}  // namespace tagweave::math
