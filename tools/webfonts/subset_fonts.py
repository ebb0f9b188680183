#!/usr/bin/python3
"""The browser game's fonts: Noto Sans CJK (regular and bold) cut down to the characters the game can show.

Every character of the terms (all four languages), the balance tables and the printable ASCII and Latin-1
ranges (numbers, names, formats) is kept; faces 0 to 3 of each collection are kept in their order, so the
face numbers the text layout asks for (0 default, 1 Korean, 3 Chinese, Taiwan) stay the same, and so do the
glyphs' shapes and advances: lines break exactly as with the full fonts.

    subset_fonts.py --fonts /usr/share/fonts/opentype/noto --assets assets --out build/web/fonts
"""
import argparse
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

FACES = 4
WEIGHTS = ("NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc")
# Shown by the game beyond its terms: the ellipsis of cut lines, the multiplication sign, middle dots,
# quotation marks and a few arrows and symbols.
EXTRA = "…×·•“”‘’–—→←↑↓★☆♥%‰°№"


def characters(assets: pathlib.Path) -> set:
    chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)} | set(EXTRA)
    sources = [assets / "localization" / "terms.csv", *sorted((assets / "tables").glob("*.csv"))]
    for source in sources:
        chars |= set(source.read_text(encoding="utf-8"))
    return {c for c in chars if c.isprintable() or c == " "}


def subset_collection(source: pathlib.Path, target: pathlib.Path, text: str) -> None:
    collection = TTCollection(str(source), lazy=False)
    if len(collection.fonts) < FACES:
        sys.exit(f"subset_fonts: {source} has {len(collection.fonts)} faces, fewer than {FACES}")
    options = subset.Options()
    options.layout_features = ["*"]  # kerning and the regional forms stay as they are
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.desubroutinize = False
    kept = TTCollection()
    for font in collection.fonts[:FACES]:
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        kept.fonts.append(font)
    target.parent.mkdir(parents=True, exist_ok=True)
    kept.save(str(target), shareTables=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", type=pathlib.Path, required=True)
    parser.add_argument("--assets", type=pathlib.Path, required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()
    text = "".join(sorted(characters(args.assets)))
    for weight in WEIGHTS:
        target = args.out / weight
        subset_collection(args.fonts / weight, target, text)
        print(f"subset_fonts: {target}: {len(text)} characters, {target.stat().st_size} bytes")


if __name__ == "__main__":
    main()
