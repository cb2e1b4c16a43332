/*
 * Runs SQL on a PostgreSQL server through libpq's non-blocking calls, so that waiting is bounded
 * by a timer and can be cut short through an interrupt descriptor. A statement is sent, Flush
 * pushes it out, NextResult collects the answers, and Checked turns the outcome into a PgResult or
 * a PgError; Each hands over rows one at a time instead. Connect repeats ConnectOnce while a
 * password is being asked for. When a wait fails during a statement, broken_ is set and further
 * statements are refused until Reconnect. PgTransaction wraps statements and tries to roll back
 * unless Commit succeeded.
 */
#include "store/PgConnection.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "store/OpenStore.h"
#include "toolkit/Translate.h"

namespace {

// Classes 08 (connection exception) and 57P (the server shutting down or not yet accepting)
// mean the connection is gone, whatever libpq's status still says.
bool IsConnectionState(const std::string& state) {
    // Class 08 is matched by its first two characters, so "08006" counts. "57014", a cancelled
    // statement, is not among them and leaves the connection usable.
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

bool IsSuccess(const pg_result* r) {
    const ExecStatusType status = PQresultStatus(r);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string Trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The parameters in libpq's arrays; the texts stay owned by `params`.
struct ParamArrays {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    // Built before anything is sent, so a text refused here leaves the connection as it was.
    // `params` must stay alive until libpq has taken the arrays.
    explicit ParamArrays(const std::vector<PgParam>& params)
        : values(params.size()), lengths(params.size()), formats(params.size()) {
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& v = params[i].Value();
            // A text parameter travels as a C string: a NUL would cut it short without a word.
            if (v && !params[i].Binary() && v->find('\0') != std::string::npos)
                throw PgError("a text for the database server holds a NUL byte, which it cannot keep (parameter $" +
                                  std::to_string(i + 1) + ")",
                              "", false);
            // SQL NULL is a null pointer, while an empty text is a valid pointer with length 0, so
            // the server can tell them apart.
            values[i] = v ? v->data() : nullptr;
            lengths[i] = v ? static_cast<int>(v->size()) : 0;
            formats[i] = params[i].Binary() ? 1 : 0;
        }
    }
    int Count() const { return static_cast<int>(values.size()); }
};

}  // namespace

PgParam::PgParam(double v) {
    char buffer[32];
    // Gives the shortest decimal text that reads back as the same double, with a point whatever
    // the locale: 0.1 travels as "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    value_ = std::string(buffer, ec == std::errc() ? end : buffer);
}

PgParam PgParam::Bytes(const std::string& bytes) {
    PgParam p;
    p.value_ = bytes;
    p.binary_ = true;
    return p;
}

PgResult::~PgResult() {
    if (result_) PQclear(result_);
}

int PgResult::Rows() const {
    return PQntuples(result_);
}

int64_t PgResult::Affected() const {
    // libpq gives the count as text, "3" after an UPDATE of three rows, and an empty text for
    // commands that count none, which becomes 0.
    const char* n = PQcmdTuples(result_);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

bool PgResult::IsNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

// A NULL reads as an empty text, so IsNull has to be asked where the two differ.
std::string PgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

int64_t PgResult::Int(int row, int column) const {
    std::string s = Text(row, column);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number that fits: "12.5" stops at the point, a NULL gives an empty
    // text, 2^63 overflows, and each of them throws.
    if (ec != std::errc() || end != s.data() + s.size()) {
        throw StoreError("the server answered \"" + s + "\" where a whole number belongs (column " +
                         std::string(PQfname(result_, column)) + ")");
    }
    return v;
}

double PgResult::Double(int row, int column) const {
    std::string s = Text(row, column);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) {
        throw StoreError("the server answered \"" + s + "\" where a number belongs (column " +
                         std::string(PQfname(result_, column)) + ")");
    }
    return v;
}

bool PgResult::Bool(int row, int column) const {
    // Results are asked for in text format, where true is "t"; "f" and NULL both read as false.
    return Text(row, column) == "t";
}

std::string PgResult::Bytes(int row, int column) const {
    size_t length = 0;
    // The value comes as bytea text, such as "\x4142" for the two bytes "AB"; libpq decodes it
    // into memory that PQfreemem must give back.
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &length);
    if (!bytes) throw StoreError("out of memory reading bytes from the server");
    std::string out(reinterpret_cast<char*>(bytes), length);
    PQfreemem(bytes);
    return out;
}

PgConnection::PgConnection(const std::string& conninfo, const PgLimits& limits) : conninfo_(conninfo), limits_(limits) {
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0) throw PgError(std::string("cannot make a timer: ") + std::strerror(errno), "", true);
    try {
        Connect();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the timer has to
        // be closed here.
        close(timer_);
        throw;
    }
}

PgConnection::~PgConnection() {
    // A plain memset just before the string dies could be optimised away; explicit_bzero is not.
    explicit_bzero(password_.data(), password_.size());
    if (conn_) PQfinish(conn_);
    close(timer_);
}

namespace {

PasswordPrompt& Prompt() {
    static PasswordPrompt prompt;
    return prompt;
}

// libpq's reason (English only) in the words a person can act on, with libpq's own after them in
// English; in another language ours alone.
std::string ExplainedConnectFailure(const std::string& why) {
    struct Known {
        const char* says;
        const char* means;
    };
    static const Known known[] = {
        {"does not match host name",
         TrMark("the server's certificate is not made out to the host name in the address (sslmode=verify-full): use "
                "the name its certificate names")},
        {"certificate verify failed",
         TrMark("the server's certificate is not signed by the certificate authority this workstation trusts "
                "(sslrootcert, else ~/.postgresql/root.crt)")},
        {"root certificate file",
         TrMark("there is no certificate authority to check the server's certificate with: put the clinic's in "
                "~/.postgresql/root.crt or name it with sslrootcert=FILE")},
        {"server does not support SSL", TrMark("the server does not offer TLS, which the address asks for (sslmode)")},
        {"no encryption", TrMark("the server takes only connections over TLS: add sslmode=verify-full to the address")},
        {"password authentication failed", TrMark("the server did not accept the password")},
    };
    // The first entry found in the message decides. The table is built once, so the language is
    // looked up here, at each failure.
    for (const Known& k : known)
        if (why.find(k.says) != std::string::npos)
            return CurrentMessageLanguage() == MessageLanguage::English ? std::string(k.means) + ": " + why
                                                                        : std::string(Tr(k.means));
    return ForeignText(why, TrMark("the server cannot be reached at the address given, or it refused the connection"));
}

// "cannot connect to the database server: REASON".
PgError ConnectFailure(const std::string& reason) {
    return PgError(Fmt(Tr("cannot connect to the database server: %s"), reason), "", true);
}

}  // namespace

void SetPasswordPrompt(PasswordPrompt prompt) {
    Prompt() = std::move(prompt);
}

// Makes one attempt. It returns true with a ready connection, and false when polling reports a
// failure, with `why` and `wantsPassword` set for Connect to judge. An unreadable address, a
// timeout or an interruption throws at once, since no password would help there. Each failure
// leaves conn_ null, so the handle is not finished twice.
bool PgConnection::ConnectOnce(std::string& why, bool& wantsPassword) {
    if (conn_) PQfinish(conn_);
    broken_ = false;
    // The caller's text comes last so that its own settings win over these defaults. Over TCP a
    // server that vanished without closing the connection (a cable pulled, a machine switched
    // off) is given up after about 15 seconds of silence; the record then waits in the journal.
    // A password typed for this connection comes after the caller's text, which names none (the
    // host never keeps one in an address).
    const char* keywords[] = {"connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "application_name",
                              "client_encoding",
                              "dbname",
                              "password",
                              nullptr};
    const char* values[] = {"5",
                            "5",
                            "3",
                            "3",
                            "15000",
                            "tevuno-host",
                            "UTF8",
                            conninfo_.c_str(),
                            password_.empty() ? nullptr : password_.c_str(),
                            nullptr};
    // With expand_dbname the "dbname" entry may hold a whole connection string or URI, which is
    // unpacked at its place in the list. A null password is skipped, which leaves libpq free to
    // look in its own places, such as ~/.pgpass.
    conn_ = PQconnectStartParams(keywords, values, /*expand_dbname=*/1);
    if (!conn_) throw PgError(Tr("out of memory opening a connection to the server"), "", true);
    if (PQstatus(conn_) == CONNECTION_BAD) {
        // libpq's words may quote a piece of the address it could not read, a password's included.
        std::string why = WithoutSecretsOf(Trimmed(PQerrorMessage(conn_)), conninfo_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw ConnectFailure(ExplainedConnectFailure(why));
    }
    // libpq's own connect_timeout is kept only by its blocking calls; here the timer keeps it, for
    // the whole of the connecting (every address the text names), with libpq's floor of 2 seconds.
    connectMs_ = 5000;
    if (PQconninfoOption* options = PQconninfo(conn_)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val) {
                const int seconds = std::atoi(o->val);
                // A setting of 1 gives 2000 ms and 30 gives 30000 ms; zero or a negative number
                // keeps the 5000 ms above.
                if (seconds > 0) connectMs_ = std::max(seconds, 2) * 1000;
            }
        PQconninfoFree(options);
    }
    ArmTimer(connectMs_);
    // libpq's protocol for this loop: wait for the socket to be writable before the first
    // PQconnectPoll.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED) {
            why = WithoutSecretsOf(Trimmed(PQerrorMessage(conn_)), conninfo_);
            // Asked for one and had none, or had one the server refused.
            wantsPassword =
                PQconnectionNeedsPassword(conn_) ||
                (PQconnectionUsedPassword(conn_) && why.find("password authentication failed") != std::string::npos);
            if (PQuser(conn_)) login_ = PQuser(conn_);
            // Where the question is about, shortly: "serwer.klinika.lan:5432/tevuno".
            const std::string host = PQhost(conn_) ? PQhost(conn_) : "";
            server_ = host + (PQport(conn_) && *PQport(conn_) ? ":" + std::string(PQport(conn_)) : "") + "/" +
                      (PQdb(conn_) ? PQdb(conn_) : "");
            PQfinish(conn_);
            conn_ = nullptr;
            return false;
        }
        // The timer armed above runs on through all these waits; restarting it at each step would
        // let a slow server stretch the limit.
        const Wait w = WaitSocket(status == PGRES_POLLING_READING, status == PGRES_POLLING_WRITING);
        if (w != Wait::Ready) {
            PQfinish(conn_);
            conn_ = nullptr;
            if (w == Wait::Interrupted) throw ConnectFailure(Tr("the host stopped waiting for it"));
            throw ConnectFailure(Fmt(Tr("it did not answer within %d s"), connectMs_ / 1000));
        }
        status = PQconnectPoll(conn_);
    }
    // From here PQflush returns instead of blocking when the socket is full, so that the waiting
    // happens in WaitSocket, where the timer and the interrupt descriptor are heeded.
    if (PQsetnonblocking(conn_, 1) != 0) {
        std::string why = WithoutSecretsOf(Trimmed(PQerrorMessage(conn_)), conninfo_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw ConnectFailure(ExplainedConnectFailure(why));
    }
    return true;
}

void PgConnection::Connect() {
    // The prompt can come up at `asked` 0, 1 and 2, so there are at most three questions and four
    // attempts; from the second question on it is told that this is a repeat. Failures that are
    // not about a password end the loop at once. The typed password stays in password_, so
    // Reconnect uses it without asking again.
    for (int asked = 0;; ++asked) {
        std::string why;
        bool wantsPassword = false;
        if (ConnectOnce(why, wantsPassword)) break;
        // The server asks for a password that libpq could not find (~/.pgpass, PGPASSWORD), or
        // refused the one given: the person at the workstation is asked, a few times at most.
        const PasswordPrompt& prompt = Prompt();
        if (wantsPassword && prompt && asked < 3) {
            std::optional<std::string> typed = prompt(login_, server_, asked > 0);
            if (typed && !typed->empty()) {
                password_ = std::move(*typed);
                continue;
            }
            throw ConnectFailure(Fmt(Tr("it asks for the password of %s and none was given"), login_));
        }
        std::string reason = ExplainedConnectFailure(why);
        // With a prompt set, password_ is filled by the time this is reached for a password
        // failure, so the hint appears only where nobody could be asked.
        if (wantsPassword && password_.empty())
            reason +=
                Tr(" (the server asks for a password: put it in ~/.pgpass, mode 0600, or start the host in a "
                   "window, which asks for it)");
        throw ConnectFailure(reason);
    }
    // Notices (such as "relation already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

// Starts a single countdown: 1500 ms becomes 1 s and 500000000 ns. Setting it again also clears an
// expiry that nobody read, so an earlier timeout does not end the next wait.
void PgConnection::ArmTimer(int ms) {
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    if (ms <= 0) when.it_value.tv_nsec = 1;  // at once; zero would disarm it
    timerfd_settime(timer_, 0, &when, nullptr);
}

PgConnection::Wait PgConnection::WaitSocket(bool read, bool write) {
    // Asked anew for each wait, because libpq may change to another socket while it connects, for
    // instance when it tries the next address.
    const int socket = PQsocket(conn_);
    if (socket < 0) return Wait::Failed;
    pollfd fds[3] = {{socket, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0},
                     {timer_, POLLIN, 0},
                     {limits_.interruptFd, POLLIN, 0}};
    const nfds_t count = limits_.interruptFd >= 0 ? 3 : 2;
    for (;;) {
        const int n = poll(fds, count, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::Failed;
        // The order decides when several are ready together: an interruption comes before an
        // answer, and an answer that has arrived comes before the timeout.
        if (count == 3 && (fds[2].revents & POLLIN)) return Wait::Interrupted;
        if (fds[0].revents) return Wait::Ready;  // errors and hang-ups are libpq's to read
        if (fds[1].revents & POLLIN) return Wait::TimedOut;
    }
}

void PgConnection::GiveUp(Wait why, const char* what) {
    // What was sent may or may not reach the server; the connection is not used again.
    broken_ = true;
    if (why == Wait::Interrupted)
        throw PgError(Fmt(Tr("gave up %s: the host stopped waiting for the database server"), Tr(what)), "", true);
    if (why == Wait::TimedOut)
        throw PgError(Fmt(Tr("gave up %s: the database server did not answer within %d s"), Tr(what),
                          limits_.statementMs / 1000 + 1),
                      "", true);
    throw PgError(Fmt(Tr("lost the connection to the database server during %s"), Tr(what)), "", true);
}

// Arms the timer for the statement with a second on top of the limit: 30000 ms gives 31 s, the
// figure GiveUp reports. It waits for reading as well as writing, because a server blocked on
// sending its answer may stop taking input, and then neither side would move.
void PgConnection::Flush(const char* what) {
    ArmTimer(limits_.statementMs + 1000);
    // Everything libpq holds goes out first; the server's answer may come while it still sends.
    for (;;) {
        const int flushed = PQflush(conn_);
        if (flushed == 0) break;
        if (flushed < 0) throw LastError(nullptr);
        const Wait w = WaitSocket(true, true);
        if (w != Wait::Ready) GiveUp(w, what);
        if (!PQconsumeInput(conn_)) throw LastError(nullptr);
    }
}

pg_result* PgConnection::NextResult(const char* what) {
    while (PQisBusy(conn_)) {
        const Wait w = WaitSocket(true, false);
        if (w != Wait::Ready) GiveUp(w, what);
        if (!PQconsumeInput(conn_)) throw LastError(nullptr);
    }
    return PQgetResult(conn_);
}

pg_result* PgConnection::Finish(const char* what) {
    Flush(what);
    pg_result* kept = nullptr;
    try {
        // libpq takes no new statement until PQgetResult has returned null, so results are read to
        // the end. The first failure is kept and later results are dropped; without a failure the
        // last result is the one returned. The caller owns it and must clear it.
        while (pg_result* r = NextResult(what)) {
            if (kept && !IsSuccess(kept)) {
                PQclear(r);
            } else {
                if (kept) PQclear(kept);
                kept = r;
            }
        }
    } catch (...) {
        if (kept) PQclear(kept);
        throw;
    }
    return kept;
}

// Prefers the result's own error fields and falls back to the connection's message when there is
// no result or no text in it. The connection counts as lost if libpq says so or the SQLSTATE does.
// The texts are copied, so the result may be cleared afterwards.
PgError PgConnection::LastError(pg_result* result) const {
    std::string state;
    std::string message;
    if (result) {
        const char* s = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        state = s ? s : "";
        message = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    }
    if (message.empty()) message = Trimmed(PQerrorMessage(conn_));
    std::string detail = result ? Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) : "";
    bool lost = PQstatus(conn_) != CONNECTION_OK || IsConnectionState(state);
    // The server's own words come in its language, English as a rule.
    const std::string told =
        ForeignText(message, lost ? TrMark("the connection broke off") : TrMark("see the server's log for its reason"));
    return PgError(
        Fmt(lost ? Tr("lost the connection to the database server: %s") : Tr("the database server refused: %s"), told),
        state, lost, detail);
}

// After GiveUp the answer to the abandoned statement may still be on its way and could be taken
// for the next one's, so the connection is refused even if libpq calls it open.
void PgConnection::CheckOpen() const {
    if (broken_ || !conn_)
        throw PgError(Fmt(Tr("lost the connection to the database server: %s"), Tr("it was given up")), "", true);
}

// Takes ownership of `r`: a failure is copied into the error before the result is cleared, and a
// success passes to the PgResult, which clears it. A null result counts as a failure.
PgResult PgConnection::Checked(pg_result* r) {
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError error = LastError(r);
        if (r) PQclear(r);
        throw error;
    }
    ++succeeded_;
    return PgResult(r);
}

// Values travel apart from the SQL as $1, $2 and so on, and need no quoting. This protocol takes
// one statement per call; ExecScript is for several.
PgResult PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params) {
    ParamArrays a(params);
    CheckOpen();
    if (!PQsendQueryParams(conn_, sql.c_str(), a.Count(), nullptr, a.values.data(), a.lengths.data(), a.formats.data(),
                           /*resultFormat=*/0))
        throw LastError(nullptr);
    return Checked(Finish(TrMark("a statement")));
}

// The simple protocol takes several statements separated by semicolons but no parameters. Unless
// the script has transaction commands of its own, the server runs it as one transaction, so a
// failing step undoes the earlier ones.
void PgConnection::ExecScript(const std::string& sql) {
    CheckOpen();
    if (!PQsendQuery(conn_, sql.c_str())) throw LastError(nullptr);
    Checked(Finish(TrMark("a schema step")));
}

// The name lives in the server's session, so ExecPrepared finds it only on the connection it was
// prepared on.
void PgConnection::Prepare(const std::string& name, const std::string& sql, int parameters) {
    CheckOpen();
    if (!PQsendPrepare(conn_, name.c_str(), sql.c_str(), parameters, nullptr)) throw LastError(nullptr);
    Checked(Finish(TrMark("preparing a statement")));
}

PgResult PgConnection::ExecPrepared(const std::string& name, const std::vector<PgParam>& params) {
    ParamArrays a(params);
    CheckOpen();
    if (!PQsendQueryPrepared(conn_, name.c_str(), a.Count(), a.values.data(), a.lengths.data(), a.formats.data(),
                             /*resultFormat=*/0))
        throw LastError(nullptr);
    return Checked(Finish(TrMark("a statement")));
}

// Calls `row` as rows arrive, without holding the whole answer in memory. The PgResult is gone
// after each call, so the callback must copy what it keeps, and it must not run a statement on
// this connection. Once it throws, it is called no more. The statement can still fail after rows
// were handed over; that failure is thrown in preference to the callback's own.
void PgConnection::Each(const std::string& sql, const std::vector<PgParam>& params,
                        const std::function<void(const PgResult&)>& row) {
    ParamArrays a(params);
    CheckOpen();
    if (!PQsendQueryParams(conn_, sql.c_str(), a.Count(), nullptr, a.values.data(), a.lengths.data(), a.formats.data(),
                           /*resultFormat=*/0))
        throw LastError(nullptr);
    // Has an effect only straight after sending, before the first result is fetched.
    PQsetSingleRowMode(conn_);
    Flush(TrMark("a statement"));
    std::optional<PgError> failed;
    std::exception_ptr thrown;
    // Read to the end whatever happens: the connection takes no other statement before.
    while (pg_result* r = NextResult("a statement")) {
        // Each row has the whole statement's time again: a long history is not cut short.
        ArmTimer(limits_.statementMs + 1000);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            PgResult one(r);
            if (!failed && !thrown) {
                try {
                    row(one);
                } catch (...) {
                    thrown = std::current_exception();
                }
            }
        } else {
            if (!IsSuccess(r) && !failed) failed = LastError(r);
            PQclear(r);
        }
    }
    if (failed) throw *failed;
    if (thrown) std::rethrow_exception(thrown);
    ++succeeded_;
}

// Tells what libpq knows already and asks the server nothing; a silent loss shows only at the next
// statement.
bool PgConnection::Healthy() const {
    return conn_ && !broken_ && PQstatus(conn_) == CONNECTION_OK;
}

// The old session ends first, and its prepared statements, settings and open transaction end with
// it, so statements must be prepared again. If connecting fails, CheckOpen refuses statements
// until a later attempt succeeds.
void PgConnection::Reconnect() {
    Connect();
}

std::string PgConnection::Describe() const {
    std::string host = PQhost(conn_) ? PQhost(conn_) : "";
    std::string db = PQdb(conn_) ? PQdb(conn_) : "";
    // A host that begins with a slash is the directory of a Unix socket, which cannot stand in the
    // host part of a URI. Login and password are left out of either form.
    if (!host.empty() && host[0] == '/') return "postgresql:///" + db + "?host=" + host;
    std::string port = PQport(conn_) ? PQport(conn_) : "";
    return "postgresql://" + host + (port.empty() || port == "5432" ? "" : ":" + port) + "/" + db;
}

PgTransaction::PgTransaction(PgConnection& connection, const char* begin) : connection_(connection) {
    connection_.Exec(begin);
}

PgTransaction::~PgTransaction() {
    if (!open_) return;
    try {
        // Also reached when COMMIT threw, since open_ is cleared only after it. On a lost
        // connection nothing is sent, as the server drops the unfinished transaction with the
        // session.
        if (connection_.Healthy()) connection_.Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
}

void PgTransaction::Commit() {
    connection_.Exec("COMMIT");
    open_ = false;
}

// The result includes the surrounding double quotes, with inner ones doubled: a"b becomes "a""b".
// Callers must not add their own.
std::string PgConnection::QuotedIdentifier(const std::string& name) const {
    CheckOpen();
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted)
        throw PgError("the name \"" + name + "\" cannot be an SQL name: " + Trimmed(PQerrorMessage(conn_)), "", false);
    std::string out = quoted;
    PQfreemem(quoted);
    return out;
}

// The result includes its single quotes, and libpq adds the E prefix when the text holds a
// backslash. It is for statements that take no parameters, such as those about roles.
std::string PgConnection::QuotedLiteral(const std::string& text) const {
    CheckOpen();
    char* quoted = PQescapeLiteral(conn_, text.data(), text.size());
    if (!quoted)
        throw PgError("a text cannot be written as an SQL literal: " + Trimmed(PQerrorMessage(conn_)), "", false);
    std::string out = quoted;
    PQfreemem(quoted);
    return out;
}

// The hashing is done in this process, so the SQL that sets the password can carry the result and
// not the password itself.
std::string PgConnection::EncryptedPassword(const std::string& password, const std::string& login) const {
    CheckOpen();
    // The connection's blocking mode is off; libpq asks the server for password_encryption itself,
    // so the algorithm is named here instead.
    char* encrypted = PQencryptPasswordConn(conn_, password.c_str(), login.c_str(), "scram-sha-256");
    if (!encrypted) throw PgError("cannot encrypt the password: " + Trimmed(PQerrorMessage(conn_)), "", false);
    std::string out = encrypted;
    PQfreemem(encrypted);
    return out;
}

// The user libpq settled on, which may come from its defaults when the address names none.
std::string PgConnection::Login() const {
    CheckOpen();
    const char* user = PQuser(conn_);
    return user ? user : "";
}
