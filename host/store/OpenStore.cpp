#include "store/OpenStore.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "store/SqliteStore.h"

namespace {

struct Engine {
    std::string prefix;
    StoreOpener opener;
};

std::vector<Engine>& Engines() {
    static std::vector<Engine> engines;
    return engines;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string WithoutPassword(const std::string& address) {
    std::string out = address;
    // "scheme://user:password@host" -> "scheme://user@host".
    size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        size_t at = out.find('@', scheme + 3);
        size_t colon = out.find(':', scheme + 3);
        size_t slash = out.find('/', scheme + 3);
        if (at != std::string::npos && colon != std::string::npos && colon < at &&
            (slash == std::string::npos || at < slash))
            out.erase(colon, at - colon);
    }
    // A "password=..." parameter, in a URI's query ("?password=x&...") or a key=value connection
    // string ("host=h password=x dbname=d"), goes with its value.
    for (size_t from = 0;;) {
        size_t key = out.find("password=", from);
        if (key == std::string::npos) break;
        bool starts = key == 0 || out[key - 1] == '?' || out[key - 1] == '&' || out[key - 1] == ' ';
        if (!starts) {
            from = key + 1;
            continue;
        }
        char delimiter = key == 0 || out[key - 1] == ' ' ? ' ' : '&';
        size_t end = out.find(delimiter, key);
        if (end == std::string::npos) end = out.size();
        out.replace(key + 9, end - key - 9, "***");
        from = key + 12;
    }
    return out;
}

bool RegisterStoreEngine(const std::string& prefix, StoreOpener opener) {
    Engines().push_back({prefix, std::move(opener)});
    return true;
}

std::string XdgBase(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    // An XDG variable that is not an absolute path is to be ignored.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/" + underHome;
    return "";
}

std::string UserDataHome() {
    return XdgBase("XDG_DATA_HOME", ".local/share");
}

std::string DataFolder() {
    const std::string base = UserDataHome();
    return (base.empty() ? "./.local/share" : base) + "/tevuno";
}

std::string DefaultStorePath() {
    return DataFolder() + "/results.db";
}

std::string SqlitePathOf(const std::string& address) {
    if (address.empty()) return DefaultStorePath();
    if (!StartsWith(address, "sqlite:")) return "";
    std::string file = address.substr(7);
    if (file.empty()) return "";
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.lexically_normal().string();
}

std::string FallbackFileFor(const std::string& address) {
    std::string sqlite = SqlitePathOf(address);
    if (!sqlite.empty()) return sqlite + ".fallback.jsonl";
    std::string name;
    for (char c : WithoutPassword(address)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        name.push_back(plain ? c : '_');
    }
    return DataFolder() + "/" + name + ".fallback.jsonl";
}

std::unique_ptr<ResultsStore> OpenStore(const std::string& address, const StoreOptions& options) {
    for (const Engine& e : Engines())
        if (StartsWith(address, e.prefix)) return e.opener(address, options);
    std::string path = SqlitePathOf(address);
    if (path.empty()) {
        if (address == "sqlite:") throw StoreError("the store \"sqlite:\" names no file; use sqlite:FILE");
        throw StoreError("the store \"" + WithoutPassword(address) +
                         "\" is of no known kind; use sqlite:FILE or postgresql://HOST/DATABASE");
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) throw StoreError("cannot make the folder " + folder.string() + " for the database: " + ec.message());
    return std::make_unique<SqliteStore>(path, options.busyTimeoutMs);
}
