#pragma once
#include <string>
#include <vector>

#include "tools/archive_writer/ArchiveReader.h"

// What `tvxpack check` looks at beyond the directory itself. Every finding is one line of UTF-8
// text; an empty list means nothing is wrong.

struct MaterialReport {
    std::vector<std::string> findings;
    std::string summary;  // one line: how many levels and sets the material has
};

// Reads "tolvamir1.txt" (pairs) and "tolvamir2.txt" (collections) the way the module's loader
// does, reports lines that break the line format (a level number that is not an integer or out of
// sequence, a level field narrower than four characters, a pairs line without two words, a
// collections line with no word or more than six), and lists every picture and sound a stored
// element needs that the archive lacks ("pic\" + word + ".jpg", also tried with "_" for spaces;
// "wav\" + word with "_" for spaces + ".wav"). This is the one place that knows the material
// format, so it can be replaced by the module's own loader and inventory check.
MaterialReport CheckMaterial(const ArchiveFile& archive);

// The entries the module needs whatever the material: the fallback picture and sound, the
// feedback pings, the spoken prompts, the speaker bitmap and every clock piece.
std::vector<std::string> FixedEntryNames();  // CP1250
std::vector<std::string> CheckFixedEntries(const ArchiveFile& archive);

// The clock pieces the bar loads for its 61 pictures, "std\clock_<segment>_<XX>.bmp", where XX
// (upper-case hexadecimal) is the picture whose look that piece shows. ClockPieceDigits gives XX
// for picture `frame` (0..60) and segment 0..7.
int ClockPieceDigits(int frame, int segment);
std::string ClockPieceName(int segment, int digits);
std::vector<std::string> ClockPieceNames();  // each name once, in segment then picture order
