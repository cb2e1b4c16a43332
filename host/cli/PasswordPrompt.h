#pragma once
// A password typed for a command: asked on the terminal with the typing hidden, or read as one
// line from `in` when it is no terminal (a script's pipe). Never shown or kept anywhere else.
#include <cstdio>
#include <optional>
#include <string>

// `question` goes to `prompt` (the terminal's standard error) only when `in` is a terminal.
// nullopt when `in` ends before a line.
std::optional<std::string> ReadPassword(std::FILE* in, std::FILE* prompt, const std::string& question);
