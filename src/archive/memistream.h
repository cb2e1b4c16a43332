#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"

// A text entry of the archive (or a loose file) as an input stream. The bytes are copied once into
// the object's own buffer and `stream` reads them in place; the object does not refer to the
// archive after construction, so the archive may serve other reads meanwhile.
//
// A missing entry or file reads as a single NUL byte: one empty line, then end of input. An entry
// of size 0 is at end of input before the first read.
class memistream {
public:
    // looseFile false: the archive entry `name`; true: the file at path `name` (CP1250).
    memistream(const RESDATFILE& archive, const std::string& name, bool looseFile);
    memistream(const memistream&) = delete;
    memistream& operator=(const memistream&) = delete;

    // Reads the next line: the characters up to a line feed (consumed, not stored) or the end of
    // input. A line is zero-terminated text, so a NUL ends its text; the bytes after the NUL up to
    // the line's end are skipped. Answers false, with `line` empty, when the input had ended before
    // the call. A line of more than maxLength characters (NULs included) throws Exception.
    bool ReadLine(std::string& line, size_t maxLength);

private:
    // Reads the bytes it is given where they lie.
    class ViewBuffer : public std::streambuf {
    public:
        void View(char* data, size_t size) { setg(data, data, data + size); }
        // The unread bytes, and taking n of them as read.
        const char* Next() const { return gptr(); }
        size_t Left() const { return static_cast<size_t>(egptr() - gptr()); }
        void Skip(size_t n) { gbump(static_cast<int>(n)); }
    };
    ViewBuffer view_;

public:
    std::istream stream;       // reads buffer[0 .. size-1]
    std::vector<char> buffer;  // the private copy of the bytes
    int32_t size = 0;          // number of bytes the stream reads
    // False when the bytes are not all there: the entry reaches past the end of the archive, or
    // the file could not be read to its end. The stream then reads what was delivered.
    bool complete = true;
};
