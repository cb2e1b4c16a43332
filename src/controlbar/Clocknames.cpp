#include "controlbar/Clocknames.h"

#include <cstdio>
#include <set>
#include <stdexcept>

int ClockPieceDigits(int frame, int segment) {
    if (frame < 0 || frame > 60 || segment < 0 || segment > 7) throw std::out_of_range("no such clock piece");
    // The frame bands never change; the face empties quarter by quarter (upper left over pictures
    // 0..15, lower left 16..30, lower right 31..49, upper right 46..59) and picture 60 is the full
    // clock.
    const int f = frame;
    if (f == 60) return segment >= 1 && segment <= 3 ? 0 : 0x3C;
    switch (segment) {
        case 4:
            return f <= 15 ? f : 0x10;
        case 5:
            return f <= 45 ? 0 : f;
        case 6:
            return f <= 15 ? 0 : f <= 30 ? f : 0x1F;
        case 7:
            if (f <= 30) return 0;
            if (f <= 49) return f;
            if (f == 50) return 0x31;
            return f <= 55 ? 0x33 : 0x38;
        default:
            return 0;
    }
}

std::string ClockPieceName(int segment, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "std\\clock_%d_%02X.bmp", segment, digits);
    return buf;
}

std::vector<std::string> ClockPieceNames() {
    std::vector<std::string> names;
    for (int s = 0; s < 8; ++s) {
        std::set<int> seen;
        for (int f = 0; f <= 60; ++f)
            if (seen.insert(ClockPieceDigits(f, s)).second) names.push_back(ClockPieceName(s, ClockPieceDigits(f, s)));
    }
    return names;
}
