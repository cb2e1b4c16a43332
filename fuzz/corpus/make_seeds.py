#!/usr/bin/env python3
"""Writes the byte-level seeds of the fuzz targets into the folders beside this script: small
archives, material files, bitmaps and waves, each valid or damaged in one deliberate way. The JPEG
seeds are pictures taken from data/archive/pic/ and a few tiny ones; see fuzz/README.md."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def archive(entries, count=None, tail=b""):
    """entries: (name bytes, data bytes, type); records in the given order, data after them."""
    directory = 4 + sum(len(n) + 17 for n, _, _ in entries)
    records, blobs, offset = b"", b"", directory
    for name, data, kind in entries:
        records += struct.pack("<I", 0) + name + b"\0" + struct.pack("<iiI", offset, len(data), kind)
        blobs += data
        offset += len(data)
    n = len(entries) if count is None else count
    return struct.pack("<i", n) + records + blobs + tail


PAIRS = "1   kot kos\n1   dom tom\n2   góra kura\n".encode("cp1250")
COLLECTIONS = "1   las lis lód\n1   rak mak hak bak\n".encode("cp1250")

# Archives: the module's reader and tvxpack's strict reader.
good = [(b"tolvamir1.txt", PAIRS, 1), (b"tolvamir2.txt", COLLECTIONS, 1),
        (b"pic\\kot.jpg", b"\xff\xd8\xff\xd9", 255), (b"wav\\kot.wav", b"RIFF\0\0\0\0WAVE", 3)]
put("resdatfile", "good.dat", archive(good))
put("resdatfile", "unsorted_mixed_case.dat",
    archive([(b"WAV\\KOS.WAV", b"RIFF", 255), (b"PIC\\Kot.JPEG", b"jpeg", 255), (b"noext", b"x", 255)]))
put("resdatfile", "duplicates.dat", archive([(b"a.txt", b"one", 1), (b"A.TXT", b"two", 1)]))
put("resdatfile", "count_too_large.dat", archive(good[:2], count=1000))
put("resdatfile", "negative_count.dat", archive(good, count=-1))
cut = archive(good)
put("resdatfile", "data_cut.dat", cut[:len(cut) - 20])
bad_offset = bytearray(archive(good[:1]))
struct.pack_into("<i", bad_offset, 4 + 4 + len(b"tolvamir1.txt") + 1, 100000)
put("resdatfile", "offset_past_end.dat", bytes(bad_offset))
put("resdatfile", "unterminated_name.dat", struct.pack("<i", 1) + b"\0\0\0\0" + b"pic\\no_nul")

# Material: the pairs file, 0x1E, the collections file.
put("material", "sample.txt", PAIRS + b"\x1e" + COLLECTIONS)
put("material", "odd_lines.txt",
    b"1 kot kos\r\n\n3   w butach\n1   jeden\n0   zero\n$2  hex\n" + b"\x1e" +
    b"1   a b c d e f g h\n1   x\t y   z\n1\n")
put("material", "bad_level.txt", PAIRS + b"\x1e" + b"x   las lis\n")
put("material", "long_line.txt", b"1   " + b"a" * 1000 + b"\n" + b"\x1e" + COLLECTIONS)
put("material", "nul_and_no_final_lf.txt", b"1   kot\0kos\n1   lis las" + b"\x1e" + b"1   rak")
# Files read to their end that hold no level between them: the load must fail.
put("material", "no_level.txt", b"0   kot kos\n\n-1  dom tom\n" + b"\x1e" + b"")

# An archive whose pictures cannot all be decoded, among good entries: a truncated JPEG, bytes
# that are no JPEG at all, a wave without a data chunk.
JPEG_HEAD = bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffdb004300") + bytes(range(1, 65))
put("resdatfile", "broken_pictures.dat",
    archive([(b"tolvamir1.txt", PAIRS, 1), (b"tolvamir2.txt", COLLECTIONS, 1),
             (b"pic\\kot.jpg", JPEG_HEAD, 255), (b"pic\\kos.jpg", b"not a picture", 255),
             (b"wav\\kot.wav", b"RIFF\x04\0\0\0WAVE", 255)]))
# Entry names extract must refuse or escape: control characters, an escape sequence, the five
# bytes code page 1250 leaves undefined, a ".." component, two names landing on one file.
put("resdatfile", "odd_names.dat",
    archive([(b"a\x1b[31mred.txt", b"1", 1), (b"\x81\x83\x88\x90\x98.txt", b"2", 1),
             (b"..\\up.txt", b"3", 1), (b"pic/kot.txt", b"4", 1), (b"pic\\.\\kot.txt", b"5", 1)]))

# Entry names for tvxpack's name conversion: the bytes of one name, folders separated as in
# the archive.
put("names", "plain.bin", "pic\\żółw.jpg".encode("cp1250"))
put("names", "control_and_undefined.bin", b"a\x1b[31m\x07\t\x7f\\\x81\x83\x88\x90\x98.wav")
put("names", "escape_lookalikes.bin", b"\\x1B\\x1b\\x41\\x\\")
put("names", "dots.bin", b"..\\.\\a/../b\\...")
put("names", "every_byte.bin", bytes(range(1, 256)))
# A NUL inside a file name: it can be no entry name, and converting it back must say so.
put("names", "nul_inside.bin", b"pic\0\0\0<pg")
# An overlong UTF-8 form of the backslash in a file name: malformed, never a folder separator.
put("names", "overlong_backslash.bin", b"pic\xc1\x9ckot.jpg")

# Settings panel edits: pieces separated by 0x1E, typed into the panel's edits in turn.
put("settings", "defaults.txt", b"\x1e".join([b"30", b"30", b"2", b"0", b"10", b"1", b"60", b"80", b"1"]))
put("settings", "out_of_range.txt", b"\x1e".join([b"0", b"61", b"-1", b"99999999999999999999", b"", b"4"]))
put("settings", "not_numbers.txt",
    b"\x1e".join([b"abc", b"$1F", b"1e3", b" 7 ", "ąę".encode("cp1250"), b"\x81\x00\x08\x1b", b"60-80"]))


# Bitmaps: file header + BITMAPINFOHEADER (or V5) + palette + rows padded to 4 bytes.
def bmp(width, height, bpp, rows, palette=b"", compression=0, header=40, masks=b"", colors=0):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bpp, compression, len(rows), 2835, 2835,
                       colors, 0)
    info += masks
    info += b"\0" * (header - len(info)) if header > len(info) else b""
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + palette + rows


put("bmp", "24bit_2x2.bmp", bmp(2, 2, 24, b"\x00\x00\xff\xff\x00\x00\0\0" + b"\x00\xff\x00\xff\xff\xff\0\0"))
put("bmp", "24bit_top_down.bmp", bmp(1, -2, 24, b"\x10\x20\x30\0" + b"\x40\x50\x60\0"))
put("bmp", "8bit_palette.bmp", bmp(3, 1, 8, b"\x00\x01\x05\0", palette=b"\0\0\0\0\xff\xff\xff\0", colors=2))
put("bmp", "4bit.bmp", bmp(3, 2, 4, b"\x01\x20\0\0" * 2, palette=b"\x00\x00\xff\0" * 3, colors=3))
put("bmp", "1bit.bmp", bmp(9, 1, 1, b"\xaa\x80\0\0", palette=b"\0\0\0\0\xff\xff\xff\0"))
put("bmp", "32bit_bitfields_v5.bmp",
    bmp(2, 1, 32, b"\x00\x00\xff\x80\xff\x00\x00\x00", compression=3, header=124,
        masks=struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
put("bmp", "32bit_bitfields_masks_after_header.bmp",
    bmp(1, 1, 32, b"\x1f\x00\x00\x00", compression=3,
        palette=struct.pack("<III", 0x7C00, 0x03E0, 0x001F)))


# Waves: RIFF header, chunks, data.
def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(tag, channels, rate, bits):
    align = channels * bits // 8
    return struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)


def wave(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


put("wave", "pcm8_mono.wav", wave(chunk(b"fmt ", fmt(1, 1, 8000, 8)), chunk(b"data", bytes(range(0, 250, 10)))))
put("wave", "pcm16_stereo_list_first.wav",
    wave(chunk(b"LIST", b"INFOodd"), chunk(b"fmt ", fmt(1, 2, 22050, 16)), chunk(b"data", b"\x01\x02" * 8)))
put("wave", "pcm24.wav", wave(chunk(b"fmt ", fmt(1, 1, 44100, 24)), chunk(b"data", b"\x00\x10\x20" * 5)))
put("wave", "float32.wav", wave(chunk(b"fmt ", fmt(3, 1, 48000, 32)), chunk(b"data", struct.pack("<4f", 0, .5, -.5, 1))))
guid = struct.pack("<H", 1) + bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
ext = struct.pack("<HHIIHH", 0xFFFE, 2, 16000, 64000, 4, 16) + struct.pack("<HHI", 22, 16, 3) + guid
put("wave", "extensible.wav", wave(chunk(b"fmt ", ext), chunk(b"data", b"\0\1\2\3" * 4)))
put("wave", "data_claims_too_much.wav",
    wave(chunk(b"fmt ", fmt(1, 1, 8000, 16))) + b"data" + struct.pack("<I", 1000) + b"\x05\x00\x06\x00\x07")

# Tables of sets as other programs save them: UTF-16 with and without a byte order mark (a
# spreadsheet's "Unicode text"), lines ended by CR alone, letters with their accents apart (as a
# Mac names them), and a line far longer than a line of sets.
TABLE = "pary\t1\tkot\tkos\nkolekcje\t1\tłoś\tlis\tlód\n"
put("material_table", "utf16le_bom.tsv", b"\xff\xfe" + TABLE.replace("\n", "\r\n").encode("utf-16-le"))
put("material_table", "utf16be.csv", TABLE.replace("\t", ";").encode("utf-16-be"))
put("material_table", "cr_only.tsv", TABLE.replace("\n", "\r").encode("utf-8"))
put("material_table", "decomposed.tsv", "pary\t1\tkot\tkos\nkolekcje\t1\tlo\u0301d\tlis\n".encode("utf-8"))
put("material_table", "long_line.tsv", b"pary\t1\tkot\tkos\nkolekcje\t1\t" + b"w" * 5000 + b"\tlis\n")
