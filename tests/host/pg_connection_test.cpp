// The libpq layer against the real test server: values only ever travel as parameters, so any
// text or byte comes back as it went; failures arrive as StoreError, a lost connection marked so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "PgTestServer.h"
#include "store/StoreInterrupt.h"

namespace {

// Gives each test a database of its own with an empty table t, so row counts such as the 5 and the
// 1 below hold whatever ran before. The columns each serve a kind of value: s takes text or NULL,
// b raw bytes, d doubles, and i is unique so that a second equal number is refused.
class PgConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto dir = pgtest::SharedServer(why);
        // A skip in SetUp also skips the test body, so no test reaches db while it is still empty.
        if (!dir) GTEST_SKIP() << why;
        socketDir = *dir;
        db.emplace(pgtest::FreshDatabase(socketDir));
        db->Exec(
            "CREATE TABLE t (k serial PRIMARY KEY, s text, b bytea, d double precision, "
            "i bigint UNIQUE)");
    }
    std::string socketDir;
    // Optional because the address is known only once SetUp has a server; emplace then opens the
    // connection.
    std::optional<PgConnection> db;
};

struct TextCase {
    const char* what;
    std::string text;
};

TEST_F(PgConnectionTest, TextsAndBytesComeBackAsTheyWent) {
    const TextCase cases[] = {
        {"a quote that would end an SQL literal", "x'); DROP TABLE t; --"},
        {"backslashes and a dollar quote", "C:\\dane\\$$ $1 \\x00"},
        {"Polish letters", "Zoë Łęcka, żółw, gęś"},
        {"empty", ""},
        {"long", std::string(200000, 'w')},
    };
    for (const auto& c : cases) {
        // The explicit length 4 keeps the leading zero byte, which would otherwise end the literal
        // at once. The other three bytes are not valid UTF-8, so they can only go into the bytea
        // column, as PgParam::Bytes.
        std::string bytes = c.text + std::string("\0\x81\xff\x98", 4);
        auto r = db->Exec("INSERT INTO t (s, b) VALUES ($1, $2) RETURNING k", {c.text, PgParam::Bytes(bytes)});
        ASSERT_EQ(r.Rows(), 1) << c.what;
        // Reads the row in a second statement by the key RETURNING gave, so the values have been
        // through the table.
        auto back = db->Exec("SELECT s, b FROM t WHERE k = $1", {r.Int(0, 0)});
        EXPECT_EQ(back.Text(0, 0), c.text) << c.what;
        EXPECT_EQ(back.Bytes(0, 1), bytes) << c.what;
    }
    // One row for each of the five cases; had the quote in the first text ended a literal, the
    // table would be gone.
    EXPECT_EQ(db->Exec("SELECT count(*) FROM t").Int(0, 0), 5) << "the table survived every text";
}

TEST_F(PgConnectionTest, NullStaysApartFromEmpty) {
    // A default PgParam is NULL and an empty string is a value. The serial key numbers them in
    // this order, which ORDER BY k relies on.
    db->Exec("INSERT INTO t (s) VALUES ($1), ($2)", {PgParam(), std::string()});
    auto r = db->Exec("SELECT s FROM t ORDER BY k");
    EXPECT_TRUE(r.IsNull(0, 0));
    EXPECT_FALSE(r.IsNull(1, 0));
}

TEST_F(PgConnectionTest, NumbersComeBackExactly) {
    // Values that lose digits when printed short: 3.1f widened to double is about 3.0999999046,
    // and a full double can need 17 significant digits. The comparison below is exact, without a
    // tolerance.
    const double values[] = {
        0.1, 46378.123456789, 1e-300, -0.0125, double(41.5f), double(3.1f), std::numeric_limits<double>::max()};
    for (double v : values) {
        auto r = db->Exec("INSERT INTO t (d) VALUES ($1) RETURNING d", {PgParam(v)});
        EXPECT_EQ(r.Double(0, 0), v);
    }
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a path through double would bring
    // back ...992.
    auto r = db->Exec("INSERT INTO t (i) VALUES ($1) RETURNING i", {PgParam(int64_t{-9007199254740993})});
    EXPECT_EQ(r.Int(0, 0), int64_t{-9007199254740993});
}

TEST_F(PgConnectionTest, ServerRefusalsAreStoreErrorsWithTheirState) {
    db->Exec("INSERT INTO t (i) VALUES ($1)", {int64_t{7}});
    try {
        db->Exec("INSERT INTO t (i) VALUES ($1)", {int64_t{7}});
        FAIL() << "a second row with the same unique value was accepted";
    } catch (const PgError& e) {
        // 23505 is PostgreSQL's state for a unique violation, which callers can test without
        // reading the message.
        EXPECT_EQ(e.sqlState, "23505");
        EXPECT_FALSE(e.connectionLost);
        EXPECT_NE(std::string(e.what()).find("duplicate key"), std::string::npos) << e.what();
    }
    EXPECT_THROW(db->Exec("SELEC 1"), StoreError);
    EXPECT_TRUE(db->Healthy()) << "a refused statement leaves the connection usable";
    EXPECT_EQ(db->Exec("SELECT 1").Int(0, 0), 1);
}

TEST_F(PgConnectionTest, ATransactionLeftWithoutCommitIsRolledBack) {
    {
        // The inner block ends tx's life before the count; leaving it without Commit is what
        // undoes the insert.
        PgTransaction tx(*db);
        db->Exec("INSERT INTO t (i) VALUES (1)");
    }
    EXPECT_EQ(db->Exec("SELECT count(*) FROM t").Int(0, 0), 0);
    {
        PgTransaction tx(*db);
        db->Exec("INSERT INTO t (i) VALUES (2)");
        tx.Commit();
    }
    EXPECT_EQ(db->Exec("SELECT count(*) FROM t").Int(0, 0), 1);
}

TEST_F(PgConnectionTest, ALostConnectionIsMarkedAndCanBeOpenedAgain) {
    int64_t pid = db->Exec("SELECT pg_backend_pid()").Int(0, 0);
    // Another session ends this backend, so db learns of the loss only at its next statement.
    PgConnection other(db->Describe() + "&user=postgres");
    other.Exec("SELECT pg_terminate_backend($1)", {pid});
    try {
        db->Exec("SELECT 1");
        FAIL() << "a statement on a terminated connection succeeded";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.connectionLost) << e.what();
    }
    EXPECT_FALSE(db->Healthy());
    db->Reconnect();
    EXPECT_EQ(db->Exec("SELECT 1").Int(0, 0), 1);
}

TEST(PgConnection, NoServerBehindTheSocketIsAClearError) {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/tvx-nopg.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    try {
        PgConnection c(pgtest::Address(tmpl, "x"));
        FAIL() << "connected to a folder without a server";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.connectionLost);
        EXPECT_NE(std::string(e.what()).find("cannot connect to the database server"), std::string::npos) << e.what();
    }
    rmdir(tmpl);
}

// A server whose processes are stopped (SIGSTOP) while the kernel keeps its socket: connecting
// and statements are given up by the connection's own limits, and the host's interrupt ends a wait
// at once. The server then goes on as if nothing happened.
class FrozenServer : public ::testing::Test {
protected:
    // A private server, since stopping a shared one would stall the other tests that use it.
    void SetUp() override {
        if (!server.SocketDir()) GTEST_SKIP() << server.Why();
        address = pgtest::FreshDatabase(*server.SocketDir());
    }
    // Runs also after a failed ASSERT, so the server's processes are never left stopped when it is
    // taken down.
    void TearDown() override {
        if (server.SocketDir()) server.Thaw();
    }
    // The connection's failure, or "" when the call succeeded.
    template <class Call>
    static std::string Failure(Call&& call) {
        // Only PgError is caught, so an exception of another kind still fails the test. A call
        // that unexpectedly succeeds gives "", in which the callers' find for their message fails.
        try {
            call();
        } catch (const PgError& e) {
            EXPECT_TRUE(e.connectionLost) << e.what();
            return e.what();
        }
        return "";
    }
    pgtest::PrivateServer server;
    std::string address;
};

TEST_F(FrozenServer, AStatementAndAConnectionAreGivenUpAndTheServerServesAgainWhenItGoesOn) {
    // Opened before the freeze, so that the statement is what has to time out and not the
    // connecting. The -1 stands where the next test passes the interrupt's descriptor: no
    // interrupt here.
    PgConnection open(address, PgLimits{1000, -1});
    ASSERT_TRUE(server.Freeze());
    std::string statement = Failure([&] { open.Exec("SELECT 1"); });
    EXPECT_NE(statement.find("did not answer within 2 s"), std::string::npos) << statement;
    EXPECT_FALSE(open.Healthy());
    std::string connecting = Failure([&] { PgConnection fresh(address + "&connect_timeout=2"); });
    EXPECT_NE(connecting.find("cannot connect to the database server: it did not answer within 2 s"), std::string::npos)
        << connecting;

    ASSERT_TRUE(server.Thaw());
    open.Reconnect();
    EXPECT_EQ(open.Exec("SELECT 1").Int(0, 0), 1);
}

TEST_F(FrozenServer, TheInterruptEndsAWaitAtOnce) {
    StoreInterrupt interrupt;
    // Limits far longer than the test: only the interrupt can end these waits.
    PgConnection open(address, PgLimits{600000, interrupt.Fd()});
    ASSERT_TRUE(server.Freeze());
    // The 300 ms let the main thread get into its wait first, so the interrupt has to end a wait
    // already begun.
    std::thread raise([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        interrupt.Raise();
    });
    std::string statement = Failure([&] { open.Exec("SELECT 1"); });
    // Joined before the thread object goes out of scope, as destroying a joinable std::thread ends
    // the program.
    raise.join();
    EXPECT_NE(statement.find("the host stopped waiting"), std::string::npos) << statement;
    // The interrupt is not raised a second time: it is still up from before, and that alone must
    // end this wait too.
    std::string connecting = Failure([&] {
        PgConnection fresh(address + "&connect_timeout=600", PgLimits{600000, interrupt.Fd()});
    });
    EXPECT_NE(connecting.find("the host stopped waiting"), std::string::npos) << connecting;
}

}  // namespace
