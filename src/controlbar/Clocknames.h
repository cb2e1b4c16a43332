#pragma once
#include <string>
#include <vector>

// The segment clock shows one of 61 pictures (picture f has f/60 of its face left), each cut into 8
// pieces stored as "std\clock_<segment>_<XX>.bmp", where XX (upper-case hexadecimal) is the
// picture whose look that piece shows: pieces that look alike in several pictures are stored once.

// XX for picture `frame` (0..60) and segment 0..7; throws std::out_of_range outside them.
int ClockPieceDigits(int frame, int segment);
// "std\clock_<segment>_<XX>.bmp" (CP1250, backslash: an archive entry name).
std::string ClockPieceName(int segment, int digits);
// Every piece name once, in segment then picture order.
std::vector<std::string> ClockPieceNames();
