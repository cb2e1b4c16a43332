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


# ---- The host's readers ---------------------------------------------------------------------------
import json  # noqa: E402


def line(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


# The settings text the module's panel gives for its defaults.
PROPS = ("TolvamirCBInfoPanel=poziom; TolvamirCBSzybkosc=normalne; TolvamirCkCzasReakcji=0; "
         "TolvamirCkCzasTreningu=1; TolvamirCkPodpis=1; TolvamirCkZestawy=0; TolvamirECzasReakcji=30; "
         "TolvamirECzasTreningu=30; TolvamirEKolekcje=1; TolvamirELiczbaPowtPrez=2; TolvamirEOpoznienie=10; "
         "TolvamirEPary=1; TolvamirEPoziom=1; TolvamirEPoziomAktualny=60-80; TolvamirEPoziomNizszy=60; "
         "TolvamirEPoziomWyzszy=80; TolvamirRBDetekcja=1; TolvamirRBPary=1; TolvamirRBZnikanie=1; "
         "TolvamirUDPoziom=1; ")
KEY = "ws|2615007202000|1|1"
ANSWER = {"answerNumber": 1, "attempt": 1, "captionsShown": 1, "chosenTile": 1, "correct": 1, "corrections": 0,
          "evaluatedTime": 55835.28716435185, "idleTime": 0.0, "input": 1, "inputTime": 55835.28715322916,
          "levelIndex": 0, "levelKind": 0, "levelPosition": 1, "mode": 0, "patientId": 1, "pauses": 0,
          "reactionMs": 1453, "reactionSeconds": 3, "reactionTime": 3.47e-05, "replays": 0, "segment": 1,
          "setId": 0, "targetTile": 1, "taskShownTime": 55835.28712962963, "tempo": 2, "tile1Element": 0,
          "tile1Word": "lis", "tile2Element": 1, "tile2Word": "las", "tileCount": 2, "timedOut": 0,
          "trainingKey": KEY, "wordEndTime": 55835.28713641204, "wordsCut": 0}
TRAINING = {"idempotencyKey": KEY, "workstation": "ws", "patientId": 1, "patientName": "Jan Kos",
            "hostValue1": 1, "hostValue2": 1, "trainingNumber": 1, "startedUnixMs": 2615007202000,
            "endedUnixMs": 2615009305339, "finished": 1, "endReason": "esc", "total": 1, "correct": 1,
            "incorrect": 0, "levelStart": 1, "levelStop": 1, "percent": 100.0, "props": PROPS,
            "materialName": "tvx_Tolvamir.dat", "answers": [ANSWER]}
BEGUN = {"kind": "begun", "key": "begun|" + KEY, "training": dict(TRAINING, finished=0, total=0, correct=0, answers=[])}
ANSWER_LINE = dict(ANSWER, kind="answer", key="answer|" + KEY + "|1")
SETTINGS = {"kind": "settings", "key": "settings|ws|1|2615009305400", "patientId": 1, "patientName": "Jan Kos",
            "text": PROPS, "readVersion": 3, "workstation": "ws", "madeUnixMs": 2615009305400}
GOAL = {"kind": "goal", "key": "goal|ws|2615009305500", "remove": False, "goalKey": "g1", "patientId": 1,
        "patientName": "Jan Kos", "workstation": "ws", "madeUnixMs": 2615009305500, "measure": "share",
        "threshold": 80, "level": 3, "levelKind": "pairs", "inARow": 2, "fromDay": "2027-01-04",
        "targetDay": "2027-02-01"}
NOTE = {"kind": "note", "key": "note|ws|2615009305600", "trainingKey": KEY, "patientId": 1,
        "patientName": "Jan Kos", "text": "Dobrze, choć zmęczony", "workstation": "ws", "madeUnixMs": 2615009305600}
EVERY = [BEGUN, ANSWER_LINE, TRAINING, SETTINGS, GOAL, NOTE]

# Journals: one entry of each kind, some marked sent; then as a crash, a full disk or a hand may
# leave a journal.
whole = b"\n".join(line(e) for e in EVERY) + b"\n"
put("journal", "every_kind.jsonl", whole)
put("journal", "marked_sent.jsonl",
    whole + line({"kind": "sent", "key": BEGUN["key"], "late": False}) + b"\n" +
    line({"kind": "sent", "key": KEY, "late": True}) + b"\n" + line({"kind": "sent", "key": 7}) + b"\n")
put("journal", "torn_last_line.jsonl", whole + line(dict(ANSWER_LINE, answerNumber=2, key=ANSWER_LINE["key"][:-1] + "2"))[:90])
torn = line(TRAINING)
put("journal", "torn_then_appended.jsonl", torn[:len(torn) // 2] + b"\n" + line(SETTINGS) + b"\n")
put("journal", "glued_onto_torn.jsonl", torn[:len(torn) // 2] + line(SETTINGS) + b"\n")
put("journal", "crlf_and_blank.jsonl", b"\r\n\r\n".join(line(e) for e in EVERY) + b"\r\n")
put("journal", "wrong_types.jsonl", b"\n".join([
    line(dict(SETTINGS, patientId="1")), line(dict(GOAL, threshold="80", level=-5)), line(dict(NOTE, key="")),
    line(dict(ANSWER_LINE, answerNumber=1e300)), line({"kind": "begun", "key": "b", "training": []}),
    line({"kind": "unknown"}), line([1, 2]), line(dict(TRAINING, answers={"a": 1})), b"null", b"\"text\""]) + b"\n")
put("journal", "later_settings_supersede.jsonl", b"\n".join([
    line(SETTINGS), line(dict(SETTINGS, key=SETTINGS["key"] + "9", text="TolvamirEPoziom=2; ")),
    line(dict(SETTINGS, key="settings|ws|2|1", patientId=2))]) + b"\n")
put("journal", "not_utf8_names.jsonl",
    line(dict(TRAINING, patientName="Ola")).replace(b"Ola", b"Ola \xb1\xea\xbf") + b"\n" +
    line(dict(GOAL, patientName="\u202eKowal\u200b")) + b"\n")
put("journal", "deep_nesting.jsonl", b"[" * 5000 + b"\n" + b'{"kind":"settings","key":' + b"[" * 3000 + b"\n")
put("journal", "same_key_twice.jsonl", line(TRAINING) + b"\n" + line(dict(TRAINING, total=5)) + b"\n")

# Local copies of a store: as written, and as a crash, a full disk or a hand may leave them.
STORED = {"text": PROPS, "version": 3, "workstation": "ws", "updatedUnixMs": 2615009305400}
COPY = {"patients": [
    {"id": 1, "name": "Jan Kos", "archived": False, "createdUnixMs": 2615000000000, "settings": STORED,
     "trainings": 12},
    {"id": 2, "name": "Ewa Sowa", "archived": True, "createdUnixMs": 2615000000001, "settings": None},
    {"id": 3, "name": "Żaneta Łękawa", "archived": False, "createdUnixMs": 0}]}
put("local_copy", "three_patients.json", line(COPY) + b"\n")
put("local_copy", "cut_short.json", line(COPY)[:150])
put("local_copy", "wrong_types.json", line({"patients": [
    {"id": "1", "name": "Jan", "archived": False, "createdUnixMs": 0},
    {"id": 2, "name": "Ewa", "archived": 1, "createdUnixMs": 0, "settings": {"text": 5}},
    {"id": 3, "name": "Ola", "archived": False, "createdUnixMs": 0, "trainings": -4}]}))
put("local_copy", "same_id_twice.json", line({"patients": [COPY["patients"][0], dict(COPY["patients"][1], id=1)]}))
put("local_copy", "same_name_twice.json", line({"patients": [COPY["patients"][0], dict(COPY["patients"][2], name="jan kos")]}))
put("local_copy", "not_an_object.json", b"[{\"patients\":[]}]")
put("local_copy", "odd_names.json", line({"patients": [
    {"id": 9, "name": "", "archived": False, "createdUnixMs": 0},
    {"id": -1, "name": "Olga Коваль\u200b", "archived": False, "createdUnixMs": -1},
    {"id": 2 ** 62, "name": "a\u0301\u0301\u0301", "archived": False, "createdUnixMs": 2 ** 62}]}))

# Goals and periods: the first byte chooses the measure (bit 0) and the kind; then threshold,
# level, run, first day, target day, and the period's two days, separated by 0x1E.
def goal(first, *pieces):
    return bytes([first]) + b"\x1e".join(p.encode("utf-8") for p in pieces)


put("goal_period", "share_pairs.txt", goal(0, "80", "3", "2", "2027-01-04", "2027-02-01", "2027-01-01", "2027-01-31"))
put("goal_period", "reaction_words.txt", goal(1, "2,5", "12", "3", "4 stycznia 2027", "1.02.2027", "", "dziś"))
put("goal_period", "out_of_range.txt", goal(2, "0", "100", "0", "2027-02-30", "2026-12-31", "2027-03-01", "2027-01-01"))
put("goal_period", "odd_numbers.txt", goal(5, "1e308", "-1", "99999999999999999999", "0000-00-00", "9999-12-31",
                                          "2027-13-01", "1899-12-30"))
put("goal_period", "spaces_and_signs.txt", goal(3, " 80 % ", "+3", " 2", " 2027-01-04 ", "\t", "2027-1-4", "4.1.27"))
put("goal_period", "no_pieces.txt", goal(4))

# Store addresses: the address, 0x1E, a message said about it; a setting file's text.
def address(text, message=""):
    return text.encode("utf-8") + (b"\x1e" + message.encode("utf-8") if message else b"")


put("store_address", "sqlite.txt", address("sqlite:/tmp/wyniki/results.db"))
put("store_address", "uri_with_password.txt",
    address("postgresql://anna:Sekret123@db.clinic/tevuno?sslmode=verify-full",
            "connection to server at \"db.clinic\" failed: password authentication failed for user \"anna\" "
            "(postgresql://anna:Sekret123@db.clinic/tevuno)"))
put("store_address", "keywords_spaced.txt", address("host=db user=anna password = Sekret123 dbname=tevuno",
                                                     "invalid connection option near password = Sekret123"))
put("store_address", "keywords_quoted.txt", address("host=db password='Sek ret123' dbname=tevuno",
                                                     "of no known kind: password='Sek ret123'"))
put("store_address", "percent_encoded.txt", address("postgresql://anna:Sek%72et%40123@db/tevuno"))
put("store_address", "escaped_quote.txt", address("password='Sek\\'ret123' host=db", "Sek'ret123"))
put("store_address", "setting_file.txt",
    b"# the clinic's server\n\n  postgresql://db.clinic/tevuno?user=anna&password=Sekret123  \r\nsecond line\n")
put("store_address", "odd_kinds.txt", address("mysql://root:toor@h/db", "\x1b[31mno such kind\x07"))
put("store_address", "only_comments.txt", b"# nothing\n#\n")

# Patients' names as they are typed.
for name, data in [("plain.txt", "Żaneta Łękawa-Wrona".encode("utf-8")),
                   ("cyrillic.txt", "Olga Коваль".encode("utf-8")),
                   ("zero_width_and_bidi.txt", "Jan\u200b Kos\u202e".encode("utf-8")),
                   ("iso_8859_2.txt", "Łucja Żak".encode("iso-8859-2")),
                   ("decomposed.txt", "Zo\u0301sia Ka\u0328t".encode("utf-8")),
                   ("controls.txt", b"Ola\x1b[2J\x07\tKot\x7f\r\n"),
                   ("spaces.txt", "  Jan \u00a0  Kos  ".encode("utf-8")),
                   ("long.txt", ("Ą" * 5000).encode("utf-8")),
                   ("overlong_and_surrogate.txt", b"Jan \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80"),
                   ("formula.txt", b"=HYPERLINK(\"http://x\";\"Jan\")")]:
    put("patient_name", name, data)

# Settings texts as a store, a journal or a person may give them.
put("settings_text", "defaults.txt", PROPS.encode("cp1250"))
put("settings_text", "malformed.txt", b"TolvamirEPoziom; =5; TolvamirEPary==2;;  ; TolvamirEKolekcje = 3 ;x")
put("settings_text", "out_of_range.txt", b"TolvamirEPoziom=99; TolvamirECzasTreningu=0; TolvamirEPoziomNizszy=90; "
                                         b"TolvamirEPoziomWyzszy=10; TolvamirCkPodpis=7; TolvamirCBSzybkosc=bardzo")
put("settings_text", "unknown_and_odd_bytes.txt", b"Nieznane=1; TolvamirEPary=\x81\x98; Tolvamir\x00EPoziom=2; " +
                                                  "TolvamirCBInfoPanel=\u017c".encode("utf-8"))
put("settings_text", "repeated.txt", b"TolvamirEPoziom=2; TolvamirEPoziom=3; TolvamirRBPary=1; TolvamirRBKolekcje=1")

# The window host's command lines: arguments separated by byte 0.
for name, args in [("window_size.bin", ["--window", "800x600", "--patient", "Jan Kos", "--start"]),
                   ("too_small.bin", ["--window", "10x10"]),
                   ("odd_sizes.bin", ["--window=99999999999x-1", "--window", "x", "--window", "800x"]),
                   ("unknown.bin", ["--bogus", "\x1b[31mred", "--store"]),
                   ("help_and_version.bin", ["--help", "--version", "--", "-"]),
                   ("store_and_results.bin", ["--store", "sqlite:/tmp/a.db", "--results", "", "--patient", "Ola\x07"])]:
    put("host_options", name, b"\0".join(a.encode("utf-8") for a in args))
