#!/usr/bin/env python3
r"""Writes html5/math/math_table.inc, the math characters of html5/math/math_characters.cpp.

Run from anywhere (TeX Live's pdflatex and kpsewhich on PATH), then commit
the result:

    python3 html5/math/make_math_table.py

For every non-ASCII code point that LaTeX math with amsmath and amssymb can
set, the table gives its LaTeX in math mode and its class (ordinary, large
operator, binary, relation, opening, closing, fence, punctuation, accent,
over or under), and whether it may follow \left and \right. A character
without an entry is written by the converter as \text{} of its text form.

Where the candidates come from, first choice first:

1. TeX Live's unicode-math-table.tex (found with kpsewhich): each
   \UnicodeMathSymbol line's command and class. Many of its commands are
   unicode-math's own (\mupalpha, \BbbR) and fail under pdflatex; those
   characters get their next candidate.
2. The Greek letters and letter-like symbols of the text table's generator
   (html5/latex2e/make_char_table.py: greek_letters, GREEK_SYMBOLS,
   OUR_MATH), which are math already.
3. Letters and digits of the mathematical alphabets, from Python's
   unicodedata (a <font> decomposition): the alphabet command its name says
   (\mathbf, \mathbb, \mathfrak, ...) over the letter.
4. WELL_KNOWN below: characters that LaTeX-to-MathML converters write for
   an amssymb command whose own code point is another one (pandoc writes
   U+2300 DIAMETER SIGN for \varnothing), set by that command.

Each candidate is compiled with pdflatex in math (inline, as a script,
displayed, in \textbf, a \section* and a tabular cell), braced so that a
command that takes an argument fails ("${\sqrt}$"), in batches; the log
places each error and each "Missing character" after the marker of the
candidate it follows. A code point whose first candidate fails gets its
next one. The entries of the classes that can stretch are then tried after
\left and \right: those that compile are marked as delimiters.

The output depends only on the TeX Live files, Python's Unicode data and
pdflatex's verdicts.
"""

import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import textwrap
import unicodedata

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent
                       / "latex2e"))
import make_char_table as text_table  # noqa: E402  (the text table's data)

OUTPUT = pathlib.Path(__file__).with_name("math_table.inc")

PREAMBLE = r"""\documentclass{article}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\usepackage{lmodern}
\usepackage{textcomp}
\usepackage{amsmath}
\usepackage{amssymb}
\usepackage{array}
\usepackage[hidelinks]{hyperref}
\tracinglostchars=2
\begin{document}
"""

# Candidates per test document: pdflatex's start-up (a fraction of a
# second) is paid once per batch, and the batches spread over the cores.
BATCH_SIZE = 250

# unicode-math's classes, as the converter's math_class names them.
CLASSES = {
    r"\mathord": "ordinary", r"\mathalpha": "ordinary",
    r"\mathop": "large_operator", r"\mathbin": "binary",
    r"\mathrel": "relation", r"\mathopen": "opening",
    r"\mathclose": "closing", r"\mathfence": "fence",
    r"\mathpunct": "punctuation", r"\mathaccent": "accent",
    r"\mathaccentwide": "accent", r"\mathaccentoverlay": "accent",
    r"\mathbotaccent": "bottom_accent",
    r"\mathbotaccentwide": "bottom_accent", r"\mathover": "over",
    r"\mathunder": "under",
}
# Classes whose command takes the thing it sits on as an argument.
TAKES_ARGUMENT = {"accent", "bottom_accent", "over", "under"}
# Classes whose characters may grow with what they enclose.
MAY_STRETCH = {"opening", "closing", "fence"}

# The mathematical alphabets: a style word of a character's name, its
# command, and the kinds of character it has ("A" capital, "a" small
# letter, "0" digit, "g" Greek). \mathcal and \mathbb have capitals only,
# and bold Greek is \boldsymbol's.
ALPHABETS = {
    "BOLD": (r"\mathbf", "Aa0"), "ITALIC": (r"\mathit", "Aa"),
    "BOLD ITALIC": (r"\boldsymbol", "Aag"),
    "SCRIPT": (r"\mathcal", "A"), "BOLD SCRIPT": (r"\mathcal", "A"),
    "FRAKTUR": (r"\mathfrak", "Aa"), "BLACK-LETTER": (r"\mathfrak", "Aa"),
    "BOLD FRAKTUR": (r"\mathfrak", "Aa"),
    "DOUBLE-STRUCK": (r"\mathbb", "A"), "SANS-SERIF": (r"\mathsf", "Aa0"),
    "SANS-SERIF BOLD": (r"\mathsf", "Aa0"),
    "SANS-SERIF ITALIC": (r"\mathsf", "Aa"),
    "SANS-SERIF BOLD ITALIC": (r"\mathsf", "Aa"),
    "MONOSPACE": (r"\mathtt", "Aa0"),
}
GREEK_BOLD = {"BOLD": r"\boldsymbol", "BOLD ITALIC": r"\boldsymbol",
              "SANS-SERIF BOLD": r"\boldsymbol",
              "SANS-SERIF BOLD ITALIC": r"\boldsymbol", "ITALIC": ""}

# Characters whose math form is a plain ASCII character of math mode.
ASCII_MATH = [("MINUS SIGN", "-", "binary"),
              ("ASTERISK OPERATOR", "*", "binary"),
              ("RATIO", ":", "relation"),
              ("FULLWIDTH COLON", ":", "punctuation")]

# Characters whose unicode-math command pdflatex lacks, and the amssymb
# command that draws them, slightly larger or smaller at most: converters
# from LaTeX (pandoc, MathJax) write these for that command.
WELL_KNOWN = [("DIAMETER SIGN", r"\varnothing"),
              ("WHITE SMALL SQUARE", r"\square"),
              ("WHITE MEDIUM SQUARE", r"\square"),
              ("BLACK MEDIUM SQUARE", r"\blacksquare"),
              ("BLACK SMALL SQUARE", r"\blacksquare"),
              ("PROJECTIVE", r"\barwedge")]


def unicode_math_symbols():
    """[(code point, command, class)] from unicode-math-table.tex, in its
    order, and the file's path."""
    path = text_table.kpsewhich("unicode-math-table.tex")
    if path is None:
        sys.exit("kpsewhich does not find unicode-math-table.tex")
    symbols = []
    for match in re.finditer(
            r'^\\UnicodeMathSymbol\{"([0-9A-F]+)\}\{(\\[A-Za-z]+)\s*\}'
            r"\{(\\[A-Za-z]+)\}", path.read_text(encoding="utf-8"),
            re.MULTILINE):
        cp = int(match.group(1), 16)
        if cp >= 0x80 and match.group(3) in CLASSES:
            symbols.append((cp, match.group(2), CLASSES[match.group(3)]))
    return symbols, path


def char_kind(ch, greek):
    kind = text_table.char_kind(ch)
    if kind is None and ord(ch) in greek:
        return "g"
    return kind


def alphabet_letter(cp, greek):
    """A letter or digit of a mathematical alphabet: its style's command
    over the plain letter (a Greek one through `greek`)."""
    decomposition = unicodedata.decomposition(chr(cp)).split()
    if len(decomposition) != 2 or decomposition[0] != "<font>":
        return None
    base = chr(int(decomposition[1], 16))
    match = re.fullmatch(r"(?:MATHEMATICAL )?(.+?) (?:CAPITAL|SMALL|DIGIT|"
                         r"(?=EPSILON|THETA|KAPPA|PHI|RHO|PI|NABLA|PARTIAL))"
                         r".*", unicodedata.name(chr(cp), ""))
    if not match:
        return None
    style = match.group(1)
    kind = char_kind(base, greek)
    if kind == "g":
        if style not in GREEK_BOLD:
            return None
        command = GREEK_BOLD[style]
        letter = greek[ord(base)]
        return "%s{%s}" % (command, letter) if command else letter
    if style not in ALPHABETS or kind is None:
        return None
    command, kinds = ALPHABETS[style]
    return "%s{%s}" % (command, base) if kind in kinds else None


def all_candidates():
    """{code point: [(LaTeX, class, origin)]}, best first."""
    symbols, source = unicode_math_symbols()
    candidates = {}
    classes = {}

    def add(cp, latex, math_class, origin):
        if cp < 0x80 or 0xD800 <= cp < 0xE000:
            return
        entry = (latex, math_class, origin)
        if entry[:2] not in [c[:2] for c in candidates.get(cp, [])]:
            candidates.setdefault(cp, []).append(entry)

    for cp, command, math_class in symbols:
        add(cp, command, math_class, "unicode-math")
        classes.setdefault(cp, math_class)
    greek = {}
    for cp, math, text in text_table.greek_letters():
        greek[cp] = math if math else r"\mathrm{%s}" % text
        add(cp, greek[cp], "ordinary", "greek")
    for name, latex in text_table.GREEK_SYMBOLS:
        greek[ord(unicodedata.lookup(name))] = latex
    named = text_table.OUR_MATH + text_table.GREEK_SYMBOLS
    for name, latex in named:
        cp = ord(unicodedata.lookup(name))
        add(cp, latex, classes.get(cp, "ordinary"), "ours")
    for name, latex, math_class in ASCII_MATH:
        add(ord(unicodedata.lookup(name)), latex, math_class, "ours")
    for cp in range(0x80, 0x20000):
        latex = alphabet_letter(cp, greek)
        if latex:
            add(cp, latex, classes.get(cp, "ordinary"), "alphabet")
    for name, latex in WELL_KNOWN:
        cp = ord(unicodedata.lookup(name))
        add(cp, latex, classes.get(cp, "ordinary"), "well-known")
    return candidates, source


# --- Verification ------------------------------------------------------------


def marker(cp):
    return "@@ U+%04X" % cp


def in_math(latex, math_class):
    """The candidate as a piece of math on its own: braced, so that a
    command that would take what follows as its argument fails."""
    if math_class in TAKES_ARGUMENT:
        return "{%s{x}}" % latex
    return "{%s}" % latex


def symbol_document(items):
    lines = [PREAMBLE]
    for cp, latex, math_class in items:
        m = in_math(latex, math_class)
        lines.append(r"\typeout{%s}%%" % marker(cp))
        lines.append(r"$x %s y$ $x_{%s}$ \[ %s \] \textbf{$%s$}" % (m, m, m, m))
        lines.append(r"\section*{$%s$}\begin{tabular}{c}$%s$\end{tabular}"
                     % (m, m))
    lines += [r"\end{document}", ""]
    return "\n".join(lines)


def delimiter_document(items):
    lines = [PREAMBLE]
    for cp, latex, _ in items:
        lines.append(r"\typeout{%s}%%" % marker(cp))
        lines.append(r"$\left%s x \middle%s y \right%s$ \[\left%s "
                     r"\frac{1}{2} \right.\]" % (latex, latex, latex, latex))
    lines += [r"\end{document}", ""]
    return "\n".join(lines)


EVENT = re.compile(
    r"^(?:@@ U\+(?P<marker>[0-9A-F]+)$"
    r"|Missing character: There is no (?P<glyph>.+?) in font (?P<font>\S+?)!$"
    r"|! (?P<error>.*)$)", re.MULTILINE)


def failures_in(document):
    """{code point: reason} for the items of a test document whose marker
    an error or a missing glyph follows. pdflatex runs without stopping at
    errors (each is placed by the marker before it); a document that stops
    early fails every item after the last marker reached."""
    with tempfile.TemporaryDirectory() as directory:
        pathlib.Path(directory, "doc.tex").write_text(document,
                                                      encoding="utf-8")
        env = dict(os.environ, max_print_line="100000")
        subprocess.run(["pdflatex", "-interaction=batchmode", "doc.tex"],
                       cwd=directory, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, check=False,
                       timeout=text_table.TIMEOUT_SECONDS)
        log_path = pathlib.Path(directory, "doc.log")
        log = (log_path.read_bytes().decode("utf-8", errors="replace")
               if log_path.exists() else "")
    failures = {}
    current = None
    seen = []
    for event in EVENT.finditer(log):
        if event.group("marker"):
            current = int(event.group("marker"), 16)
            seen.append(current)
        elif current is None:
            continue
        elif event.group("glyph") is not None:
            failures.setdefault(current, "font %s has no glyph for it"
                                % event.group("font"))
        else:
            failures.setdefault(current, event.group("error"))
    if "Emergency stop" in log or "Fatal error" in log or not log:
        failures.setdefault(current, "pdflatex stopped")
    return failures, seen


def verify(items, make_document):
    """{code point: reason} for the (code point, LaTeX, class) items that
    fail in documents made by `make_document`."""
    batches = [items[i:i + BATCH_SIZE]
               for i in range(0, len(items), BATCH_SIZE)]

    def run(batch):
        failed = {}
        pending = batch
        while pending:
            failures, seen = failures_in(make_document(pending))
            failed.update(failures)
            reached = set(seen)
            # Items a stopped run never reached are tried again.
            pending = [item for item in pending
                       if item[0] not in reached and item[0] not in failed]
            if pending and not seen:
                for item in pending:
                    failed[item[0]] = "pdflatex stopped before it"
                break
        return failed

    failed = {}
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for result in pool.map(run, batches):
            failed.update(result)
    return failed


def choose(candidates):
    chosen, rejected = {}, []
    position = {cp: 0 for cp in candidates}
    while position:
        items = [(cp,) + candidates[cp][position[cp]][:2]
                 for cp in sorted(position)]
        print("checking %d candidates" % len(items), file=sys.stderr)
        failed = verify(items, symbol_document)
        for cp in sorted(position):
            candidate = candidates[cp][position[cp]]
            if cp in failed:
                rejected.append((cp, candidate, failed[cp]))
                position[cp] += 1
                if position[cp] == len(candidates[cp]):
                    del position[cp]
            else:
                chosen[cp] = candidate
                del position[cp]
    return chosen, rejected


def delimiters(chosen):
    """The code points whose entry works after \\left and \\right."""
    items = [(cp, latex, math_class)
             for cp, (latex, math_class, _) in sorted(chosen.items())
             if math_class in MAY_STRETCH
             and re.fullmatch(r"\\[A-Za-z]+", latex)]
    failed = verify(items, delimiter_document)
    return {cp for cp, _, _ in items if cp not in failed}


# --- Output ------------------------------------------------------------------


def write_table(chosen, rejected, stretchy, source):
    pdftex = text_table.output_of(["pdflatex", "--version"]).splitlines()[0]
    about = ("Generated by html5/math/make_math_table.py; do not edit, rerun "
             "the script. Sources: TeX Live's %s (%s); "
             "html5/latex2e/make_char_table.py's Greek letters and math "
             "symbols; Python's unicodedata (Unicode %s); the script's "
             "well-known characters. Every entry "
             "checked with %s. Included by html5/math/math_characters.cpp "
             "inside namespace tagweave::math."
             % (source.name, text_table.file_version(source),
                unicodedata.unidata_version, pdftex))
    lines = ["// " + line for line in textwrap.wrap(about, 77)]
    lines += [
        "",
        "/// Every non-ASCII code point math mode can set, in increasing "
        "order.",
        "inline constexpr math_character math_character_table[] = {",
    ]
    for cp in sorted(chosen):
        latex, math_class, _ = chosen[cp]
        text_table.check_self_delimiting(cp, latex + " ")
        lines.append("    {0x%04X, %s, math_class::%s, %s},  // %s" % (
            cp, text_table.c_string(latex), math_class,
            "true" if cp in stretchy else "false",
            unicodedata.name(chr(cp), "")))
    lines += ["};", ""]
    lines.append("// Candidates pdflatex rejected (a code point without an"
                 " entry has none left):")
    for cp, candidate, reason in sorted(rejected, key=lambda r: r[0]):
        reason = reason.encode("ascii", "backslashreplace").decode()
        lines.append("//   U+%04X %s: %s, %s" % (cp, candidate[2],
                                               candidate[0], reason))
    lines.append("")
    OUTPUT.write_text("\n".join(lines), encoding="ascii")


def main():
    candidates, source = all_candidates()
    chosen, rejected = choose(candidates)
    stretchy = delimiters(chosen)
    write_table(chosen, rejected, stretchy, source)
    print("%d entries (%d delimiters), %d candidates rejected"
          % (len(chosen), len(stretchy), len(rejected)), file=sys.stderr)


if __name__ == "__main__":
    main()
