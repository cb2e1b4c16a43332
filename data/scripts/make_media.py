#!/usr/bin/env python3
"""Builds the folder that tvxpack packs into tvx_Tolvamir.dat.

Inputs (committed): data/material/tolvamir1.txt and tolvamir2.txt (UTF-8), data/material/pictures.tsv
(which Twemoji graphic shows each word) and the Twemoji SVG folder given with --twemoji.
Output: a complete archive folder (--out): the material in code page 1250, one JPEG picture and one
spoken WAV per word, the fallback picture and sound, the feedback pings, the spoken prompts, the
speaker bitmap and the pieces of the countdown clock.

Tools called: rsvg-convert, convert (ImageMagick), espeak-ng (Polish voice) and sox. Everything is
deterministic, so running it twice gives the same bytes.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

PICTURE_SIZE = 400            # pixels, square
PICTURE_ART = 340             # the drawing inside, centred on white
SAMPLE_RATE = 22050
SPEECH_WPM = 130              # a little slower than espeak's default, for patients
BAR_COLOUR = (133, 170, 211)  # the control bar behind the speaker and the clock

LEVEL_FIELD = 4
MAX_COLLECTION_WORDS = 6


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


# ---------------------------------------------------------------- material

def read_material(path, kind):
    """Checks the line format and answers the words of every line, as the module's loader reads them."""
    sets = []
    level = 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            where = f"{path}:{number}"
            token = line.split()[0]
            if not token.isdigit():
                sys.exit(f"{where}: the level number {token!r} is not an integer")
            if int(token) not in (level, level + 1):
                sys.exit(f"{where}: level {token} after level {level}; levels run 1, 2, 3 without gaps")
            level = int(token)
            if len(token) >= LEVEL_FIELD or line[len(token):LEVEL_FIELD].strip():
                sys.exit(f"{where}: the level field must be {LEVEL_FIELD} characters, the number padded with spaces")
            words = line[LEVEL_FIELD:].split()
            if kind == "pairs" and len(words) != 2:
                sys.exit(f"{where}: a pairs line needs exactly two words")
            if kind == "collections" and not 1 <= len(words) <= MAX_COLLECTION_WORDS:
                sys.exit(f"{where}: a collections line needs 1 to {MAX_COLLECTION_WORDS} words")
            try:
                line.encode("cp1250")
            except UnicodeEncodeError:
                sys.exit(f"{where}: code page 1250 cannot hold this line")
            sets.append(words)
    return sets


def write_cp1250(source, target):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    with open(target, "wb") as f:
        f.write(text.encode("cp1250"))


def read_pictures(path):
    pictures = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            word, code, _what = line.rstrip("\n").split("\t")
            pictures[word] = code
    return pictures


# ---------------------------------------------------------------- pictures

def svg_to_jpeg(svg, jpeg, work):
    png = os.path.join(work, "picture.png")
    run("rsvg-convert", "-w", str(PICTURE_ART), "-h", str(PICTURE_ART), "-b", "white", "-o", png, svg)
    run("convert", png, "-background", "white", "-alpha", "remove", "-gravity", "center",
        "-extent", f"{PICTURE_SIZE}x{PICTURE_SIZE}", "-strip", "-type", "TrueColor", "-interlace", "none",
        "-sampling-factor", "2x2", "-quality", "85", jpeg)


# A grey card with a large question mark: shown when a word's picture is missing.
FALLBACK_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">
  <rect x="20" y="20" width="360" height="360" rx="40" fill="#e4e4e4" stroke="#9a9a9a" stroke-width="8"/>
  <path d="M 135 150 C 135 85, 265 85, 265 150 C 265 200, 200 200, 200 250 L 200 265"
        fill="none" stroke="#5a5a5a" stroke-width="42" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="200" cy="325" r="26" fill="#5a5a5a"/>
</svg>
"""


# ---------------------------------------------------------------- sounds

def speak(text, wav, work):
    raw = os.path.join(work, "speech.wav")
    run("espeak-ng", "-v", "pl", "-s", str(SPEECH_WPM), "-w", raw, text)
    # -D: no dither, so the bytes do not change from run to run.
    run("sox", "-D", raw, "-r", str(SAMPLE_RATE), "-c", "1", "-b", "16", wav,
        "silence", "1", "0.02", "0.1%", "reverse", "silence", "1", "0.02", "0.1%", "reverse",
        "pad", "0.05", "0.15", "norm", "-1")


def tone(wav, work, notes):
    """notes: (seconds, sox synth arguments) played one after the other."""
    parts = []
    for i, (seconds, synth) in enumerate(notes):
        part = os.path.join(work, f"note{i}.wav")
        run("sox", "-D", "-n", "-r", str(SAMPLE_RATE), "-c", "1", "-b", "16", part,
            "synth", str(seconds), *synth, "fade", "q", "0.005", str(seconds), str(seconds * 0.6), "gain", "-6")
        parts.append(part)
    run("sox", "-D", *parts, wav, "pad", "0", "0.05", "norm", "-3")


# ---------------------------------------------------------------- bitmaps

def write_bmp(path, width, height, rows):
    """24-bit uncompressed BMP; rows are top to bottom, each a bytes object of RGB triples."""
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        bgr = bytearray(row)
        bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
        pixels += bgr + bytes(stride - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


# The clock is drawn on a 192-pixel square: the face (31..161, 32..161) surrounded by four bands,
# the top one carrying the stopwatch crown. The quarters of the face meet at (96, 96), which is
# also the centre of the dial, so the edge of the remaining-time sector at 12, 3, 6 and 9 o'clock
# runs exactly along a cut and every piece looks the same in every picture that uses it.
CLOCK = 192
CENTRE = 96.0
DIAL = 60.0          # radius of the white dial
RING = (59.0, 63.0)  # the dark rim
SEGMENTS = [         # left, top, right, bottom in pixels of the 192 square
    (0, 0, 192, 32), (0, 161, 192, 192), (0, 32, 31, 161), (161, 32, 192, 161),
    (31, 32, 96, 96), (96, 32, 161, 96), (31, 96, 96, 161), (96, 96, 161, 161),
]
WHITE = (255, 255, 255)
REMAINING = (214, 48, 49)
DARK = (48, 52, 64)


def clock_digits(frame, segment):
    """Which picture's look piece `segment` shows in picture `frame`."""
    f = frame
    if f == 60:
        return 0 if segment in (1, 2, 3) else 0x3C
    if segment == 4:
        return f if f <= 15 else 0x10
    if segment == 5:
        return 0 if f <= 45 else f
    if segment == 6:
        return 0 if f <= 15 else f if f <= 30 else 0x1F
    if segment == 7:
        if f <= 30:
            return 0
        if f <= 49:
            return f
        return 0x31 if f == 50 else 0x33 if f <= 55 else 0x38
    return 0


def coverage(inside, x, y, n=4):
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def static_clock_layers():
    """Per pixel: coverage of the dial, and of the dark marks (rim, ticks, hub, crown)."""
    def in_dial(x, y):
        return math.hypot(x - CENTRE, y - CENTRE) <= DIAL

    ticks = []
    for k in range(12):
        a = math.radians(k * 30)
        ticks.append((math.sin(a), -math.cos(a), 4.0 if k % 3 == 0 else 2.4, 46.0 if k % 3 == 0 else 50.0))

    def in_mark(x, y):
        dx, dy = x - CENTRE, y - CENTRE
        r = math.hypot(dx, dy)
        if RING[0] <= r <= RING[1] or r <= 4.5:
            return True
        for ux, uy, width, inner in ticks:
            along = dx * ux + dy * uy
            if inner <= along <= RING[0] and abs(dx * uy - dy * ux) <= width / 2:
                return True
        # The crown: a stem from the rim up into the top band and a cap on it.
        if 88 <= x <= 104 and 20 <= y <= 34:
            return True
        return 78 <= x <= 114 and 10 <= y <= 21

    dial = [[0.0] * CLOCK for _ in range(CLOCK)]
    mark = [[0.0] * CLOCK for _ in range(CLOCK)]
    for y in range(CLOCK):
        for x in range(CLOCK):
            dial[y][x] = coverage(in_dial, x, y)
            mark[y][x] = coverage(in_mark, x, y)
    return dial, mark


def clock_frame(frame, dial, mark):
    """Picture `frame`: frame/60 of the dial left, the sector running clockwise up to 12 o'clock."""
    threshold = 360.0 - 6.0 * frame

    def in_sector(x, y):
        angle = math.degrees(math.atan2(x - CENTRE, -(y - CENTRE))) % 360.0
        return angle >= threshold

    rows = []
    for y in range(CLOCK):
        row = bytearray()
        for x in range(CLOCK):
            d = dial[y][x]
            s = coverage(in_sector, x, y) if d > 0 and 0 < frame < 60 else (1.0 if frame == 60 else 0.0)
            m = mark[y][x]
            pixel = []
            for c in range(3):
                face = WHITE[c] + (REMAINING[c] - WHITE[c]) * s
                base = BAR_COLOUR[c] + (face - BAR_COLOUR[c]) * d
                pixel.append(round(base + (DARK[c] - base) * m))
            row += bytes(pixel)
        rows.append(bytes(row))
    return rows


def crop(rows, box):
    left, top, right, bottom = box
    return [row[left * 3:right * 3] for row in rows[top:bottom]]


def make_clock(folder):
    dial, mark = static_clock_layers()
    frames = [clock_frame(f, dial, mark) for f in range(61)]
    written = {}
    for segment, box in enumerate(SEGMENTS):
        for f in range(61):
            digits = clock_digits(f, segment)
            piece = crop(frames[digits], box)
            # The bar shows picture f from pieces cut out of other pictures; they must match.
            if piece != crop(frames[f], box):
                sys.exit(f"clock piece {segment}_{digits:02X} does not match picture {f}")
            name = f"clock_{segment}_{digits:02X}.bmp"
            if name not in written:
                write_bmp(os.path.join(folder, name), box[2] - box[0], box[3] - box[1], piece)
                written[name] = True
    return len(written)


def make_speaker(svg, bmp, work):
    png = os.path.join(work, "speaker.png")
    run("rsvg-convert", "-w", "112", "-h", "112", "-o", png, svg)
    colour = "rgb({},{},{})".format(*BAR_COLOUR)
    run("convert", png, "-background", colour, "-gravity", "center", "-extent", "128x128",
        "-alpha", "remove", "-alpha", "off", "-type", "TrueColor", "BMP3:" + bmp)


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--twemoji", required=True, help="folder of the Twemoji SVG files")
    parser.add_argument("--out", required=True, help="archive folder to create (must not exist)")
    args = parser.parse_args()

    data = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    material = os.path.join(data, "material")
    out = args.out
    os.makedirs(os.path.join(out, "pic"))
    os.makedirs(os.path.join(out, "wav"))
    os.makedirs(os.path.join(out, "std", "wav"))
    work = tempfile.mkdtemp(prefix="tvx_media_")
    try:
        words = []
        for name, kind in (("tolvamir1.txt", "pairs"), ("tolvamir2.txt", "collections")):
            source = os.path.join(material, name)
            for line_words in read_material(source, kind):
                words += [w for w in line_words if w not in words]
            write_cp1250(source, os.path.join(out, name))

        pictures = read_pictures(os.path.join(material, "pictures.tsv"))
        missing = [w for w in words if w not in pictures]
        if missing:
            sys.exit("pictures.tsv names no picture for: " + ", ".join(missing))
        for word in words:
            svg = os.path.join(args.twemoji, pictures[word] + ".svg")
            svg_to_jpeg(svg, os.path.join(out, "pic", word + ".jpg"), work)
            speak(word, os.path.join(out, "wav", word.replace(" ", "_") + ".wav"), work)
            print("word", word, flush=True)

        fallback_svg = os.path.join(work, "not_found.svg")
        with open(fallback_svg, "w") as f:
            f.write(FALLBACK_SVG)
        fallback = os.path.join(out, "pic", "not_found (default).jpg")
        svg_to_jpeg(fallback_svg, fallback, work)
        shutil.copyfile(fallback, os.path.join(out, "not_found (default).jpg"))
        speak("Brak nagrania.", os.path.join(out, "not_found.wav"), work)
        speak("Minął czas.", os.path.join(out, "std", "wav", "_saytimeexp.wav"), work)
        speak("Proszę wskazać właściwy obrazek.", os.path.join(out, "std", "wav", "proszę wskazać właściwy obrazek.wav"), work)
        # Right: two bright rising notes. Wrong: a low falling buzz.
        tone(os.path.join(out, "wav", "_ping_dobrze.wav"), work,
             [(0.12, ["sine", "880"]), (0.28, ["sine", "1318.5"])])
        tone(os.path.join(out, "wav", "_ping_zle.wav"), work,
             [(0.45, ["square", "196-130", "gain", "-12", "lowpass", "900"])])

        make_speaker(os.path.join(args.twemoji, "1f50a.svg"), os.path.join(out, "std", "_głośnik.bmp"), work)
        pieces = make_clock(os.path.join(out, "std"))
        print(f"{len(words)} words, {pieces} clock pieces")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
