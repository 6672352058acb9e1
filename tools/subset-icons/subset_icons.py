#!/usr/bin/python3
"""Cuts an icon font that draws icons by ligature (the name typed in the
font becomes the icon) down to the icons that the given sources name.

Every word of the sources that is the name of one of the font's icons is
kept, so an icon named anywhere in a string is never lost; words that only
happen to be icon names keep a glyph too, which costs a few hundred bytes.

    subset_icons.py FONT.ttf OUT.ttf SOURCE...
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def ligature_names(font):
    """Icon name -> ligature glyph, from the font's ligature lookups."""
    by_glyph = {glyph: chr(code) for code, glyph in font.getBestCmap().items()}
    names = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            if table.LookupType == 7:  # extension: the real subtable is inside
                table = table.ExtSubTable
            if table.LookupType != 4:
                continue
            for first, ligatures in table.ligatures.items():
                for ligature in ligatures:
                    glyphs = [first] + list(ligature.Component)
                    if all(glyph in by_glyph for glyph in glyphs):
                        names["".join(by_glyph[glyph] for glyph in glyphs)] = ligature.LigGlyph
    return names


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source_font, target, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    font = TTFont(source_font)
    names = ligature_names(font)
    if not names:
        sys.exit(f"{source_font}: no ligature icons found")

    words = set()
    for path in sources:
        with open(path, encoding="utf-8") as text:
            words.update(re.findall(r"[a-z0-9_]+", text.read()))
    kept = sorted(words & names.keys())
    if not kept:
        sys.exit("no icon is named in the sources")

    options = subset.Options()
    options.layout_features = ["rlig", "liga"]
    # Only the ligatures whose every glyph is kept survive; without this the
    # letters would pull in every icon the font can spell.
    options.layout_closure = False
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    subsetter = subset.Subsetter(options)
    letters = sorted({character for name in kept for character in name})
    subsetter.populate(glyphs=[names[name] for name in kept], unicodes=[ord(c) for c in letters])
    subsetter.subset(font)
    font.save(target)


if __name__ == "__main__":
    main()
