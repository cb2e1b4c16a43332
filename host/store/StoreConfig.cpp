/*
 * Settles which store address a host uses: a given address is answered unchanged, without looking
 * at the setting file.
 */
#include "store/StoreConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "store/OpenStore.h"
#include "store/Store.h"
#include "toolkit/Translate.h"

std::string StoreConfigFile() {
    const std::string base = XdgBase("XDG_CONFIG_HOME", ".config");
    return (base.empty() ? "./.config" : base) + "/tevuno/store";
}

std::string ResolveStoreAddress(const std::string& given) {
    if (!given.empty()) return given;
    std::string file = StoreConfigFile();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return "";
    std::ifstream in(file);
    if (!in) throw StoreError(Fmt(Tr("cannot read the store setting %s: %s"), file, std::strerror(errno)));
    std::string line;
    while (std::getline(in, line)) {
        // Blanks and a carriage return are trimmed from both ends, so a file with CRLF line ends
        // works. A '#' starts a comment only as the first visible character; later in the line it
        // belongs to the address.
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t end = line.find_last_not_of(" \t\r");
        return line.substr(start, end - start + 1);
    }
    return "";
}
