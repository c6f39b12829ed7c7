#!/usr/bin/env python3
"""Renders a terminal screen, as `tmux capture-pane -p -e -N` writes it (the
text of each row with the SGR sequences of its colours), to a PNG: every cell
in its colours, the text in DejaVu Sans Mono, the box-drawing and block
characters drawn as lines and blocks that join from cell to cell.

usage: render-screen.py CAPTURE COLUMNS ROWS OUT.PNG
"""
import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_SIZE = 18

# The 16 colours of the text-mode adapter the program was made for, in the
# order of the terminal's colour numbers (red is 1, blue 4); then default
# foreground and background.
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]
DEFAULT_FG, DEFAULT_BG = PALETTE[7], PALETTE[0]


def colour_256(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    level = 8 + 10 * (n - 232)
    return (level, level, level)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: the default colour
        self.bg = None
        self.bold = self.reverse = self.underline = False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 4:
                self.underline = True
            elif c == 24:
                self.underline = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = PALETTE[c - 30]
            elif 90 <= c <= 97:
                self.fg = PALETTE[c - 90 + 8]
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = PALETTE[c - 40]
            elif 100 <= c <= 107:
                self.bg = PALETTE[c - 100 + 8]
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    rgb = colour_256(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    rgb = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    rgb = None
                if c == 38:
                    self.fg = rgb
                else:
                    self.bg = rgb
            i += 1

    def colours(self):
        fg = self.fg or DEFAULT_FG
        # A bold text in one of the eight colours shows in its bright form.
        if self.bold and fg in PALETTE[:8]:
            fg = PALETTE[PALETTE.index(fg) + 8]
        bg = self.bg or DEFAULT_BG
        return (bg, fg) if self.reverse else (fg, bg)


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def parse(text, columns, rows):
    """The cells, row by row: (character, foreground, background, bold,
    underline); the pen carries over from row to row as tmux writes it."""
    pen = Pen()
    screen = []
    for line in text.split("\n")[:rows]:
        cells = []
        pos = 0
        for match in SGR.finditer(line):
            for ch in line[pos:match.start()]:
                cells.append((ch,) + pen.colours() + (pen.bold, pen.underline))
            pen.apply(match.group(1))
            pos = match.end()
        for ch in line[pos:]:
            cells.append((ch,) + pen.colours() + (pen.bold, pen.underline))
        blank = (" ",) + pen.colours() + (False, False)
        cells = cells[:columns] + [blank] * (columns - len(cells))
        screen.append(cells)
    while len(screen) < rows:
        screen.append([(" ", DEFAULT_FG, DEFAULT_BG, False, False)] * columns)
    return screen


WEIGHTS = {"LIGHT": 1, "SINGLE": 1, "HEAVY": 3, "DOUBLE": 2}
DIRECTIONS = {"HORIZONTAL": ("left", "right"), "VERTICAL": ("up", "down"),
              "LEFT": ("left",), "RIGHT": ("right",), "UP": ("up",), "DOWN": ("down",)}


def box_arms(ch):
    """The arms of a box-drawing character with their weights, from its
    Unicode name ("BOX DRAWINGS LIGHT DOWN AND RIGHT", "BOX DRAWINGS DOWN
    SINGLE AND RIGHT DOUBLE"); None for one to be left to the font."""
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS "):
        return None
    words = name[len("BOX DRAWINGS "):].split()
    overall = WEIGHTS.get(words[0])
    if overall:
        words = words[1:]
    arms = {}
    for part in " ".join(words).split(" AND "):
        tokens = part.split()
        if not tokens or tokens[0] not in DIRECTIONS:
            return None
        weight = overall
        if len(tokens) == 2 and tokens[1] in WEIGHTS:
            weight = WEIGHTS[tokens[1]]
        elif len(tokens) != 1:
            return None
        if weight is None:
            return None
        for d in DIRECTIONS[tokens[0]]:
            arms[d] = weight
    return arms


def draw_box(draw, x, y, w, h, arms, colour):
    cx, cy = x + w // 2, y + h // 2
    thin = max(1, w // 10)
    gap = max(2, w // 5)
    ends = {"left": (x, cy), "right": (x + w, cy), "up": (cx, y), "down": (cx, y + h)}
    for d, weight in arms.items():
        ex, ey = ends[d]
        horizontal = d in ("left", "right")
        offsets = [0] if weight != 2 else [-gap // 2 - thin // 2, gap // 2 + thin // 2]
        width = thin * 2 if weight == 3 else thin
        for off in offsets:
            # Double lines reach past the centre so that their corners join.
            reach = gap // 2 + thin if weight == 2 else width // 2
            if horizontal:
                x0, x1 = sorted((cx - reach if d == "right" else cx + reach, ex))
                draw.rectangle([x0, cy + off - width // 2, x1, cy + off - width // 2 + width - 1],
                               fill=colour)
            else:
                y0, y1 = sorted((cy - reach if d == "down" else cy + reach, ey))
                draw.rectangle([cx + off - width // 2, y0, cx + off - width // 2 + width - 1, y1],
                               fill=colour)


def blend(a, b, share):
    return tuple(round(a[i] * share + b[i] * (1 - share)) for i in range(3))


def draw_block(draw, x, y, w, h, ch, fg, bg):
    """Block elements and shades; False for a character that is none."""
    boxes = {"█": (0, 0, 1, 1), "▀": (0, 0, 1, 0.5), "▄": (0, 0.5, 1, 1),
             "▌": (0, 0, 0.5, 1), "▐": (0.5, 0, 1, 1)}
    shades = {"░": 0.25, "▒": 0.5, "▓": 0.75}
    if ch in boxes:
        a, b, c, d = boxes[ch]
        draw.rectangle([x + round(a * w), y + round(b * h), x + round(c * w) - 1,
                        y + round(d * h) - 1], fill=fg)
        return True
    if ch in shades:
        draw.rectangle([x, y, x + w - 1, y + h - 1], fill=blend(fg, bg, shades[ch]))
        return True
    return False


def render(screen, out):
    regular = ImageFont.truetype(FONT_DIR + "DejaVuSansMono.ttf", FONT_SIZE)
    bold = ImageFont.truetype(FONT_DIR + "DejaVuSansMono-Bold.ttf", FONT_SIZE)
    ascent, descent = regular.getmetrics()
    w, h = round(regular.getlength("M")), ascent + descent
    columns, rows = len(screen[0]), len(screen)
    image = Image.new("RGB", (columns * w, rows * h), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for r, cells in enumerate(screen):
        for c, (ch, fg, bg, is_bold, underline) in enumerate(cells):
            x, y = c * w, r * h
            draw.rectangle([x, y, x + w - 1, y + h - 1], fill=bg)
            arms = box_arms(ch)
            if arms:
                draw_box(draw, x, y, w, h, arms, fg)
            elif not draw_block(draw, x, y, w, h, ch, fg, bg) and ch != " ":
                draw.text((x, y), ch, font=bold if is_bold else regular, fill=fg)
            if underline:
                draw.rectangle([x, y + ascent + 1, x + w - 1, y + ascent + 1], fill=fg)
    image.save(out, optimize=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.split("\n\n")[1].strip())
    capture, columns, rows, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    with open(capture, encoding="utf-8") as f:
        text = f.read()
    render(parse(text, columns, rows), out)


if __name__ == "__main__":
    main()
