// A store's address, as --store, the workstation's setting file or `store copy --from/--to` give
// it: the input up to the first byte 0x1E is the address, the rest a message said about it (as a
// server's words may quote it). The embedded database's file, the address as it is shown, a
// message with its secrets taken out and the fallback file's name: no secret that libpq reads from
// the address is shown again, and the fallback file of a server stays in the data folder. The
// whole input is also the setting file, whose first line that is no comment is the address.
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "store/OpenStore.h"
#include "store/StoreConfig.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Whether the secret found at `at` stands where libpq takes it from: after a secret keyword's
// '=' (blanks and an opening quote between) or, in a URI, as the password (after the user's ':').
bool StandsAsSecret(const std::string& address, size_t at) {
    size_t i = at;
    const bool uri = address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
    if (uri && i > 0 && address[i - 1] == ':') return true;
    if (i > 0 && address[i - 1] == '\'') --i;
    while (i > 0 && address[i - 1] == ' ') --i;
    if (i == 0 || address[i - 1] != '=') return false;
    --i;
    while (i > 0 && address[i - 1] == ' ') --i;
    if (i < 8 || address.compare(i - 8, 8, "password") != 0) return false;
    // The keyword itself, not the end of a longer word ("Sepassword" in a host's value).
    size_t k = i - 8;
    if (k >= 3 && address.compare(k - 3, 3, "ssl") == 0) k -= 3;
    return k == 0 || std::strchr(" \t\n\r\f\v?&", address[k - 1]) != nullptr;
}

// No secret value libpq reads from `address` shows in `shown` more often than it stands in the
// address elsewhere than as a secret: inside a value that is no secret (a host or user name that
// holds it), or as a part of other text (a password "ost=db" beside "host=db").
// In a file name every character but letters and digits is written as '_', which may make a secret
// holding '_' out of other text ("host=d" into "host_d"): such secrets are not looked for there.
void NoSecretShown(const std::string& full, const std::string& shown, bool fileName = false) {
    const std::string address = full.substr(0, full.find('\0'));  // what libpq reads
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    PQfreemem(error);
    if (!options) return;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !o->dispchar || o->dispchar[0] != '*') continue;
        const std::string secret = o->val;
        if (secret.size() < 4 || secret.find('*') != std::string::npos) continue;
        if (fileName && secret.find('_') != std::string::npos) continue;
        size_t open = 0, elsewhere = 0;
        for (PQconninfoOption* other = options; other->keyword; ++other)
            if (other->val && !(other->dispchar && other->dispchar[0] == '*')) open += Count(other->val, secret);
        for (size_t at = address.find(secret); at != std::string::npos; at = address.find(secret, at + 1))
            if (!StandsAsSecret(address, at)) ++elsewhere;
        if (Count(shown, secret) > std::max(open, elsewhere)) std::abort();
    }
    PQconninfoFree(options);
}

void CheckAddress(const std::string& address, const std::string& message) {
    const std::string shown = WithoutPassword(address);
    NoSecretShown(address, shown);
    if (WithoutPassword(shown) != shown) std::abort();
    NoSecretShown(address, WithoutSecretsOf(message, address));
    const std::string sqlite = SqlitePathOf(address);
    const std::string fallback = FallbackFileFor(address);
    if (!sqlite.empty()) {
        if (fallback != sqlite + ".fallback.jsonl") std::abort();
    } else {
        if (std::filesystem::path(fallback).parent_path() != std::filesystem::path(DataFolder())) std::abort();
        // The file's own name only: the data folder's path and the fixed ending may hold any word.
        std::string name = std::filesystem::path(fallback).filename().string();
        name.resize(name.size() - std::min(name.size(), std::string(".fallback.jsonl").size()));
        NoSecretShown(address, name, /*fileName=*/true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string config = [] {
        ScratchFile marker("fuzz_store_address");
        const std::string folder = marker.Path() + ".config";
        std::filesystem::create_directories(folder + "/tevuno");
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return folder + "/tevuno/store";
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x1E');
    CheckAddress(input.substr(0, split), split == std::string::npos ? input : input.substr(split + 1));

    {
        std::FILE* f = std::fopen(config.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string address;
    try {
        address = ResolveStoreAddress("");
    } catch (const StoreError&) {
        return 0;
    }
    if (address.find('\n') != std::string::npos || (!address.empty() && address[0] == '#')) std::abort();
    if (!address.empty()) CheckAddress(address, input);
    return 0;
}
