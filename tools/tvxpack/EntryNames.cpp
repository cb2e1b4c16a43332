/*
 * Converts CP1250 entry names to UTF-8 file names and back. Both directions rest on one table with
 * a text for each byte value, built on first use, so they agree on which bytes are escaped.
 * Utf8ToEntryPath splits at backslashes that start no escape and leaves each component to
 * Utf8ToEntryName, which alternates between decoded escapes and plain runs.
 */
#include "tools/tvxpack/EntryNames.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The UTF-8 text of every byte, escapes included; filled once.
const std::array<std::string, 256>& ByteTexts() {
    // A local static is initialised once even when several threads arrive together, so the table
    // needs no lock.
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const std::string utf8 = Cp1250ToUtf8(std::string_view(&c, 1));
            if (b == 0 || b < 32 || b == 127 || utf8 == kReplacementCharacter) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", b);
                t[static_cast<size_t>(b)] = buf;
            } else {
                t[static_cast<size_t>(b)] = utf8;
            }
        }
        return t;
    }();
    return texts;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case digits are never written, so they are no escape
}

}  // namespace

bool IsEscapedEntryByte(unsigned char b) {
    // The length tells an escape from the backslash byte itself, whose text is a single character.
    return b != 0 && ByteTexts()[b].size() == 4 && ByteTexts()[b][0] == '\\';
}

namespace {

// The byte of the escape "\xHH" that starts at utf8[i], or -1 when none starts there.
int EscapedByteAt(std::string_view utf8, size_t i) {
    if (utf8[i] != '\\' || i + 3 >= utf8.size() || utf8[i + 1] != 'x') return -1;
    const int hi = HexDigit(utf8[i + 2]);
    const int lo = hi >= 0 ? HexDigit(utf8[i + 3]) : -1;
    if (lo < 0) return -1;
    const int byte = hi * 16 + lo;
    // "\x41" would be "A", a byte that is never escaped, so it is refused; this keeps one spelling
    // per name.
    return IsEscapedEntryByte(static_cast<unsigned char>(byte)) ? byte : -1;
}

}  // namespace

std::string EntryNameToUtf8(std::string_view cp1250) {
    std::string out;
    out.reserve(cp1250.size() + cp1250.size() / 4);
    for (char c : cp1250) out += ByteTexts()[static_cast<unsigned char>(c)];
    return out;
}

bool Utf8ToEntryName(std::string_view utf8, std::string& cp1250, std::string& why) {
    cp1250.clear();
    size_t plain = 0;  // start of the text since the last escape
    std::string part;
    auto flushPlain = [&](size_t end) {
        // An empty run is fine: it occurs between two adjoining escapes and at the end of a name
        // that closes with one.
        if (end == plain) return true;
        const std::string_view text = utf8.substr(plain, end - plain);
        // An entry name ends at its NUL, so none can hold one.
        if (text.find('\0') != std::string_view::npos) {
            why = Tr("it holds a NUL byte");
            return false;
        }
        if (!Utf8ToCp1250(text, part)) {
            why = Fmt(Tr("code page 1250 cannot hold every character of \"%s\""), std::string(text));
            return false;
        }
        cp1250 += part;
        return true;
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\\') continue;
        const int byte = EscapedByteAt(utf8, i);
        if (byte < 0) {
            why = Tr("it holds a backslash, which separates folders inside the archive");
            return false;
        }
        if (!flushPlain(i)) return false;
        cp1250 += static_cast<char>(byte);
        // Together with the loop's own step this passes the four characters. In "a\x1Fb" the
        // escape starts at 1, i becomes 4 and the next plain run starts at 5, at "b".
        i += 3;
        plain = i + 1;
    }
    return flushPlain(utf8.size());
}

bool Utf8ToEntryPath(std::string_view utf8, std::string& cp1250, std::string& why) {
    cp1250.clear();
    std::string part;
    size_t start = 0;
    // Goes one step past the end so that the last component, which no backslash closes, is
    // converted like the others.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i < utf8.size()) {
            if (utf8[i] != '\\') continue;
            if (EscapedByteAt(utf8, i) >= 0) {
                i += 3;  // an escape inside the component
                continue;
            }
        }
        if (!Utf8ToEntryName(utf8.substr(start, i - start), part, why)) return false;
        cp1250 += part;
        if (i < utf8.size()) cp1250 += '\\';
        start = i + 1;
    }
    return true;
}

std::string UnholdableCharacters(const std::string& utf8) {
    std::string bad, tmp;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // A stray continuation byte (0x80 to 0xBF) counts as length 1, so the loop moves on even
        // in malformed text; substr clips a sequence cut off at the end.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string one = utf8.substr(i, len);
        if (!Utf8ToCp1250(one, tmp)) {
            if (!bad.empty()) bad += " ";
            bad += one;
        }
        i += len;
    }
    return bad;
}
