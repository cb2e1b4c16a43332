// The window host's command line: the input split at each byte 0 into the arguments after the
// program's name. Whatever they are, the parse ends with a choice; a window it accepts is at least
// 320 x 240; a mistake is named in one line that holds nothing a terminal acts on (the arguments
// are shown escaped).
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty() || size == 0) args.push_back(current);
    HostOptions options;
    std::string error;
    const ParseOutcome outcome = ParseHostOptions(args, options, error);
    if (outcome == ParseOutcome::Error) {
        if (error.empty()) std::abort();
        for (unsigned char c : error)
            if (c < 0x20 || c == 0x7F) std::abort();
    } else if (outcome == ParseOutcome::Run) {
        if (options.width != 0 && (options.width < 320 || options.height < 240)) std::abort();
    }
    return 0;
}
