#pragma once
// Runs a shell command line and answers what it wrote to standard output ("" when it could not
// be started).
#include <cstdio>
#include <string>

namespace tvxtest {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace tvxtest
