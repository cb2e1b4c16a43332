#include "store/PgConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Classes 08 (connection exception) and 57P (the server shutting down or not yet accepting)
// mean the connection is gone, whatever libpq's status still says.
bool IsConnectionState(const std::string& state) {
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

std::string Trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

PgParam::PgParam(double v) {
    char buffer[32];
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
    const char* n = PQcmdTuples(result_);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

bool PgResult::IsNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

std::string PgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

int64_t PgResult::Int(int row, int column) const {
    std::string s = Text(row, column);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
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
    return Text(row, column) == "t";
}

std::string PgResult::Bytes(int row, int column) const {
    size_t length = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &length);
    if (!bytes) throw StoreError("out of memory reading bytes from the server");
    std::string out(reinterpret_cast<char*>(bytes), length);
    PQfreemem(bytes);
    return out;
}

PgConnection::PgConnection(const std::string& conninfo) {
    // The caller's text comes last so that its own settings win over these defaults. Over TCP a
    // server that vanished without closing the connection (a cable pulled, a machine switched
    // off) is given up after about 15 seconds of silence, so a training's callback cannot hang on
    // it; the record then goes to the fallback file.
    const char* keywords[] = {"connect_timeout",  "keepalives_idle",  "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "application_name",
                              "client_encoding",  "dbname",           nullptr};
    const char* values[] = {"10", "5", "3", "3", "15000", "tevuno-host", "UTF8", conninfo.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
    if (!conn_) throw PgError("out of memory opening a connection to the server", "", true);
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string why = Trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("cannot connect to the database server: " + why, "", true);
    }
    // Notices (such as "relation already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

PgError PgConnection::LastError(pg_result* result) const {
    std::string state;
    std::string message;
    if (result) {
        const char* s = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        state = s ? s : "";
        message = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    }
    if (message.empty()) message = Trimmed(PQerrorMessage(conn_));
    bool lost = PQstatus(conn_) != CONNECTION_OK || IsConnectionState(state);
    return PgError((lost ? "lost the connection to the database server: " : "the database server refused: ") + message,
                   state, lost);
}

PgResult PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const auto& v = params[i].Value();
        // A text parameter travels as a C string: a NUL would cut it short without a word.
        if (v && !params[i].Binary() && v->find('\0') != std::string::npos)
            throw PgError("a text for the database server holds a NUL byte, which it cannot keep (parameter $" +
                              std::to_string(i + 1) + ")",
                          "", false);
        values[i] = v ? v->data() : nullptr;
        lengths[i] = v ? static_cast<int>(v->size()) : 0;
        formats[i] = params[i].Binary() ? 1 : 0;
    }
    pg_result* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                lengths.data(), formats.data(), /*resultFormat=*/0);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError error = LastError(r);
        if (r) PQclear(r);
        throw error;
    }
    ++succeeded_;
    return PgResult(r);
}

void PgConnection::ExecScript(const std::string& sql) {
    pg_result* r = PQexec(conn_, sql.c_str());
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError error = LastError(r);
        if (r) PQclear(r);
        throw error;
    }
    PQclear(r);
    ++succeeded_;
}

bool PgConnection::Healthy() const {
    return PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::Reconnect() {
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        throw PgError("cannot connect to the database server: " + Trimmed(PQerrorMessage(conn_)), "", true);
    }
}

std::string PgConnection::Describe() const {
    std::string host = PQhost(conn_) ? PQhost(conn_) : "";
    std::string db = PQdb(conn_) ? PQdb(conn_) : "";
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
        if (connection_.Healthy()) connection_.Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
}

void PgTransaction::Commit() {
    connection_.Exec("COMMIT");
    open_ = false;
}
