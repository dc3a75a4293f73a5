#!/usr/bin/env python3
"""Draws the product banner the local vendor cloud serves to the progress
page: an animated GIF of the word mark "Tarvel" on the skin's green gradient,
with a soft band of light that sweeps across and then rests.

    make_banner.py <output.gif>

2:1 like the banner widget and its placeholder picture. Every colour is the
gradient's green lightened towards white, so a palette of 12 gradient steps
by 21 whiteness steps holds them all. Frames after the first carry only the
rectangle that changed. Standard library only; the output is byte-for-byte
reproducible."""
import bisect
import math
import os
import struct
import sys

from make_skin import DEEP_GREEN, GREEN, WHITE, arc, capsule, circle, mix, ring

WIDTH, HEIGHT = 560, 280
SWEEP_FRAMES = 16
SWEEP_DELAY = 6  # hundredths of a second per frame of the sweep
REST_DELAY = 120  # the frame without the band, before the loop starts again
BAND_HALF_WIDTH = 80.0
BAND_SLANT = 0.5  # the band leans: x + slant * y is constant along it
BAND_ALPHA = 0.24

GRADIENT_STEPS = 12
# Finer at the faint end, where the band's soft edges would otherwise show steps.
WHITENESS = (0.0, 0.015, 0.03, 0.045, 0.06, 0.075, 0.09, 0.105, 0.12, 0.14, 0.16, 0.18, 0.20, 0.23, 0.26, 0.30,
             0.40, 0.55, 0.70, 0.85, 1.0)

STROKE = 7.0  # half the width of a letter's stroke
X_HEIGHT = 62.0
ASCENT = 88.0
BASELINE = 172.0
LETTER_GAP = 12.0


def stroke(ax, ay, bx, by):
    return capsule(ax, ay, bx, by, STROKE)


def letter_strokes(letter, x):
    """The distance functions of one letter with its left edge at x, and its width."""
    s, r = STROKE, X_HEIGHT / 2 - STROKE
    cap, top = BASELINE - ASCENT + s, BASELINE - X_HEIGHT + s
    mid, low = BASELINE - X_HEIGHT / 2, BASELINE - s
    if letter == "T":
        return [stroke(x + s, cap, x + s + 60, cap), stroke(x + s + 30, cap, x + s + 30, low)], 60 + 2 * s
    if letter == "a":
        cx = x + s + r
        return [ring(cx, mid, r, s), stroke(cx + r, top, cx + r, low)], 2 * r + 2 * s
    if letter == "r":
        return [stroke(x + s, top, x + s, low), arc(x + s + r, mid, r, s, 180, 300)], 1.6 * r + 2 * s
    if letter == "v":
        w = 50.0
        return [stroke(x + s, top, x + s + w / 2, low), stroke(x + s + w / 2, low, x + s + w, top)], w + 2 * s
    if letter == "e":
        cx = x + s + r
        return [arc(cx, mid, r, s, 40, 0), stroke(cx - r, mid, cx + r, mid)], 2 * r + 2 * s
    if letter == "l":
        return [stroke(x + s, cap, x + s, low)], 2 * s
    raise ValueError(letter)


def word_mark(text):
    """One distance function for the word, centred, and its bounding box."""
    widths = [letter_strokes(letter, 0)[1] for letter in text]
    left = (WIDTH - sum(widths) - LETTER_GAP * (len(text) - 1)) / 2
    x, strokes = left, []
    for letter, width in zip(text, widths):
        strokes += letter_strokes(letter, x)[0]
        x += width + LETTER_GAP
    box = (int(left) - 2, int(BASELINE - ASCENT) - 2, int(math.ceil(x)) + 2, int(BASELINE) + 2)
    return (lambda px, py: min(part(px, py) for part in strokes)), box


def coverage(sdf, box=(0, 0, WIDTH, HEIGHT)):
    """Per pixel, how much of it the shape covers (0..1), anti-aliased."""
    cover = [0.0] * (WIDTH * HEIGHT)
    x0, y0, x1, y1 = max(box[0], 0), max(box[1], 0), min(box[2], WIDTH), min(box[3], HEIGHT)
    for y in range(y0, y1):
        for x in range(x0, x1):
            cover[y * WIDTH + x] = max(0.0, min(1.0, 0.5 - sdf(x + 0.5, y + 0.5)))
    return cover


class Scene:
    """What stays the same in every frame: the gradient step of each pixel,
    the whiteness of the decorative circles and the word mark's coverage."""

    def __init__(self):
        self.gradient = [min(GRADIENT_STEPS - 1, int((x / WIDTH + y / HEIGHT) / 2 * GRADIENT_STEPS))
                         for y in range(HEIGHT) for x in range(WIDTH)]
        upper = coverage(circle(500, 40, 120), (380, 0, 560, 160))
        lower = coverage(circle(60, 290, 110), (0, 180, 170, 280))
        glow = [1 - (1 - 0.10 * a) * (1 - 0.08 * b) for a, b in zip(upper, lower)]
        underline = coverage(capsule(230, 206, 330, 206, 2.5), (220, 200, 340, 212))
        self.haze = [g + (1 - g) * 0.5 * u for g, u in zip(glow, underline)]
        word, box = word_mark("Tarvel")
        self.word = coverage(word, box)

    def frame(self, band_centre):
        """Palette indices of one frame with the band's axis at band_centre."""
        thresholds = [(a + b) / 2 for a, b in zip(WHITENESS, WHITENESS[1:])]
        indices = bytearray(WIDTH * HEIGHT)
        for y in range(HEIGHT):
            row = y * WIDTH
            for x in range(WIDTH):
                i = row + x
                d = abs(x + BAND_SLANT * y - band_centre) / BAND_HALF_WIDTH
                band = BAND_ALPHA * (0.5 + 0.5 * math.cos(math.pi * d)) if d < 1 else 0.0
                back = 1 - (1 - self.haze[i]) * (1 - band)
                white = back + (1 - back) * self.word[i]
                indices[i] = self.gradient[i] * len(WHITENESS) + bisect.bisect(thresholds, white)
        return indices


def palette():
    colours = bytearray()
    for step in range(GRADIENT_STEPS):
        base = mix(GREEN, DEEP_GREEN, (step + 0.5) / GRADIENT_STEPS)
        for white in WHITENESS:
            colours += bytes(round(c) for c in mix(base, WHITE, white))
    assert len(colours) <= 3 * 256
    return bytes(colours.ljust(3 * 256, b"\0"))


class CodeStream:
    """Variable-width codes packed least significant bit first."""

    def __init__(self):
        self.data = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, code, width):
        self.bits |= code << self.count
        self.count += width
        while self.count >= 8:
            self.data.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def finish(self):
        if self.count:
            self.data.append(self.bits & 0xFF)
        return bytes(self.data)


def lzw(indices, min_size=8):
    """GIF's LZW: the table grows from the single pixels; a code widens once
    the table has outgrown its width (12 bits at most), and a full table is
    cleared, at the same codes as the decoders do."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    stream = CodeStream()
    width, next_code, table = min_size + 1, end + 1, {}

    def emit(code):
        nonlocal width
        stream.write(code, width)
        if next_code >= 1 << width and width < 12:
            width += 1

    emit(clear)
    prefix = indices[0]
    for k in indices[1:]:
        code = table.get((prefix << 8) | k)
        if code is not None:
            prefix = code
            continue
        emit(prefix)
        if next_code >= 4095:
            emit(clear)
            table.clear()
            width, next_code = min_size + 1, end + 1
        else:
            table[(prefix << 8) | k] = next_code
            next_code += 1
        prefix = k
    emit(prefix)
    emit(end)
    return stream.finish()


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def changed_box(before, after):
    """The smallest rectangle holding every pixel that differs, or None."""
    rows = [y for y in range(HEIGHT) if before[y * WIDTH:(y + 1) * WIDTH] != after[y * WIDTH:(y + 1) * WIDTH]]
    if not rows:
        return None
    columns = [x for x in range(WIDTH) if any(before[y * WIDTH + x] != after[y * WIDTH + x] for y in rows)]
    return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1


def image_block(indices, box, delay):
    x0, y0, x1, y1 = box
    pixels = b"".join(indices[y * WIDTH + x0:y * WIDTH + x1] for y in range(y0, y1))
    # Disposal 1: each frame is drawn over the last, so a partial one suffices.
    control = b"\x21\xf9\x04" + struct.pack("<BHB", 1 << 2, delay, 0) + b"\0"
    descriptor = b"\x2c" + struct.pack("<HHHHB", x0, y0, x1 - x0, y1 - y0, 0)
    return control + descriptor + b"\x08" + sub_blocks(lzw(pixels))


def frames():
    """(indices, delay) in order: the sweep from off the left edge to off the
    right edge, then the resting frame."""
    scene = Scene()
    start, stop = -BAND_HALF_WIDTH, WIDTH + BAND_SLANT * HEIGHT + BAND_HALF_WIDTH
    sweep = [start + (stop - start) * (i + 1) / (SWEEP_FRAMES + 1) for i in range(SWEEP_FRAMES)]
    return [(scene.frame(c), SWEEP_DELAY) for c in sweep] + [(scene.frame(start), REST_DELAY)]


def gif():
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF7, 0, 0) + palette())
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\0"  # loop for ever
    previous = None
    for indices, delay in frames():
        box = (0, 0, WIDTH, HEIGHT) if previous is None else changed_box(previous, indices)
        # A frame equal to the last still needs its own delay: one pixel.
        out += image_block(indices, box or (0, 0, 1, 1), delay)
        previous = indices
    return bytes(out + b"\x3b")


def main(path):
    data = gif()
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
