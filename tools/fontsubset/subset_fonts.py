#!/usr/bin/python3
"""Makes the game's bundled fonts: Andika Regular and Bold (SIL Open Font License 1.1) cut down to
the characters the game shows, and renamed, as the licence asks of a modified version that is not
to carry the Reserved Font Names ("Andika", "SIL").

    tools/fontsubset/subset_fonts.py [ANDIKA_DIR] [OUT_DIR]

ANDIKA_DIR defaults to Debian's fonts-sil-andika (/usr/share/fonts/truetype/andika), OUT_DIR to
assets/fonts. Needs Debian's python3-fonttools. Run it again after adding text with a character
outside printable ASCII to a scene; the font test names any character the bundled font lacks.

Cutting the font to the characters in use and leaving out the hinting programs takes it from about
680 KB to about 30 KB a weight, and the rasteriser no longer runs hinting code for each glyph.
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Tillomed Sans"
FILE_STEM = "TillomedSans"
# Printable ASCII and the few typographic signs a translated text is most likely to need.
CHARACTERS = list(range(0x20, 0x7F)) + [0xA0, 0xD7, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026]


def make(src, dst, style):
    font = TTFont(src)
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["kern", "liga", "calt", "ccmp", "locl", "mark", "mkmk"]
    options.name_IDs = list(range(0, 15))  # the names; not those of stylistic sets left out
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    postscript = f"{FILE_STEM}-{style}"
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16):
            names.setName(FAMILY if record.nameID in (1, 16) else full, record.nameID, record.platformID,
                          record.platEncID, record.langID)
        elif record.nameID == 3:
            names.setName(f"{postscript};subset for Tillomed", 3, record.platformID,
                          record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(postscript, 6, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 5:
            text = record.toUnicode()
            names.setName(text + "; subset and renamed for Tillomed", 5, record.platformID, record.platEncID,
                          record.langID)
    # Names that would still say Andika (the unique and the WWS ones) are dropped.
    names.names = [r for r in names.names if r.nameID not in (18, 21, 22) and
                   ("Andika" not in r.toUnicode() or r.nameID in (0, 7, 13))]
    if "CFF " in font:
        raise SystemExit("expected TrueType outlines")
    font.save(dst)


def main():
    src_dir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/andika"
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../assets/fonts")
    for style in ("Regular", "Bold"):
        make(os.path.join(src_dir, f"Andika-{style}.ttf"), os.path.join(out_dir, f"{FILE_STEM}-{style}.ttf"), style)


if __name__ == "__main__":
    main()
