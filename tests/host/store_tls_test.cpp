// The clinic's server over TLS with sslmode=verify-full, on a server of the test's own with a
// certificate authority made for it: the right host name connects, encrypted; a wrong name, an
// unknown authority, a missing one or a connection without TLS is refused with words a person can
// act on. A server that wants a password gets it from the password file, else from the program's
// prompt, and only there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PgTestServer.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new pgtest::PrivateServer(/*tls=*/true); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->SocketDir()) GTEST_SKIP() << server->Why();
        PgConnection owner(Socket("postgres"));
        database = "tls" + std::to_string(counter++);
        owner.Exec("CREATE DATABASE " + database);
    }
    void TearDown() override { SetPasswordPrompt({}); }

    std::string Socket(const std::string& db) const {
        return "postgresql:///" + db + "?host=" + *server->SocketDir() + "&port=" + server->Port() + "&user=postgres";
    }
    std::string Tcp(const std::string& host, const std::string& user, const std::string& query) const {
        return "postgresql://" + user + "@" + host + ":" + server->Port() + "/" + database + "?" + query;
    }
    static std::string Refusal(const std::string& address) {
        try {
            OpenStore(address);
        } catch (const StoreError& e) {
            return e.what();
        }
        return "";
    }

    static pgtest::PrivateServer* server;
    static int counter;
    std::string database;
};

pgtest::PrivateServer* Tls::server = nullptr;
int Tls::counter = 0;

TEST_F(Tls, VerifyFullConnectsWithTheRightNameAndRefusesAWrongOneOrAnUnknownAuthority) {
    const std::string ca = "sslmode=verify-full&sslrootcert=" + server->AuthorityFile();
    std::unique_ptr<ResultsStore> store = OpenStore(Tcp("localhost", "postgres", ca));
    store->AddPatient("Anna Nowak");
    PgConnection db(Tcp("localhost", "postgres", ca));
    EXPECT_TRUE(db.Exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").Bool(0, 0));
    EXPECT_EQ(db.Exec("SELECT count(*) FROM patients").Int(0, 0), 1);

    struct Case {
        std::string host, query;
        const char* says;
        const char* polish;  // the same, told to a Polish user
    };
    const Case refused[] = {
        {"127.0.0.1", ca, "not made out to the host name in the address",
         "nie jest wystawiony na nazwę hosta z adresu"},
        {"localhost", "sslmode=verify-full&sslrootcert=" + server->OtherAuthorityFile(),
         "not signed by the certificate authority this workstation trusts",
         "nie podpisał urząd certyfikacji, któremu ufa to stanowisko"},
        {"localhost", "sslmode=verify-full&sslrootcert=/nonexistent/root.crt", "there is no certificate authority",
         "brak urzędu certyfikacji"},
        {"localhost", "sslmode=disable", "takes only connections over TLS", "przyjmuje tylko połączenia przez TLS"},
    };
    for (const Case& c : refused) {
        const std::string why = Refusal(Tcp(c.host, "postgres", c.query));
        EXPECT_NE(why.find("cannot connect to the database server: "), std::string::npos) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.host << " " << c.query << ": " << why;
    }
    // In Polish our words alone: the library's own reason is English only.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const Case& c : refused) {
        const std::string why = Refusal(Tcp(c.host, "postgres", c.query));
        EXPECT_NE(why.find("nie można połączyć się z serwerem bazy danych: "), std::string::npos) << why;
        EXPECT_NE(why.find(c.polish), std::string::npos) << c.host << " " << c.query << ": " << why;
        EXPECT_EQ(tvxtest::EnglishWordsIn(why), std::vector<std::string>{}) << why;
    }
}

TEST_F(Tls, AServerThatWantsAPasswordGetsItFromTheProgramsPrompt) {
    PgConnection(Socket(database))
        .Exec("CREATE ROLE nurse" + std::to_string(counter) +
              " LOGIN PASSWORD 'Tajne hasło 7' IN ROLE tvx_password_logins");
    const std::string login = "nurse" + std::to_string(counter);
    const std::string address =
        Tcp("localhost", login, "sslmode=verify-full&sslrootcert=" + server->AuthorityFile() + "&dbname=" + database);

    // No prompt (a script, a test): refused, with where a password goes.
    std::string why = Refusal(address);
    EXPECT_NE(why.find("the server asks for a password"), std::string::npos) << why;
    EXPECT_NE(why.find("~/.pgpass"), std::string::npos) << why;

    struct Asked {
        std::string login, server;
        bool again;
    };
    std::vector<Asked> asked;
    std::vector<std::optional<std::string>> answers = {"zgadywane", "Tajne hasło 7"};
    SetPasswordPrompt([&](const std::string& l, const std::string& s, bool again) -> std::optional<std::string> {
        asked.push_back({l, s, again});
        return answers[std::min(asked.size(), answers.size()) - 1];
    });
    PgConnection db(address);
    EXPECT_EQ(db.Exec("SELECT current_user").Text(0, 0), login);
    ASSERT_EQ(asked.size(), 2u) << "asked again after a wrong password";
    EXPECT_EQ(asked[0].login, login);
    EXPECT_FALSE(asked[0].again);
    EXPECT_TRUE(asked[1].again);
    EXPECT_EQ(asked[0].server, "localhost:" + server->Port() + "/" + database);
    // A connection opened again (after a lost one) uses the password in memory, asking nothing.
    db.Reconnect();
    EXPECT_EQ(asked.size(), 2u);

    // Cancelled, or wrong every time: refused, and the password is in no message.
    answers = {std::nullopt};
    asked.clear();
    why = Refusal(address);
    EXPECT_NE(why.find("none was given"), std::string::npos) << why;
    answers = {"zgadywane"};
    asked.clear();
    why = Refusal(address);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_NE(why.find("did not accept the password"), std::string::npos) << why;
    EXPECT_EQ(why.find("zgadywane"), std::string::npos) << why;

    // A password in the workstation's password file is libpq's to give: nobody is asked.
    tvxtest::TempDir home("tvx_pgpass");
    const std::string pgpass =
        home.Write("pgpass", "localhost:" + server->Port() + ":" + database + ":" + login + ":Tajne hasło 7\n");
    std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setenv("PGPASSFILE", pgpass.c_str(), 1);
    asked.clear();
    answers = {"zgadywane"};
    try {
        PgConnection fromFile(address);
        EXPECT_EQ(fromFile.Exec("SELECT current_user").Text(0, 0), login);
    } catch (const PgError& e) {
        ADD_FAILURE() << e.what();
    }
    unsetenv("PGPASSFILE");
    EXPECT_TRUE(asked.empty()) << "asked for a password the file holds";
}

}  // namespace
