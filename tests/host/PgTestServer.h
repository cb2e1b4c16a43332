#pragma once
// The tests' way to the PostgreSQL server of the test run (scripts/pg_test_server.sh, started by
// the CTest fixture `postgres_server`): every connection goes through the Unix socket in the
// server's temporary folder, and every test works in a database of its own, so tests can run in
// parallel on one server.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "store/PgConnection.h"

namespace pgtest {

inline std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The socket folder of the shared test server, or nullopt with the reason in `why`.
// TVX_TEST_PG_SOCKET_DIR names another folder (a server started by hand with the same script).
inline std::optional<std::string> SharedServer(std::string& why) {
    if (const char* dir = std::getenv("TVX_TEST_PG_SOCKET_DIR"); dir && *dir) return std::string(dir);
    std::filesystem::path state = std::filesystem::path(TVX_BINARY_DIR) / "pgtest";
    if (std::filesystem::exists(state / "socket_dir")) return ReadLine(state / "socket_dir");
    if (std::filesystem::exists(state / "unavailable")) {
        why = "no PostgreSQL test server: " + ReadLine(state / "unavailable");
    } else {
        why =
            "no PostgreSQL test server: run the tests through ctest, whose fixture starts it "
            "(scripts/pg_test_server.sh start " +
            state.string() + ")";
    }
    return std::nullopt;
}

inline std::string Address(const std::string& socketDir, const std::string& database) {
    return "postgresql:///" + database + "?host=" + socketDir + "&user=postgres";
}

// A new, empty database on the server in `socketDir`; answers its connection URI.
inline std::string FreshDatabase(const std::string& socketDir) {
    static std::atomic<int> counter{0};
    std::random_device random;
    // Built from numbers only, so the name needs no quoting rules.
    std::string name =
        "t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(random() % 1000000);
    PgConnection admin(Address(socketDir, "postgres"));
    admin.Exec("CREATE DATABASE " + name);
    return Address(socketDir, name);
}

// A server of one test's own, for tests that stop and start it: the shared one keeps serving the
// tests running beside it. With `tls`, it also listens on 127.0.0.1 for TLS connections only, with
// a certificate for "localhost" from an authority of its own (pg_test_server.sh start-tls).
class PrivateServer {
public:
    explicit PrivateServer(bool tls = false) {
        char tmpl[] = "/tmp/tvx-pgstate.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        state_ = tmpl;
        if (Script(tls ? "start-tls" : "start") != 0) return;
        if (std::filesystem::exists(state_ / "socket_dir")) {
            socketDir_ = ReadLine(state_ / "socket_dir");
            if (tls) port_ = ReadLine(state_ / "port");
        } else {
            why_ = "no private PostgreSQL test server: " + ReadLine(state_ / "unavailable");
        }
    }
    ~PrivateServer() {
        if (!state_.empty()) Script("stop");
        std::error_code ignored;
        std::filesystem::remove_all(state_, ignored);
    }
    const std::optional<std::string>& SocketDir() const { return socketDir_; }
    // With TLS: the TCP port (also the Unix socket's), the authority that signed the server's
    // certificate, and one that signed nothing.
    const std::string& Port() const { return port_; }
    std::string AuthorityFile() const { return (state_ / "ca.crt").string(); }
    std::string OtherAuthorityFile() const { return (state_ / "other-ca.crt").string(); }
    const std::string& Why() const { return why_; }
    bool Pause() { return Script("pause") == 0; }  // stopped as a crash would stop it
    bool Resume() { return Script("resume") == 0; }
    bool Freeze() { return Script("freeze") == 0; }  // every process stopped, its sockets open
    bool Thaw() { return Script("thaw") == 0; }
    bool Kill() { return Script("kill") == 0; }  // every process killed; Resume starts it again

private:
    int Script(const char* command) {
        std::string line = "bash '" TVX_SOURCE_DIR "/scripts/pg_test_server.sh' " + std::string(command) + " '" +
                           state_.string() + "' >/dev/null";
        return std::system(line.c_str());
    }
    std::filesystem::path state_;
    std::optional<std::string> socketDir_;
    std::string port_;
    std::string why_ = "no private PostgreSQL test server: its state folder could not be made";
};

}  // namespace pgtest

// Skips the test with the reason when there is no server; else sets `dir` to its socket folder.
#define TVX_PG_SERVER_OR_SKIP(dir)                \
    std::string dir;                              \
    {                                             \
        std::string why_;                         \
        auto found_ = pgtest::SharedServer(why_); \
        if (!found_) GTEST_SKIP() << why_;        \
        dir = *found_;                            \
    }
