/*
 * Turns an archive entry or a loose file into text that is read line by line from memory. The
 * constructor settles the bytes, their count and whether any are lacking, then points the stream's
 * view at them. ReadLine works on that same view directly, so its reads and those made through the
 * stream advance one shared position.
 */
#include "archive/memistream.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"

memistream::memistream(const RESDATFILE& archive, const std::string& name, bool looseFile) : stream(nullptr) {
    bool found = false;
    if (looseFile) {
        if (std::FILE* f = std::fopen(Cp1250ToUtf8(name).c_str(), "rb")) {
            found = true;
            long length = -1;
            if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
            // A file the size field cannot count is not read at all.
            if (length < 0 || length >= std::numeric_limits<int32_t>::max()) {
                length = 0;
                complete = false;
            }
            // The extra byte leaves room for the NUL stored after the data, even when the whole
            // file was read.
            buffer.assign(static_cast<size_t>(length) + 1, '\0');
            size_t got = 0;
            if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0)
                got = std::fread(buffer.data(), 1, static_cast<size_t>(length), f);
            std::fclose(f);
            if (got != static_cast<size_t>(length)) complete = false;
            size = static_cast<int32_t>(got);
            buffer[got] = '\0';
        }
    } else {
        const int32_t index = archive.FindEntry(name);
        if (index >= 0) {
            found = true;
            const int64_t n = archive.DeliverableSize(index);
            buffer.assign(static_cast<size_t>(n), '\0');
            const int64_t got = n > 0 ? archive.ReadEntryData(index, buffer.data(), n) : 0;
            // DeliverableSize is already cut to the file: of a 100-byte entry with 60 bytes left,
            // got and n are both 60, and only EntryComplete tells.
            complete = got == n && archive.EntryComplete(index);
            size = static_cast<int32_t>(got);
        }
    }
    if (!found) {
        buffer.assign(1, '\0');
        size = 1;
    }
    view_.View(buffer.data(), static_cast<size_t>(size));
    stream.rdbuf(&view_);
    // Must follow rdbuf, which clears the stream's state.
    if (size == 0) stream.setstate(std::ios::eofbit);
}

bool memistream::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    // The bytes are scanned where they lie: a large material has tens of thousands of lines.
    const size_t left = stream.rdbuf() == &view_ ? view_.Left() : 0;
    if (left == 0) {
        stream.setstate(std::ios::eofbit);
        return false;
    }
    const char* begin = view_.Next();
    const void* feed = std::memchr(begin, '\n', left);
    const size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - begin) : left;
    if (length > maxLength) {
        // With maxLength 4, "abcdefg" loses five bytes, and a further call goes on at "fg".
        view_.Skip(maxLength + 1);
        throw Exception("A line of the text is longer than " + std::to_string(maxLength) + " characters");
    }
    // A line is zero-terminated text: a NUL ends it.
    const void* nul = std::memchr(begin, '\0', length);
    line.assign(begin, nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : length);
    // Skips by length, not by the text kept: "ab", NUL, "cd" and a line feed give "ab" but take
    // six bytes.
    view_.Skip(feed ? length + 1 : length);
    if (!feed) stream.setstate(std::ios::eofbit);  // the line ran to the end of the input
    return true;
}
