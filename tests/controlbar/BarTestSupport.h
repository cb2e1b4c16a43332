#pragma once
// Helpers of the control bar tests: a private temporary folder, small bitmaps, fixture archives
// written by the archive writer, a form of a given size and a bar placed on it and built as the
// exercise window builds it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "controlbar/Untcontrolpanel.h"
#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace bartest {

// A private temporary folder that also takes fixture archives.
class TempDir : public tvxtest::TempDir {
public:
    using tvxtest::TempDir::TempDir;

    // Writes the archive and answers its path (CP1250 is plain ASCII here).
    std::string WriteArchive(const std::vector<ArchiveEntryIn>& entries, const std::string& name = "bar.dat") const {
        return Write(name, BuildArchive(entries));
    }
};

// A w x h 24-bit bottom-up BMP of one colour (0x00BBGGRR, as TColor).
inline std::string SolidBmp(int w, int h, uint32_t bgr) {
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [](std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    const int stride = (w * 3 + 3) / 4 * 4;
    const uint32_t dataSize = static_cast<uint32_t>(stride * h);
    std::string b = "BM";
    put32(b, 14 + 40 + dataSize);
    put32(b, 0);
    put32(b, 14 + 40);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(w));
    put32(b, static_cast<uint32_t>(h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, dataSize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            row += static_cast<char>((bgr >> 16) & 0xFF);  // blue
            row += static_cast<char>((bgr >> 8) & 0xFF);   // green
            row += static_cast<char>(bgr & 0xFF);          // red
        }
        row.resize(static_cast<size_t>(stride), '\0');
        b += row;
    }
    return b;
}

// Every name a clock piece could carry: "std\clock_<segment>_<00..3C>.bmp", each a 4 x 4 bitmap.
inline std::vector<ArchiveEntryIn> AllClockPieces() {
    std::vector<ArchiveEntryIn> entries;
    for (int s = 0; s < 8; ++s)
        for (int f = 0; f <= 60; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "std\\clock_%d_%02X.bmp", s, f);
            entries.push_back({name, SolidBmp(4, 4, 0x00FF00u + static_cast<uint32_t>(f)), 255});
        }
    return entries;
}

inline ArchiveEntryIn SpeakerBitmap() {
    return {Pl("std\\_głośnik.bmp"), SolidBmp(8, 8, 0x0000FF), 255};
}

// Every clock piece and the speaker: the pictures a whole bar asks for.
inline std::vector<ArchiveEntryIn> BarPieces() {
    std::vector<ArchiveEntryIn> entries = AllClockPieces();
    entries.push_back(SpeakerBitmap());
    return entries;
}

// The sample archive the build packs beside the host program.
inline std::string SampleArchivePath() {
    return std::string(TVX_BINARY_DIR) + "/tvx_Tolvamir.dat";
}

// A shown form of the given size standing in for the exercise window.
inline TForm* MakeWindow(int width, int height) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, width, height);
    return form;
}

// A bar on the archive at `archivePath`, owned by and placed on `window`, at the given bounds.
inline ControlPanel* PlaceBar(TForm* window, const std::string& archivePath, int left, int top, int width, int height) {
    auto* bar = new ControlPanel(window, archivePath);
    bar->SetParent(window);
    bar->SetBounds(left, top, width, height);
    return bar;
}

// What the exercise window does to its bar when it is shown.
inline void BuildAsTheWindowDoes(ControlPanel& bar, int infoMode, bool speaker, bool clock) {
    bar.SetInfoMode(infoMode);
    bar.Build(2, speaker, clock, 50, true, true);
    bar.SetCursorAll(crDefault);
    bar.SetInfo(1, "Sonvela sl., kestrivana");
    bar.SetButtonFontColors(255);
    bar.SetButtonColor(16777215);
    bar.SetButtonFrameWidth(3);
    bar.ShowBarMessage(5);
}

}  // namespace bartest
