#include "store/OpenStore.h"

#include <libpq-fe.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "store/SqliteStore.h"
#include "toolkit/Translate.h"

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

// The schemes libpq reads as a connection URI.
bool IsConninfoUri(const std::string& s) {
    return StartsWith(s, "postgresql://") || StartsWith(s, "postgres://");
}

// Whether libpq shows an option's value only masked: its passwords.
bool IsSecret(const PQconninfoOption& o) {
    return o.dispchar && o.dispchar[0] == '*';
}

// The keywords whose values libpq keeps secret, from its own table of options.
const std::vector<std::string>& SecretKeywords() {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> k;
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (PQconninfoOption* o = defaults; o->keyword; ++o)
                if (IsSecret(*o)) k.push_back(o->keyword);
            PQconninfoFree(defaults);
        }
        if (k.empty()) k.push_back("password");
        return k;
    }();
    return keywords;
}

bool IsSecretKeyword(const std::string& keyword) {
    return std::find(SecretKeywords().begin(), SecretKeywords().end(), keyword) != SecretKeywords().end();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URI's %XX escapes decoded, as libpq decodes its keys and values.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Where a URI's user information ends: libpq takes what comes before the first '@' that no '/'
// precedes. npos when there is none; `start` is where it would begin (after "://").
size_t UserInfoEnd(const std::string& uri, size_t start) {
    const size_t end = uri.find_first_of("@/", start);
    return end != std::string::npos && uri[end] == '@' ? end : std::string::npos;
}

// `text` without the password of its user information ("scheme://user:secret@host" ->
// "scheme://user@host").
std::string WithoutUserPassword(std::string text) {
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return text;
    const size_t end = UserInfoEnd(text, scheme + 3);
    const size_t colon = text.find(':', scheme + 3);
    if (end != std::string::npos && colon < end) text.erase(colon, end - colon);
    return text;
}

// The values of `address` that are secret, as they stand in it and as they decode, longest first.
std::vector<std::string> SecretsOf(const std::string& address) {
    std::vector<std::string> secrets;
    auto add = [&](const std::string& v) {
        if (!v.empty() && v != "***") secrets.push_back(v);
    };
    char* error = nullptr;
    if (PQconninfoOption* options = PQconninfoParse(address.c_str(), &error)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (IsSecret(*o) && o->val) add(o->val);
        PQconninfoFree(options);
    }
    PQfreemem(error);
    // What libpq could not read may still hold a password: the URI's user information after its
    // ':', and whatever follows a secret keyword's '='.
    if (const size_t scheme = address.find("://"); scheme != std::string::npos) {
        const size_t end = UserInfoEnd(address, scheme + 3);
        const size_t colon = address.find(':', scheme + 3);
        if (end != std::string::npos && colon < end) {
            add(address.substr(colon + 1, end - colon - 1));
            add(PercentDecoded(address.substr(colon + 1, end - colon - 1)));
        }
    }
    for (const std::string& keyword : SecretKeywords()) {
        for (size_t at = address.find(keyword); at != std::string::npos; at = address.find(keyword, at + 1)) {
            size_t v = address.find_first_not_of(' ', at + keyword.size());
            if (v == std::string::npos || address[v] != '=') continue;
            v = address.find_first_not_of(' ', v + 1);
            if (v == std::string::npos) continue;
            const size_t end = address.find_first_of(" &", v);
            const std::string raw = address.substr(v, end == std::string::npos ? std::string::npos : end - v);
            add(raw);
            add(PercentDecoded(raw));
            if (raw.size() > 1 && raw[0] == '\'') add(raw.substr(1));
        }
    }
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return secrets;
}

// Whether libpq reads `text` with no secret value left in it but "***".
bool NoSecretLeft(const std::string& text) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    PQfreemem(error);
    if (!options) return false;
    bool clean = true;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (IsSecret(*o) && o->val && *o->val && std::strcmp(o->val, "***") != 0) clean = false;
    PQconninfoFree(options);
    return clean;
}

// A URI without its user information's password and with each secret parameter's value "***".
std::string MaskedUri(const std::string& uri) {
    const std::string out = WithoutUserPassword(uri);
    const size_t query = out.find('?', out.find("://") + 3);
    if (query == std::string::npos) return out;
    std::string masked = out.substr(0, query + 1);
    for (size_t from = query + 1;;) {
        const size_t amp = out.find('&', from);
        const std::string param = out.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
        const size_t eq = param.find('=');
        masked += eq != std::string::npos && IsSecretKeyword(PercentDecoded(param.substr(0, eq)))
                      ? param.substr(0, eq) + "=***"
                      : param;
        if (amp == std::string::npos) break;
        masked += '&';
        from = amp + 1;
    }
    return masked;
}

// A key=value text (which libpq has read) with each secret value written "***" where it stands:
// libpq's grammar is a keyword, '=' with spaces allowed around it, and a value that is either
// quoted in '...' (a backslash escapes the next character) or runs to the next space.
std::string MaskedKeywords(const std::string& text) {
    std::string out;
    size_t i = 0;
    auto spaces = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) out += text[i++];
    };
    for (;;) {
        spaces();
        if (i >= text.size()) break;
        const size_t key = i;
        while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::string keyword = text.substr(key, i - key);
        out += keyword;
        spaces();
        if (i < text.size() && text[i] == '=') out += text[i++];
        spaces();
        const size_t value = i;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
            if (i < text.size()) ++i;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
                if (text[i] == '\\') ++i;
                ++i;
            }
        }
        if (!IsSecretKeyword(keyword)) {
            out += text.substr(value, i - value);
            continue;
        }
        out += "***";
        // libpq ends a quoted value at its quote, so the next keyword may follow at once; after the
        // mask it must stand apart, or the mask would read as taking it in.
        if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) out += ' ';
    }
    return out;
}

// What may be shown of a text libpq cannot read: no user information's password, and nothing
// from the first secret keyword on (a word of its own: at the start, after a blank, '?' or '&'),
// since where its value ends cannot be told.
std::string Scrubbed(const std::string& text) {
    std::string out = WithoutUserPassword(text);
    size_t cut = std::string::npos;
    for (const std::string& keyword : SecretKeywords()) {
        for (size_t at = out.find(keyword); at != std::string::npos; at = out.find(keyword, at + 1)) {
            const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(out[at - 1]);
            if (std::isspace(before) || before == '?' || before == '&') {
                cut = std::min(cut, at);
                break;
            }
        }
    }
    return cut == std::string::npos ? out : out.substr(0, cut) + "***";
}

}  // namespace

std::string WithoutPassword(const std::string& address) {
    // Every engine reads an address as a C string: what follows a NUL byte (a damaged setting file)
    // is never read, so it is never shown either.
    if (const size_t nul = address.find('\0'); nul != std::string::npos) return WithoutPassword(address.substr(0, nul));
    // Only what libpq itself would read is given to it: a URI of its schemes or a key=value text.
    // libpq tells them apart by the scheme at the start alone: a "://" further on is a value
    // ("host=db://x password=..."), and libpq refuses what is neither.
    const bool uri = IsConninfoUri(address);
    const bool keywords = !uri && address.find('=') != std::string::npos;
    char* error = nullptr;
    PQconninfoOption* options = uri || keywords ? PQconninfoParse(address.c_str(), &error) : nullptr;
    PQfreemem(error);
    if (!options) return Scrubbed(address);
    bool secret = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (IsSecret(*o) && o->val) secret = true;
    std::string out = !secret ? address : uri ? MaskedUri(address) : MaskedKeywords(address);
    PQconninfoFree(options);
    // A spelling the masking does not foresee shows nothing of the address but its kind.
    if (secret && !NoSecretLeft(out)) out = uri ? address.substr(0, address.find("://") + 3) + "***" : "***";
    return out;
}

std::string WithoutSecretsOf(const std::string& message, const std::string& address) {
    // One pass over the message, the longest secret that stands at each place replaced: what was
    // put in is never looked at again (a password "*" would otherwise grow every mask it meets).
    const std::vector<std::string> secrets = SecretsOf(address);
    std::string out;
    for (size_t i = 0; i < message.size();) {
        auto found = std::find_if(secrets.begin(), secrets.end(), [&](const std::string& secret) {
            return message.compare(i, secret.size(), secret) == 0;
        });
        if (found != secrets.end()) {
            out += "***";
            i += found->size();
        } else {
            out += message[i++];
        }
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

void MakeOwnerOnlyFolders(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return;
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    if (parent != folder) MakeOwnerOnlyFolders(parent);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw StoreError(Fmt(Tr("cannot make the folder %s for the database: %s"), folder, std::strerror(errno)));
}

std::string DefaultStorePath() {
    return DataFolder() + "/results.db";
}

std::string SqlitePathOf(const std::string& address) {
    if (address.empty()) return DefaultStorePath();
    // A path given without the prefix is a file too: an absolute one, or a relative one that
    // cannot be the start of an address of another kind (no ':' of a scheme, no '=' of libpq's
    // key=value texts).
    const bool bare = address[0] == '/' || address.find_first_of(":=") == std::string::npos;
    if (!bare && !StartsWith(address, "sqlite:")) return "";
    std::string file = bare ? address : address.substr(7);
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
        if (address == "sqlite:") throw StoreError(Tr("the store \"sqlite:\" names no file; use sqlite:FILE"));
        throw StoreError(Fmt(Tr("the store \"%s\" is of no known kind; use sqlite:FILE or postgresql://HOST/DATABASE"),
                             WithoutPassword(address)));
    }
    std::error_code ec;
    if (!options.create) {
        // Reading commands make nothing: a mistyped path says so instead of becoming a new store.
        if (!std::filesystem::exists(path, ec))
            throw StoreError(
                Fmt(Tr("there is no results database %s (nothing was ever stored there; check the path)"), path),
                StoreProblem::NoStore);
        return std::make_unique<SqliteStore>(path, options.busyTimeoutMs, /*create=*/false);
    }
    MakeOwnerOnlyFolders(std::filesystem::path(path).parent_path().string());
    return std::make_unique<SqliteStore>(path, options.busyTimeoutMs, /*create=*/true);
}
