#pragma once
// The stream an export writes to: the first failure is kept and reported when the output ends, so
// that writing a row never has to check.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "toolkit/Translate.h"

namespace report {

// Writes to the export's stream; the first failure is kept and reported when the output ends.
class ExportOutput {
public:
    explicit ExportOutput(std::FILE* out) : out_(out) {}
    void Put(const std::string& bytes) {
        if (failed_ || bytes.empty()) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) Fail();
    }
    void Close() {
        if (!failed_ && std::fflush(out_) != 0) Fail();
        if (failed_) throw std::runtime_error(Fmt(Tr("the output could not be written: %s"), std::strerror(error_)));
    }

private:
    void Fail() {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    std::FILE* out_;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace report
