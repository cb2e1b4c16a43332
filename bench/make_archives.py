#!/usr/bin/env python3
"""Makes the folders bench/run.sh packs into the large archives of its benchmarks.

  make_archives.py sets FOLDER      10,000 sets (5,000 pairs, 5,000 collections of four) over
                                    8,089 archive entries: a picture and a recording per word,
                                    plus the sample's own feedback sounds, substitutes and bar
                                    bitmaps; the media are the sample's, copied.
  make_archives.py big FOLDER       the sample material with every word's picture a 1600 x 1200
                                    photograph-like JPEG and every recording 1.5 MB long, about
                                    100 MB in all.
"""
import os
import shutil
import struct
import sys
import zlib

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "archive")


def copy_fixed(folder):
    """Everything of the sample but the words' own pictures and recordings."""
    for root, _, files in os.walk(SAMPLE):
        rel = os.path.relpath(root, SAMPLE)
        for name in files:
            if rel in ("pic", "wav") and not name.startswith("_"):
                continue
            if rel == "." and name.startswith("tolvamir"):
                continue
            os.makedirs(os.path.join(folder, rel), exist_ok=True)
            shutil.copy(os.path.join(root, name), os.path.join(folder, rel, name))


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def make_sets(folder):
    copy_fixed(folder)
    fixed = count_files(folder) + 2  # the two material files
    words = (8089 - fixed) // 2
    names = ["w%04d" % i for i in range(words)]
    pic = os.path.join(SAMPLE, "pic", "kot.jpg")
    wav = os.path.join(SAMPLE, "wav", "kot.wav")
    os.makedirs(os.path.join(folder, "pic"), exist_ok=True)
    os.makedirs(os.path.join(folder, "wav"), exist_ok=True)
    for n in names:
        shutil.copy(pic, os.path.join(folder, "pic", n + ".jpg"))
        shutil.copy(wav, os.path.join(folder, "wav", n + ".wav"))
    if count_files(folder) + 2 < 8089:  # an odd remainder: one more picture
        shutil.copy(pic, os.path.join(folder, "pic", "w_extra.jpg"))
    with open(os.path.join(folder, "tolvamir1.txt"), "w", encoding="cp1250", newline="\n") as f:
        for i in range(5000):
            a, b = names[(2 * i) % words], names[(2 * i + 1) % words]
            f.write("%-4d%s %s\n" % (i // 250 + 1, a, b))
    with open(os.path.join(folder, "tolvamir2.txt"), "w", encoding="cp1250", newline="\n") as f:
        for i in range(5000):
            ws = [names[(4 * i + k * 7) % words] for k in range(4)]
            f.write("%-4d%s\n" % (i // 250 + 1, " ".join(ws)))


def photo_jpeg(path, w, h):
    """A photograph-like picture (gradients and fine texture) through ImageMagick."""
    os.system("convert -size %dx%d gradient:tomato-steelblue -attenuate 0.4 +noise Gaussian "
              "-quality 90 '%s'" % (w, h, path))


def pcm_wave(path, seconds_bytes):
    """A 48 kHz 16-bit stereo wave of that many bytes of samples."""
    frames = seconds_bytes // 4
    data = bytearray()
    x = 12345
    for _ in range(frames):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        s = (x >> 16) - 16384
        data += struct.pack("<hh", s // 4, s // 4)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 48000, 48000 * 4, 4, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def make_big(folder):
    copy_fixed(folder)
    for name in ("tolvamir1.txt", "tolvamir2.txt"):
        shutil.copy(os.path.join(SAMPLE, name), os.path.join(folder, name))
    os.makedirs(os.path.join(folder, "pic"), exist_ok=True)
    os.makedirs(os.path.join(folder, "wav"), exist_ok=True)
    photo = os.path.join(folder, "photo.tmp.jpg")
    photo_jpeg(photo, 1600, 1200)
    wave = os.path.join(folder, "wave.tmp.wav")
    pcm_wave(wave, 3 << 19)
    for name in os.listdir(os.path.join(SAMPLE, "pic")):
        if not name.startswith("_"):
            shutil.copy(photo, os.path.join(folder, "pic", name))
    for name in os.listdir(os.path.join(SAMPLE, "wav")):
        if not name.startswith("_"):
            shutil.copy(wave, os.path.join(folder, "wav", name))
    os.remove(photo)
    os.remove(wave)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("sets", "big"):
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(sys.argv[2], exist_ok=True)
    (make_sets if sys.argv[1] == "sets" else make_big)(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
