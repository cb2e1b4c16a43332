/*
 * Passes the arguments, less the program name, to RunTvxpack and exits with its result.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "toolkit/Translate.h"
#include "tools/tvxpack/Tvxpack.h"

int main(int argc, char** argv) {
    StartMessages();
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunTvxpack(args, {std::cout, std::cerr, isatty(STDERR_FILENO) != 0});
}
