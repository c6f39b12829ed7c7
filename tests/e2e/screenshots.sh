#!/bin/bash
# tools/screenshots makes the README's pictures from the real program in
# tmux: three PNGs of 80 x 25 cells, each cell in the colours the program
# gave it (the menu's blue, the green key labels, the yellow box lines drawn
# from cell to cell), and each screen a different one.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-screenshots-test.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
export SHELL=/bin/sh

"$VORELIS_SOURCE_DIR/tools/screenshots" "$VORELIS_BIN" "$DIR" >"$DIR/made"
/usr/bin/python3 - "$DIR" <<'PY'
import sys
from PIL import Image

out = sys.argv[1]
failures = 0


def expect(what, expected, actual):
    global failures
    if expected != actual:
        print(f"FAIL: {what}\n  expected: {expected}\n  actual:   {actual}", file=sys.stderr)
        failures += 1


made = open(f"{out}/made").read().split()
expect("the pictures made", [f"{out}/{n}.png" for n in ("main-menu", "fragment-result", "master-data")],
       made)
images = {}
for name in ("main-menu", "fragment-result", "master-data"):
    image = Image.open(f"{out}/{name}.png").convert("RGB")
    width, height = image.size
    expect(f"{name}: 80 x 25 cells", (0, 0), (width % 80, height % 25))
    images[name] = image
menu = images["main-menu"]
w, h = menu.size[0] // 80, menu.size[1] // 25


def cell(image, column, row, dx=1, dy=1):
    """A pixel of the cell (0-based), dx and dy from its top left corner."""
    return image.getpixel((column * w + dx, row * h + dy))


BLUE, GREEN, YELLOW = (0, 0, 170), (0, 170, 0), (255, 255, 85)
expect("menu: the background of the last row", BLUE, cell(menu, 0, 24))
expect("menu: the label of F1", GREEN, cell(menu, 23, 10))
expect("menu: the text beside it", BLUE, cell(menu, 28, 10))
# The title's box (rows 2 to 4 from column 29): its top line runs through the
# middle of each cell to both edges, its side line from top to bottom.
for dx in (0, w // 2, w - 1):
    expect(f"menu: the box's top line at {dx}", YELLOW, cell(menu, 35, 2, dx, h // 2))
for dy in (0, h // 2, h - 1):
    expect(f"menu: the box's side line at {dy}", YELLOW, cell(menu, 29, 3, w // 2, dy))
expect("menu: inside the box", BLUE, cell(menu, 31, 3, 0, 0))
expect("the result screens differ", True,
       images["fragment-result"].tobytes() != images["master-data"].tobytes())
if failures:
    print(f"{failures} check(s) failed", file=sys.stderr)
    sys.exit(1)
print("all checks passed")
PY
