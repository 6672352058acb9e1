#!/usr/bin/python3
"""Joins the subset files of one weight of a web font (Latin, Latin
extended, ...) into one font file under the given family name.

One file per weight: the font database keeps one file for a family, weight
and style, so subsets registered side by side hide one another. And one
name: the web files carry the name of the first instance of the variable
font they were cut from ("Outfit Thin") in every weight, so a lookup by the
family's own name would fail and search the system's fallbacks first.

    join_font.py OUT.ttf FAMILY SUBSET.ttf...
"""
import sys

from fontTools.merge import Merger

FAMILY, FULL_NAME, POSTSCRIPT_NAME, TYPOGRAPHIC_FAMILY = 1, 4, 6, 16


def rename(font, family):
    """Puts `family` in place of the font's family name in every record that
    starts with it."""
    names = font["name"]
    old = str(names.getName(TYPOGRAPHIC_FAMILY, 3, 1) or names.getName(FAMILY, 3, 1))
    for record in names.names:
        text = str(record)
        if record.nameID == POSTSCRIPT_NAME:
            before, after = old.replace(" ", ""), family.replace(" ", "")
        elif record.nameID in (FAMILY, FULL_NAME, TYPOGRAPHIC_FAMILY):
            before, after = old, family
        else:
            continue
        if text.startswith(before):
            names.setName(after + text[len(before):], record.nameID, record.platformID, record.platEncID,
                          record.langID)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    target, family, subsets = sys.argv[1], sys.argv[2], sys.argv[3:]
    font = Merger().merge(subsets)
    rename(font, family)
    font.save(target)


if __name__ == "__main__":
    main()
