#pragma once
// A thin layer over libpq for the clinic server's store: one connection, statements with
// parameters only (values never become part of the SQL text), transactions, and every failure as a
// StoreError. Results are read in libpq's text format; bytea columns are unescaped on reading.
//
// No wait is left to the server: the connection runs in libpq's non-blocking mode and every wait
// for it (connecting, sending, an answer) is a poll on its socket, a timer and the host's interrupt.
// A server that stopped answering while the kernel still acknowledges its socket (its processes
// stopped, a full disk under it), which neither TCP keepalives nor tcp_user_timeout notice, is
// given up when the timer runs out; the connection is then lost and opened anew at its next use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Store.h"

struct pg_conn;
struct pg_result;

// A failure reported by the server or by libpq. `connectionLost` is set when the connection is
// gone (server stopped, network broken, backend terminated): the statement may or may not have
// been applied, and the connection must be reset before it is used again.
class PgError : public StoreError {
public:
    PgError(const std::string& what, std::string sqlState, bool connectionLost, std::string detail = "")
        : StoreError(what, connectionLost),
          sqlState(std::move(sqlState)),
          connectionLost(connectionLost),
          detail(std::move(detail)) {}
    std::string sqlState;  // five characters, "" when libpq itself failed
    bool connectionLost;
    std::string detail;  // the server's detail line, "" when it gave none
};

// One statement parameter. Texts and numbers travel in text format; bytes travel in binary format,
// so they may hold any byte, NUL included.
class PgParam {
public:
    PgParam() = default;  // SQL NULL
    PgParam(const std::string& text) : value_(text) {}
    PgParam(const char* text) : value_(std::string(text)) {}
    PgParam(int64_t v) : value_(std::to_string(v)) {}
    PgParam(int32_t v) : value_(std::to_string(v)) {}
    PgParam(bool v) : value_(v ? "true" : "false") {}
    PgParam(double v);  // the shortest text that reads back as the same double
    static PgParam Bytes(const std::string& bytes);

    const std::optional<std::string>& Value() const { return value_; }
    bool Binary() const { return binary_; }

private:
    std::optional<std::string> value_;
    bool binary_ = false;
};

// The rows a statement answered. Owns its libpq result.
class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;
    ~PgResult();

    int Rows() const;
    int64_t Affected() const;  // rows an INSERT/UPDATE/DELETE touched
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;  // "" for NULL
    int64_t Int(int row, int column) const;       // StoreError when the value is not an integer
    double Double(int row, int column) const;
    bool Bool(int row, int column) const;
    std::string Bytes(int row, int column) const;  // a bytea column's bytes

private:
    pg_result* result_;
};

// How long a connection waits for its server.
struct PgLimits {
    // A statement's answer: the server itself ends a statement that runs longer
    // (statement_timeout, set by the caller); the connection gives up a second after that, when
    // the server has not even said so.
    int statementMs = 10000;
    // Readable when the host will not wait any longer (StoreInterrupt::Fd); -1 for none. Every
    // wait ends at once then, as a lost connection.
    int interruptFd = -1;
};

// Asks the person at the workstation for the password of `login` on `server` ("host:port/database"),
// when the server wants one that libpq did not find (~/.pgpass, PGPASSWORD);
// `again` after the server refused the one typed. nullopt (or "") when they would not give one.
// The password is kept only in the connection's memory, to connect again after a lost connection.
using PasswordPrompt =
    std::function<std::optional<std::string>(const std::string& login, const std::string& server, bool again)>;
// The program's one way of asking (the window's dialog, the terminal's prompt); none by default, so
// that tests and scripts never wait for an answer. Set before the first connection.
void SetPasswordPrompt(PasswordPrompt prompt);

class PgConnection {
public:
    // `conninfo` is a libpq connection URI ("postgresql://...") or keyword string. Connecting waits
    // at most 5 seconds (at least 2) and a silent TCP connection is dropped after about 15, unless
    // the text gives its own connect_timeout, keepalives_* or tcp_user_timeout. StoreError when it
    // fails.
    explicit PgConnection(const std::string& conninfo, const PgLimits& limits = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with $1, $2, ... bound to `params`. PgError when it fails.
    PgResult Exec(const std::string& sql, const std::vector<PgParam>& params = {});
    // Runs several statements of fixed text (a schema step) with no parameters at all.
    void ExecScript(const std::string& sql);

    // A statement parsed and planned once for this connection under `name`, then run by name, so
    // that a statement run for every training travels as its parameters alone. A prepared
    // statement is gone when the connection is opened again (Reconnect): prepare it again then.
    void Prepare(const std::string& name, const std::string& sql, int parameters);
    PgResult ExecPrepared(const std::string& name, const std::vector<PgParam>& params);

    // Runs one statement and hands its rows to `row` one at a time as they arrive (libpq's
    // single-row mode), each as a PgResult of one row, so that no answer is held whole. An
    // exception from `row` stops the handing on and is thrown once the answer has been read to its
    // end; PgError when the statement fails, even after some rows were handed on.
    void Each(const std::string& sql, const std::vector<PgParam>& params,
              const std::function<void(const PgResult&)>& row);

    // False after the connection was lost; Reconnect() then tries to open it again (PgError when
    // the server still cannot be reached).
    bool Healthy() const;
    void Reconnect();
    int StatementMs() const { return limits_.statementMs; }

    // How many statements have succeeded on this connection, so a caller can tell whether a
    // failed call had reached the server at all.
    uint64_t Succeeded() const { return succeeded_; }

    // Where the connection goes, without a password: "postgresql://host/db" or, for a Unix
    // socket, "postgresql:///db?host=/socket/folder".
    std::string Describe() const;

    // `name` as an SQL identifier, quoted as the server needs it (for statements that take no
    // parameters: CREATE ROLE, GRANT).
    std::string QuotedIdentifier(const std::string& name) const;
    // `text` as an SQL string literal.
    std::string QuotedLiteral(const std::string& text) const;
    // The server's own form of a login's password (SCRAM, as the server asks for it), made here,
    // so that the password itself never travels in a statement or shows in the server's logs.
    std::string EncryptedPassword(const std::string& password, const std::string& login) const;
    // The login of the connection (libpq's user).
    std::string Login() const;

private:
    enum class Wait { Ready, TimedOut, Interrupted, Failed };
    void Connect();
    // One try: true when connected; false with libpq's reason, and whether it was about the
    // password, when the server refused.
    bool ConnectOnce(std::string& why, bool& wantsPassword);
    // Waits until the socket is readable (and writable, with `write`), the timer runs out or the
    // interrupt is raised.
    Wait WaitSocket(bool read, bool write);
    void ArmTimer(int ms);
    // Sends what libpq holds and collects the statement's results: the last one, or the first that
    // failed. PgError when the server does not answer in time or the connection breaks.
    pg_result* Finish(const char* what);
    // Finish's two halves: everything libpq holds is sent; the next result arrives (null when the
    // statement has no more).
    void Flush(const char* what);
    pg_result* NextResult(const char* what);
    [[noreturn]] void GiveUp(Wait why, const char* what);
    PgError LastError(pg_result* result) const;
    // A statement's one result as a PgResult, or its failure as PgError.
    PgResult Checked(pg_result* result);
    void CheckOpen() const;  // PgError when the connection was given up

    std::string conninfo_;
    std::string login_;     // the login libpq used, for the password's question
    std::string server_;    // and where: "host:port/database"
    std::string password_;  // typed for this connection (PasswordPrompt); "" when libpq found its own
    PgLimits limits_;
    pg_conn* conn_ = nullptr;
    int timer_ = -1;        // a timerfd: readable once the current wait's time is over
    int connectMs_ = 5000;  // from the connection's connect_timeout
    bool broken_ = false;   // given up on: the connection is not used again until reopened
    uint64_t succeeded_ = 0;
};

// BEGIN on construction; Commit() makes it permanent, and leaving the scope without Commit() rolls
// it back (quietly: a rollback on a lost connection has nothing left to undo).
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& connection, const char* begin = "BEGIN");
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void Commit();

private:
    PgConnection& connection_;
    bool open_ = true;
};
