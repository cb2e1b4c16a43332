/*
 * Copies a text entry or a loose file into memory and hands it out line by line. The constructor
 * fills buffer and then lays the stream over it, so buffer must not be resized or reassigned while
 * the stream is in use. ReadLine takes its characters from that stream and counts them against the
 * caller's limit.
 */
#include "archive/memistream.h"

#include <cstdio>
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
            // One byte more than the text, for the terminating NUL; size does not count it.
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
            complete = got == n && archive.EntryComplete(index);
            size = static_cast<int32_t>(got);
        }
    }
    if (!found) {
        buffer.assign(1, '\0');
        size = 1;
    }
    view_.View(buffer.data(), static_cast<size_t>(size));
    // rdbuf clears the error state left by construction with a null buffer, so the end-of-input
    // mark below must come after it.
    stream.rdbuf(&view_);
    if (size == 0) stream.setstate(std::ios::eofbit);
}

bool memistream::ReadLine(std::string& line, size_t maxLength) {
    using Traits = std::char_traits<char>;
    line.clear();
    if (stream.peek() == Traits::eof()) return false;
    size_t length = 0;
    bool textEnded = false;
    while (true) {
        const int c = stream.peek();
        if (c == Traits::eof()) break;
        stream.get();
        if (c == '\n') break;
        // Tested before the character is counted: with maxLength 3, "abc" and a line feed pass,
        // while "abcd" throws at the d.
        if (length == maxLength)
            throw Exception("A line of the text is longer than " + std::to_string(maxLength) + " characters");
        ++length;
        if (c == '\0') textEnded = true;
        if (!textEnded) line.push_back(static_cast<char>(c));
    }
    return true;
}
