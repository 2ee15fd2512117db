#!/usr/bin/env python3
"""Draws the program's Windows icon, packaging/windows/talvo-wallet.ico.

The coin of the background picture (scripts/make-background.py), drawn alone on
a transparent square at 1024 pixels and scaled down to every size Windows asks
for (16 to 256). Drawing is deterministic, so running the script again gives
the same file.

Needs Python 3 with Pillow (Debian: python3-pil) and the DejaVu fonts.
Usage: /usr/bin/python3 scripts/make-icon.py [output.ico]
"""
import importlib.util
import sys
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]
CANVAS = 1024


def load_background_module():
    spec = importlib.util.spec_from_file_location("make_background", HERE / "make-background.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "packaging" / "windows" / "talvo-wallet.ico"
    background = load_background_module()
    # The rim touches the edge of the square: at 16 pixels every pixel counts.
    radius = CANVAS / 2 - 2
    big = background.coin_layer((CANVAS, CANVAS), CANVAS / 2, CANVAS / 2, radius, shadow=False)
    big.save(out, "ICO", sizes=[(s, s) for s in SIZES])
    print(f"wrote {out} ({out.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
