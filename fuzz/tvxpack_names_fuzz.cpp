// tvxpack's conversion between archive entry names (CP1250 bytes) and file names (UTF-8), both
// ways. Every entry name component must become a printable, distinct file name that converts back
// to the very bytes; whatever UTF-8 a user's folder holds must convert without harm, and what it
// converts to must survive the round trip. The extraction path of the input as an entry name never
// holds a component that leaves the target folder.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/tvxpack/EntryNames.h"
#include "tools/tvxpack/Tvxpack.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A file name component as the user sees it: no control character, no character the code page
// leaves undefined (U+FFFD), valid UTF-8 as the conversion writes it.
bool Printable(std::string_view utf8) {
    if (utf8.find("\xEF\xBF\xBD") != std::string_view::npos) return false;
    for (unsigned char c : utf8)
        if (c < 32 || c == 127) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as the bytes of entry name components.
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find_first_of(std::string_view("\\/\0", 3), start);
        if (end == std::string::npos) end = input.size();
        const std::string component = input.substr(start, end - start);
        const std::string file = EntryNameToUtf8(component);
        Check(Printable(file));
        std::string back, why;
        Check(Utf8ToEntryName(file, back, why));
        Check(back == component);
        start = end + 1;
    }

    // The input as a file name someone put in a folder.
    std::string entry, why;
    if (Utf8ToEntryName(input, entry, why)) {
        std::string again;
        Check(Utf8ToEntryName(EntryNameToUtf8(entry), again, why));
        Check(again == entry);
    }

    // The input as a whole entry name, as extract and check see it.
    std::vector<std::string> components;
    if (ExtractionPath(input, components, why)) {
        Check(!components.empty());
        for (const std::string& c : components) {
            Check(!c.empty() && c != "." && c != "..");
            Check(c.find('/') == std::string::npos && Printable(c));
        }
    }
    return 0;
}
