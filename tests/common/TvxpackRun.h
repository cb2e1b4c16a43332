#pragma once
// Runs a tvxpack command in this process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "tools/tvxpack/Tvxpack.h"

namespace tvxtest {

struct TvxpackResult {
    int status;
    std::string out, err;
};

// The command as the program's main runs it, with its standard output and error captured.
inline TvxpackResult RunCommand(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = RunTvxpack(args, {out, err, false});
    return {status, out.str(), err.str()};
}

}  // namespace tvxtest
