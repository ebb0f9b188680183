#!/usr/bin/env python3
"""Writes the generated art sources under assets/: unit atlases and skeletons, unit portraits, item and UI
pictures, effects, backgrounds, sound recipes and the application icon. The output is committed; the normal build only reads it.

    python3 tools/assetgen/artgen/generate.py [--assets DIR]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import write  # noqa: E402
import units  # noqa: E402


def generate_units(assets):
    for make in units.ALL:
        rig = units.sized(make())
        atlas_dir = os.path.join(assets, "art", "unit", "atlases", rig.name)
        wanted = set()
        for region, part in rig.parts.items():
            wanted.add(region + ".svg")
            write(os.path.join(atlas_dir, region + ".svg"), part.svg())
        for stale in os.listdir(atlas_dir):
            if stale.endswith(".svg") and stale not in wanted:
                os.remove(os.path.join(atlas_dir, stale))
        write(os.path.join(assets, "skeletons", rig.name + ".json"), rig.to_json())
        write(os.path.join(assets, "art", "items", "sprites", rig.name + ".svg"), rig.portrait())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--assets", default=os.path.normpath(os.path.join(here, "..", "..", "..", "assets")))
    parser.add_argument("--only", choices=["units", "items", "effects", "backgrounds", "sounds", "icon"], action="append")
    args = parser.parse_args()
    only = set(args.only or ["units", "items", "effects", "backgrounds", "sounds", "icon"])
    if "units" in only:
        generate_units(args.assets)
    for name in ("items", "effects", "backgrounds", "sounds", "icon"):
        if name in only:
            try:
                module = __import__(name)
            except ImportError:
                continue
            module.generate(args.assets)


if __name__ == "__main__":
    main()
