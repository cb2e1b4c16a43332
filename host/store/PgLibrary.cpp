// The PostgreSQL client library, loaded the first time a host talks to a clinic's server. A host
// that keeps its results on the workstation (the most common case) never needs it, and loading it
// with its own dependencies (TLS, Kerberos, LDAP, SASL) was a large part of every start. Each
// function the store calls is defined here under libpq's own name and declaration and hands the
// call on to the library's, found once; a function of libpq that code here starts to call must
// be added below, or the host does not link.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// The number is the library's ABI version, so a libpq of another major version is not picked up.
// The name also begins or completes the failure texts below.
constexpr const char* kLibpq = "libpq.so.5";

// Answers the one handle that every lookup uses, opened by whichever call comes first. The handle
// is kept for the life of the process. A failed load is kept as well: later calls throw the same
// text without trying again.
void* Libpq() {
    static void* handle = nullptr;
    static std::string failure;
    static std::once_flag once;
    // Threads that arrive during the load wait here, so each reads handle and failure only after
    // they were written.
    std::call_once(once, [] {
        // RTLD_NOW makes an unresolved symbol fail here, with a reason, instead of in the middle
        // of a later call. RTLD_LOCAL keeps the library's names out of the lookups of objects
        // loaded afterwards.
        handle = dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror forgets its message once it has been read, so it is read a single time and
            // kept for both the test and the text.
            const char* why = dlerror();
            failure = std::string("cannot load the PostgreSQL client library ") + kLibpq + ": " +
                      (why ? why : "unknown reason");
        }
    });
    // Thrown outside the lambda on purpose: an exception leaving call_once would not count as
    // done, and the next call would load again.
    if (!handle) throw std::runtime_error(failure);
    return handle;
}

// Function cannot be deduced from the name, so the macro below passes it as the pointer type of
// libpq-fe.h's declaration.
template <typename Function>
Function Resolve(const char* name) {
    // The lookup goes through the handle because the host defines the same names itself; a global
    // search could answer the wrapper, which would then call itself without end.
    void* symbol = dlsym(Libpq(), name);
    // Reached when the installed library lacks the function; the text then reads, for example,
    // "libpq.so.5 has no PQflush".
    if (!symbol) throw std::runtime_error(std::string(kLibpq) + " has no " + name);
    Function f = nullptr;
    std::memcpy(&f, &symbol, sizeof f);  // a function's address as dlsym answers it
    return f;
}

}  // namespace

// The library's function of the same name, resolved at its first call.
#define TVX_LIBPQ(name) static const auto real = Resolve<decltype(&::name)>(#name)

extern "C" {

// The static in each wrapper is set once, even with several threads calling. If Resolve throws, it
// stays unset and the next call resolves again. Memory that libpq allocated has to go back through
// this function, not through the host's own free.
void PQfreemem(void* ptr) {
    TVX_LIBPQ(PQfreemem);
    real(ptr);
}
char* PQerrorMessage(const PGconn* conn) {
    TVX_LIBPQ(PQerrorMessage);
    return real(conn);
}
void PQfinish(PGconn* conn) {
    TVX_LIBPQ(PQfinish);
    real(conn);
}
void PQclear(PGresult* res) {
    TVX_LIBPQ(PQclear);
    real(res);
}
void PQconninfoFree(PQconninfoOption* connOptions) {
    TVX_LIBPQ(PQconninfoFree);
    real(connOptions);
}
ConnStatusType PQstatus(const PGconn* conn) {
    TVX_LIBPQ(PQstatus);
    return real(conn);
}
ExecStatusType PQresultStatus(const PGresult* res) {
    TVX_LIBPQ(PQresultStatus);
    return real(res);
}
char* PQresultErrorField(const PGresult* res, int fieldcode) {
    TVX_LIBPQ(PQresultErrorField);
    return real(res, fieldcode);
}
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
    TVX_LIBPQ(PQconninfoParse);
    return real(conninfo, errmsg);
}
// This only queues the statement; its outcome comes later through PQgetResult. The parameter
// arrays run in parallel, nParams long, and a null value pointer stands for SQL NULL.
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat) {
    TVX_LIBPQ(PQsendQueryParams);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}
char* PQport(const PGconn* conn) {
    TVX_LIBPQ(PQport);
    return real(conn);
}
char* PQhost(const PGconn* conn) {
    TVX_LIBPQ(PQhost);
    return real(conn);
}
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    TVX_LIBPQ(PQgetvalue);
    return real(res, tup_num, field_num);
}
char* PQfname(const PGresult* res, int field_num) {
    TVX_LIBPQ(PQfname);
    return real(res, field_num);
}
char* PQdb(const PGconn* conn) {
    TVX_LIBPQ(PQdb);
    return real(conn);
}
int PQconsumeInput(PGconn* conn) {
    TVX_LIBPQ(PQconsumeInput);
    return real(conn);
}
char* PQuser(const PGconn* conn) {
    TVX_LIBPQ(PQuser);
    return real(conn);
}
unsigned char* PQunescapeBytea(const unsigned char* strtext, size_t* retbuflen) {
    TVX_LIBPQ(PQunescapeBytea);
    return real(strtext, retbuflen);
}
int PQsocket(const PGconn* conn) {
    TVX_LIBPQ(PQsocket);
    return real(conn);
}
int PQsetnonblocking(PGconn* conn, int arg) {
    TVX_LIBPQ(PQsetnonblocking);
    return real(conn, arg);
}
// Takes effect only between sending a statement and reading its first result, and for that
// statement alone.
int PQsetSingleRowMode(PGconn* conn) {
    TVX_LIBPQ(PQsetSingleRowMode);
    return real(conn);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    TVX_LIBPQ(PQsetNoticeProcessor);
    return real(conn, proc, arg);
}
int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat) {
    TVX_LIBPQ(PQsendQueryPrepared);
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
int PQsendQuery(PGconn* conn, const char* query) {
    TVX_LIBPQ(PQsendQuery);
    return real(conn, query);
}
int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
    TVX_LIBPQ(PQsendPrepare);
    return real(conn, stmtName, query, nParams, paramTypes);
}
int PQntuples(const PGresult* res) {
    TVX_LIBPQ(PQntuples);
    return real(res);
}
// Answers 1 while PQgetResult would still wait; PQconsumeInput has to take in what arrived before
// the answer can change.
int PQisBusy(PGconn* conn) {
    TVX_LIBPQ(PQisBusy);
    return real(conn);
}
int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    TVX_LIBPQ(PQgetlength);
    return real(res, tup_num, field_num);
}
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    TVX_LIBPQ(PQgetisnull);
    return real(res, tup_num, field_num);
}
// Has to be called until it answers null, or the connection refuses the next statement.
PGresult* PQgetResult(PGconn* conn) {
    TVX_LIBPQ(PQgetResult);
    return real(conn);
}
// Answers 0 when everything is sent, 1 when some is left and -1 on failure, so 1 means waiting for
// the socket and calling again.
int PQflush(PGconn* conn) {
    TVX_LIBPQ(PQflush);
    return real(conn);
}
char* PQescapeLiteral(PGconn* conn, const char* str, size_t len) {
    TVX_LIBPQ(PQescapeLiteral);
    return real(conn, str, len);
}
char* PQescapeIdentifier(PGconn* conn, const char* str, size_t len) {
    TVX_LIBPQ(PQescapeIdentifier);
    return real(conn, str, len);
}
char* PQencryptPasswordConn(PGconn* conn, const char* passwd, const char* user, const char* algorithm) {
    TVX_LIBPQ(PQencryptPasswordConn);
    return real(conn, passwd, user, algorithm);
}
PQconninfoOption* PQconninfo(PGconn* conn) {
    TVX_LIBPQ(PQconninfo);
    return real(conn);
}
// Only begins connecting; PQconnectPoll carries it on, and the socket may be a different one after
// each poll.
PGconn* PQconnectStartParams(const char* const* keywords, const char* const* values, int expand_dbname) {
    TVX_LIBPQ(PQconnectStartParams);
    return real(keywords, values, expand_dbname);
}
PostgresPollingStatusType PQconnectPoll(PGconn* conn) {
    TVX_LIBPQ(PQconnectPoll);
    return real(conn);
}
PQconninfoOption* PQconndefaults(void) {
    TVX_LIBPQ(PQconndefaults);
    return real();
}
char* PQcmdTuples(PGresult* res) {
    TVX_LIBPQ(PQcmdTuples);
    return real(res);
}
int PQconnectionNeedsPassword(const PGconn* conn) {
    TVX_LIBPQ(PQconnectionNeedsPassword);
    return real(conn);
}
int PQconnectionUsedPassword(const PGconn* conn) {
    TVX_LIBPQ(PQconnectionUsedPassword);
    return real(conn);
}

}  // extern "C"
