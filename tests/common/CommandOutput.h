#pragma once
// Runs a shell command line and answers what it wrote to standard output ("" when it could not
// be started); and runs a program's subcommand (a function of its arguments and its two output
// streams) as the program would, catching what it writes.
#include <cstdio>
#include <string>
#include <vector>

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

// What a subcommand answered: its exit code and what it wrote to each stream.
struct CommandRun {
    int code;
    std::string out, err;
};

// The whole of a stream written so far.
inline std::string StreamText(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

inline CommandRun RunSubcommand(int (*command)(const std::vector<std::string>&, std::FILE*, std::FILE*),
                                const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CommandRun run{command(args, out, err), StreamText(out), StreamText(err)};
    std::fclose(out);
    std::fclose(err);
    return run;
}

}  // namespace tvxtest
