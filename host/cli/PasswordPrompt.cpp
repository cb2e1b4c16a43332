/*
 * Reads one line byte by byte; on a terminal it first saves the settings and turns echo off, then
 * puts them back.
 */
#include "cli/PasswordPrompt.h"

#include <termios.h>
#include <unistd.h>

std::optional<std::string> ReadPassword(std::FILE* in, std::FILE* prompt, const std::string& question) {
    const int fd = fileno(in);
    const bool terminal = fd >= 0 && isatty(fd);
    struct termios before {};
    if (terminal) {
        std::fprintf(prompt, "%s", question.c_str());
        std::fflush(prompt);
        if (tcgetattr(fd, &before) == 0) {
            struct termios hidden = before;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(fd, TCSAFLUSH, &hidden);
        }
    }
    std::string line;
    bool ended = true;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        ended = false;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &before);
        // The Enter that ended the typing was not echoed, so later output needs this line break.
        std::fprintf(prompt, "\n");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // True only when not one byte came: a bare newline gives an empty string, "abc" without a
    // newline gives "abc".
    if (ended) return std::nullopt;
    return line;
}
