#!/usr/bin/env python3
r"""Writes html5/latex2e/font_coverage.inc: the fonts of --engine=lualatex.

Run from anywhere (fontconfig's fc-query on PATH, the Debian font packages
below installed), then commit the result:

    python3 html5/latex2e/make_font_coverage.py

The lualatex preamble sets Latin Modern, as pdflatex's documents have it,
and behind each of its styles a chain of fallback fonts (luaotfload's
"fallback" feature): a character Latin Modern lacks is taken from the first
font of the chain that has it. This script holds the chains, and writes

* the Lua that declares them (luaotfload.add_fallback), for the preamble;
* the code points the chains cover, as sorted ranges: the writer writes
  these as UTF-8 and any other as a visible placeholder, so that no
  character silently vanishes.

Every chain ends with the whole regular chain, so each style covers at
least what the regular one does; the ranges are those of the regular chain
and of every Latin Modern face the preamble uses.

The fonts come from Debian's packages fonts-noto-core, fonts-noto-cjk,
fonts-noto-mono, fonts-symbola and fonts-lmodern, read by file name; a
missing file stops the script. The output depends only on those files.
"""

import pathlib
import subprocess
import sys

NOTO = "/usr/share/fonts/truetype/noto/"
NOTO_CJK = "/usr/share/fonts/opentype/noto/"
SYMBOLA = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
LMODERN = "/usr/share/texmf/fonts/opentype/public/lm/"

# The face of the CJK collections used: Simplified Chinese, whose Han
# glyphs are the most widely read (Japanese and Korean kana and Hangul are
# in it too).
CJK_SC = 2
CJK_MONO_SC = 7

# Script fonts after Noto Serif, in order: serif designs where Debian has
# one, else sans. A character goes to the first font that has it.
SCRIPT_FONTS = [
    "NotoSerif",
    "NotoSerifArmenian",
    "NotoSerifGeorgian",
    "NotoSerifHebrew",
    "NotoNaskhArabic",
    "NotoSansSyriac",
    "NotoSansThaana",
    "NotoSansNKo",
    "NotoSerifDevanagari",
    "NotoSerifBengali",
    "NotoSerifGurmukhi",
    "NotoSerifGujarati",
    "NotoSansOriya",
    "NotoSerifTamil",
    "NotoSerifTelugu",
    "NotoSerifKannada",
    "NotoSerifMalayalam",
    "NotoSerifSinhala",
    "NotoSerifThai",
    "NotoSerifLao",
    "NotoSerifKhmer",
    "NotoSerifMyanmar",
    "NotoSerifTibetan",
    "NotoSerifEthiopic",
    "NotoSansCherokee",
    "NotoSansCanadianAboriginal",
    "NotoSansTifinagh",
    "NotoSansJavanese",
    "NotoSansBalinese",
]

# Scripts whose fonts also have CJK punctuation (、。「」), which must come
# from the CJK font: after it.
AFTER_CJK_FONTS = ["NotoSansMongolian", "NotoSansYi"]

# After those: mathematical and other symbols, emoji in black and
# white (Symbola: TeX cannot draw Noto Color Emoji's bitmaps), and Noto Sans
# for what is left.
SYMBOL_FONTS = ["NotoSansMath", "NotoSansSymbols", "NotoSansSymbols2"]


class Face:
    """One font face: its file (and index in a collection)."""

    def __init__(self, path, index=0):
        self.path = path
        self.index = index

    def luaotfload_name(self):
        name = "file:" + pathlib.Path(self.path).name
        if self.path.endswith(".ttc"):
            name += "(%d)" % self.index
        return name + ":mode=harf;"


def noto(name, weight):
    path = NOTO + name + "-" + weight + ".ttf"
    return Face(path) if pathlib.Path(path).exists() else None


def regular_chain():
    chain = [noto(name, "Regular") for name in SCRIPT_FONTS]
    chain.append(Face(NOTO_CJK + "NotoSerifCJK-Regular.ttc", CJK_SC))
    chain += [noto(name, "Regular") for name in AFTER_CJK_FONTS + SYMBOL_FONTS]
    chain.append(Face(SYMBOLA))
    chain.append(noto("NotoSans", "Regular"))
    missing = [name for name, face in zip(SCRIPT_FONTS, chain) if face is None]
    if missing or None in chain:
        sys.exit("missing fonts: %s (install fonts-noto-core)" % missing)
    return chain


def bold_faces():
    """Bold designs of the regular chain's fonts, where Debian has them."""
    faces = [noto(name, "Bold") for name in SCRIPT_FONTS]
    faces = [face for face in faces if face is not None]
    faces.append(Face(NOTO_CJK + "NotoSerifCJK-Bold.ttc", CJK_SC))
    return faces


def chains():
    """Each fallback chain's name and faces."""
    regular = regular_chain()
    bold = bold_faces() + regular
    return [
        ("twregular", regular),
        ("twbold", bold),
        ("twitalic", [noto("NotoSerif", "Italic")] + regular),
        ("twbolditalic", [noto("NotoSerif", "BoldItalic")] + bold),
        ("twsans", [noto("NotoSans", "Regular")] + regular),
        (
            "twmono",
            [
                Face(NOTO + "NotoSansMono-Regular.ttf"),
                Face(NOTO_CJK + "NotoSansCJK-Regular.ttc", CJK_MONO_SC),
            ]
            + regular,
        ),
        (
            "twmonobold",
            [
                Face(NOTO + "NotoSansMono-Bold.ttf"),
                Face(NOTO_CJK + "NotoSansCJK-Bold.ttc", CJK_MONO_SC),
            ]
            + bold,
        ),
    ]


# The Latin Modern faces the preamble sets (fontspec's defaults).
LATIN_MODERN = [
    "lmroman10-regular.otf",
    "lmroman10-bold.otf",
    "lmroman10-italic.otf",
    "lmroman10-bolditalic.otf",
    "lmsans10-regular.otf",
    "lmmono10-regular.otf",
    "lmmonolt10-bold.otf",
]


def charset(face):
    if not pathlib.Path(face.path).exists():
        sys.exit("missing font file " + face.path)
    text = subprocess.run(
        ["fc-query", "-i", str(face.index), "-f", "%{charset}", face.path],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    points = set()
    for item in text.split():
        first, _, last = item.partition("-")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def covered_points():
    """What the regular chain covers, and what every Latin Modern face has."""
    points = set()
    for face in regular_chain():
        points |= charset(face)
    latin_modern = None
    for name in LATIN_MODERN:
        faces = charset(Face(LMODERN + name))
        latin_modern = faces if latin_modern is None else latin_modern & faces
    return points | latin_modern


def ranges(points):
    """Sorted [first, last] runs of the non-ASCII points."""
    out = []
    for point in sorted(p for p in points if p >= 0x80):
        if out and out[-1][1] + 1 == point:
            out[-1][1] = point
        else:
            out.append([point, point])
    return out


def lua_declarations():
    lines = []
    for name, faces in chains():
        lines.append('luaotfload.add_fallback("%s", {' % name)
        lines += ['  "%s",' % face.luaotfload_name() for face in faces]
        lines.append("})")
    return lines


def main():
    out = [
        "// Generated by html5/latex2e/make_font_coverage.py from the fonts of",
        "// fonts-noto-core, fonts-noto-cjk, fonts-noto-mono, fonts-symbola",
        "// and fonts-lmodern. Do not edit.",
        "",
        "// The fallback chains, for \\directlua in the preamble.",
        "constexpr std::string_view fallback_chains_lua =",
    ]
    out += ['    "%s\\n"' % line.replace('"', '\\"') for line in lua_declarations()]
    out[-1] += ";"
    out += [
        "",
        "// The non-ASCII code points the chains cover.",
        "constexpr code_point_range covered_ranges[] = {",
    ]
    for first, last in ranges(covered_points()):
        out.append("    {0x%X, 0x%X}," % (first, last))
    out.append("};")
    target = pathlib.Path(__file__).with_name("font_coverage.inc")
    target.write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
