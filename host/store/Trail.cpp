#include "store/Trail.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "store/Schema.h"

std::string LocalUser() {
    // getpwuid_r with a buffer of its own: the store may be used from more than one thread.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(geteuid());
}

std::string LocalHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

namespace {

// Replaces every stretch of `text` that folds to the folded `needle` (the same number of bytes:
// the Polish letters keep their length in either case).
std::string ReplaceFolded(const std::string& text, const std::string& needle, const std::string& by) {
    if (needle.empty() || needle.size() > text.size()) return text;
    const std::string folded = FoldPatientName(needle);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (i + needle.size() <= text.size() && FoldPatientName(text.substr(i, needle.size())) == folded) {
            out += by;
            i += needle.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

std::string WithoutName(const std::string& text, const std::string& name, const std::string& code) {
    std::string out = ReplaceFolded(text, TidyPatientName(name), code);
    const std::string tidy = TidyPatientName(name);
    size_t at = 0;
    while (at < tidy.size()) {
        size_t space = tidy.find(' ', at);
        if (space == std::string::npos) space = tidy.size();
        const std::string word = tidy.substr(at, space - at);
        size_t letters = 0;
        for (unsigned char c : word) letters += (c & 0xC0) != 0x80;
        // A one-letter word (an initial) would take every such letter out of the text.
        if (letters >= 2) out = ReplaceFolded(out, word, code);
        at = space + 1;
    }
    return out;
}
