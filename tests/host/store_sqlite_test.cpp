// The embedded engine's own cases: which file an address names, a newer schema, files that are no
// database or a damaged one, a database another program holds, and the modes a new one is made with.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "StoreTestSupport.h"
#include "store/OpenStore.h"
#include "store/Schema.h"
#include "store/SqliteStore.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;
using tvxtest::TempDir;

// Sets an environment variable while the object lives (unset when `value` is null).
class EnvAt {
public:
    EnvAt(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvAt() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    const char* name_;
    std::string old_;
};

// Runs SQL on the file through a connection of the test's own, as another program would.
void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string OpenError(const std::string& address) {
    try {
        OpenStore(address, {200});
    } catch (const StoreError& e) {
        return e.what();
    }
    return "";
}

TEST(SqliteStoreAddress, TheDefaultFileIsInTheUsersDataFolder) {
    TempDir home("tvx_home");
    EnvAt h("HOME", home.Path().c_str());
    {
        EnvAt x("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(DefaultStorePath(), home.Path() + "/.local/share/tevuno/results.db");
        std::unique_ptr<ResultsStore> store = OpenStore("");
        EXPECT_EQ(store->Describe(), "sqlite:" + home.Path() + "/.local/share/tevuno/results.db");
        EXPECT_TRUE(std::filesystem::exists(home / ".local/share/tevuno/results.db"));
    }
    {
        EnvAt x("XDG_DATA_HOME", (home.Path() + "/data").c_str());
        EXPECT_EQ(DefaultStorePath(), home.Path() + "/data/tevuno/results.db");
        EXPECT_EQ(FallbackFileFor(""), home.Path() + "/data/tevuno/results.db.fallback.jsonl");
    }
    {
        EnvAt x("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
        EXPECT_EQ(DefaultStorePath(), home.Path() + "/.local/share/tevuno/results.db");
    }
}

TEST(SqliteStoreAddress, AddressesNameTheirFileOrAreRefusedWithTheReason) {
    TempDir home("tvx_home");
    EnvAt h("HOME", home.Path().c_str());
    EnvAt x("XDG_DATA_HOME", nullptr);
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(SqlitePathOf("sqlite:/a/b/../c.db"), "/a/c.db");
    EXPECT_EQ(SqlitePathOf("sqlite:c.db"), cwd + "/c.db");
    EXPECT_EQ(SqlitePathOf("postgresql://x/y"), "");
    EXPECT_EQ(FallbackFileFor("sqlite:/a/c.db"), "/a/c.db.fallback.jsonl");
    EXPECT_EQ(FallbackFileFor("postgresql://ala:tajne@serwer:5432/wyniki"),
              home.Path() + "/.local/share/tevuno/postgresql___ala_serwer_5432_wyniki.fallback.jsonl");

    EXPECT_EQ(
        FallbackFileFor("postgresql://serwer/wyniki?password=tajne&sslmode=require"),
        home.Path() + "/.local/share/tevuno/postgresql___serwer_wyniki_password_____sslmode_require.fallback.jsonl");

    // What may be shown or named: no password in any form the server's address can take.
    const struct {
        const char* address;
        const char* shown;
    } shown[] = {
        {"postgresql://ala:tajne@serwer:5432/wyniki", "postgresql://ala@serwer:5432/wyniki"},
        {"postgresql://ala@serwer/wyniki", "postgresql://ala@serwer/wyniki"},
        {"postgresql://serwer/wyniki?password=tajne", "postgresql://serwer/wyniki?password=***"},
        {"postgresql://serwer/wyniki?sslmode=require&password=tajne&user=ala",
         "postgresql://serwer/wyniki?sslmode=require&password=***&user=ala"},
        {"postgresql://ala:tajne@/wyniki?host=/run/pg", "postgresql://ala@/wyniki?host=/run/pg"},
        {"host=serwer password=tajne dbname=wyniki", "host=serwer password=*** dbname=wyniki"},
        {"password=tajne", "password=***"},
        {"postgresql://serwer/wyniki?oldpassword=x", "postgresql://serwer/wyniki?oldpassword=x"},
        {"sqlite:/a/c.db", "sqlite:/a/c.db"},
        // libpq reads spaces around the sign and quoted values; so does the masking.
        {"host=serwer password = Sekret123 dbname=wyniki", "host=serwer password = *** dbname=wyniki"},
        {"host=serwer password='Sek ret123' dbname=wyniki", "host=serwer password=*** dbname=wyniki"},
        {"host=serwer password='Sek\\'ret' dbname=wyniki", "host=serwer password=*** dbname=wyniki"},
        {"host=serwer password='tajne'dbname=wyniki", "host=serwer password=*** dbname=wyniki"},
        {"postgresql://ala:Sek%40ret@serwer/wyniki", "postgresql://ala@serwer/wyniki"},
        {"postgresql://serwer/wyniki?pass%77ord=Sekret123", "postgresql://serwer/wyniki?pass%77ord=***"},
        {"postgresql://serwer/wyniki?sslpassword=Sekret123", "postgresql://serwer/wyniki?sslpassword=***"},
        // What libpq cannot read shows nothing from the first mention of a password on.
        {"host=serwer password='Sekret123", "host=serwer ***"},
        {"host=serwer\tpassword='Sekret123", "host=serwer\t***"},
        {"host=serwer\tpassword=://Sekret123", "host=serwer\tpassword=***"},
        {"host=db://:x password=@Sekret123", "host=db://:x password=***"},
        {"mysql://ala:Sekret123@serwer/wyniki", "mysql://ala@serwer/wyniki"},
    };
    for (const auto& c : shown) EXPECT_EQ(WithoutPassword(c.address), c.shown) << c.address;
    // No engine reads past a NUL byte (a damaged setting file): what follows it is not shown either.
    const char withNul[] = "host=serwer password=tajne\0 password = Sekret123";
    EXPECT_EQ(WithoutPassword(std::string(withNul, sizeof withNul - 1)), "host=serwer password=***");
    // A message loses each secret once, whatever the secrets look like; a password of stars is
    // masked like any other, not grown by every mask it meets.
    EXPECT_EQ(WithoutSecretsOf("a Sekret123 b Sekret123", "host=serwer password=Sekret123"), "a *** b ***");
    EXPECT_EQ(WithoutSecretsOf("x*y**z", "password=* password=* sslpassword=* password = *"), "x***y******z");
    // Every message and every file name made from an address keeps its password out.
    const char* secret[] = {"host=serwer password = Sekret123", "host=serwer password='Sek ret123'",
                            "mysql://ala:Sekret123@serwer/wyniki", "postgresql://ala:Sek%zzret123@serwer/wyniki",
                            "postgresql://serwer/wyniki?password=Sekret123&application_name=%zz"};
    for (const char* address : secret) {
        for (const std::string& text : {WithoutPassword(address), OpenError(address), FallbackFileFor(address)}) {
            EXPECT_EQ(text.find("ekret"), std::string::npos) << address << ": " << text;
            EXPECT_EQ(text.find("ret123"), std::string::npos) << address << ": " << text;
        }
    }

    EXPECT_EQ(OpenError("sqlite:"), "the store \"sqlite:\" names no file; use sqlite:FILE");
    EXPECT_EQ(
        OpenError("mysql://ala:tajne@serwer/wyniki"),
        "the store \"mysql://ala@serwer/wyniki\" is of no known kind; use sqlite:FILE or postgresql://HOST/DATABASE");
    // A folder that is missing is made.
    std::string deep = home.Path() + "/a/b/wyniki.db";
    EXPECT_EQ(OpenError("sqlite:" + deep), "");
    EXPECT_TRUE(std::filesystem::exists(deep));
}

// A path without the "sqlite:" prefix names a file as with it: an absolute one, or a relative one
// that has nothing of another kind of address (no ':', no '=').
TEST(SqliteStoreAddress, APathWithoutThePrefixIsTheFileItNames) {
    TempDir folder("tvx_store");
    const std::string file = (folder / "gabinet.db").string();
    OpenStore(file)->AddPatient("Anna Nowak");
    std::unique_ptr<ResultsStore> same = OpenStore("sqlite:" + file);
    EXPECT_TRUE(same->FindPatient("Anna Nowak"));
    EXPECT_EQ(OpenStore(file)->Describe(), "sqlite:" + file);
    EXPECT_EQ(FallbackFileFor(file), file + ".fallback.jsonl");
    EXPECT_EQ(SqlitePathOf(folder.Path() + "/./x/../gabinet.db"), file);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(SqlitePathOf("wyniki.db"), here + "/wyniki.db");
    EXPECT_EQ(SqlitePathOf("dane/wyniki.db"), here + "/dane/wyniki.db");
    // Not paths: the start of another kind of address, or libpq's key=value text.
    for (const char* other : {"postgresql://serwer/wyniki", "mysql://x/y", "c:wyniki.db", "dbname=wyniki"})
        EXPECT_EQ(SqlitePathOf(other), "") << other;
}

// Commands that only read (export, report, store check, the source of store copy) open the store
// without making it: a mistyped path is an error, and no folder or empty database is left behind.
TEST(SqliteStoreAddress, AStoreOpenedOnlyToReadIsNeverMade) {
    TempDir folder("tvx_store");
    StoreOptions reading;
    reading.create = false;
    const std::string missing = (folder / "mistyped/results.db").string();
    for (const std::string& address : {"sqlite:" + missing, missing}) {
        try {
            OpenStore(address, reading);
            ADD_FAILURE() << "a missing store opened: " << address;
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "there is no results database " + missing + " (nothing was ever stored there; check the path)");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "mistyped"));
    // A file that is there but holds no store yet (made by a mistake, empty) stays as it is.
    const std::string empty = folder.Write("empty.db", "");
    try {
        OpenStore(empty, reading);
        ADD_FAILURE() << "an empty file opened as a store";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("holds no results store yet"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    // A store that is there opens as usual.
    const std::string real = (folder / "results.db").string();
    OpenStore(real)->AddPatient("Anna Nowak");
    EXPECT_TRUE(OpenStore(real, reading)->FindPatient("Anna Nowak"));
}

// Health data on a workstation: whatever the user's umask lets others read, a new store's
// folders, its file and the files the engine writes beside it are the owner's alone. A file that
// is there already keeps the mode its owner gave it.
TEST(SqliteStoreAddress, ANewStoreAndItsFoldersAreTheOwnersAloneWhateverTheUmask) {
    namespace fs = std::filesystem;
    auto mode = [](const fs::path& f) {
        std::ostringstream octal;
        octal << std::oct << static_cast<int>(fs::status(f).permissions() & fs::perms::all);
        return octal.str();
    };
    TempDir home("tvx_home");
    EnvAt h("HOME", home.Path().c_str());
    EnvAt x("XDG_DATA_HOME", nullptr);
    const mode_t before = ::umask(0);
    {
        std::unique_ptr<ResultsStore> store = OpenStore("");
        const Patient p = store->AddPatient("Anna Nowak");
        TrainingRecord r = MakeTraining(p.id, 1798200000000);
        store->AddTraining(r);
        const fs::path file = DefaultStorePath();
        for (const fs::path& made : {file.parent_path(), file.parent_path().parent_path(), home / ".local"})
            EXPECT_EQ(mode(made), "700") << made;
        // Looked at while the store is open: the write-ahead log and its index live only then.
        for (const std::string& f : {file.string(), file.string() + "-wal", file.string() + "-shm"}) {
            ASSERT_TRUE(fs::exists(f)) << f;
            EXPECT_EQ(mode(f), "600") << f;
        }
    }
    ::umask(before);
    const std::string shared = (home / "wspolna.db").string();
    OpenStore(shared)->AddPatient("Ewa Kos");
    fs::permissions(shared, fs::perms::group_read, fs::perm_options::add);
    OpenStore(shared)->AddPatient("Anna Nowak");
    EXPECT_EQ(mode(shared), "640");
}

TEST(SqliteStoreAddress, ARegisteredEngineTakesTheAddressesOfItsScheme) {
    TempDir folder("tvx_store");
    std::string seen;
    std::string file = (folder / "behind.db").string();
    RegisterStoreEngine("test-engine:", [&](const std::string& address, const StoreOptions& o) {
        seen = address;
        return std::unique_ptr<ResultsStore>(std::make_unique<SqliteStore>(file, o.busyTimeoutMs));
    });
    std::unique_ptr<ResultsStore> store = OpenStore("test-engine://room-3");
    EXPECT_EQ(seen, "test-engine://room-3");
    EXPECT_EQ(store->Describe(), "sqlite:" + file);
}

TEST(SqliteStore, ADatabaseOfANewerHostIsRefusedAndLeftAsItIs) {
    TempDir folder("tvx_store");
    std::string path = (folder / "results.db").string();
    OpenStore("sqlite:" + path)->AddPatient("Anna Nowak");
    const std::string newer = std::to_string(kStoreSchemaVersion + 1);
    RunSql(path, ("INSERT INTO schema_migrations VALUES (" + newer + ", 'from a newer host', 0)").c_str());
    EXPECT_EQ(OpenError("sqlite:" + path), "the database " + path + " has schema version " + newer +
                                               ", newer than this host knows (" + std::to_string(kStoreSchemaVersion) +
                                               "); it was written by a newer host, use that one");
    RunSql(path, ("DELETE FROM schema_migrations WHERE version = " + newer).c_str());
    EXPECT_TRUE(OpenStore("sqlite:" + path)->FindPatient("Anna Nowak"));
}

TEST(SqliteStore, AFileThatIsNoResultsDatabaseOrADamagedOrWriteProtectedOneIsReportedAtOpening) {
    TempDir folder("tvx_store");
    // A real database with some pages, damaged in the middle of its file.
    std::string good = (folder / "good.db").string();
    {
        std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + good);
        Patient a = store->AddPatient("Anna Nowak");
        for (int i = 0; i < 40; ++i) {
            TrainingRecord r = MakeTraining(a.id, 1798200000000 + i, i);
            store->AddTraining(r);
        }
    }
    RunSql(good, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::string bytes = tvxtest::ReadBytes(good);
    ASSERT_GT(bytes.size(), 4 * 4096u);
    for (size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = static_cast<char>(0x5a);  // two pages of garbage
    std::string damaged = folder.Write("damaged.db", bytes);

    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    std::string foreign = (folder / "foreign.db").string();
    RunSql(foreign, "CREATE TABLE bookmarks (url TEXT)");
    std::string readOnly = (folder / "readonly.db").string();
    OpenStore("sqlite:" + readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    const Case cases[] = {
        {"another program's", foreign, "belongs to another program (it has tables, but none of a results store)"},
        {"text", folder.Write("notes.db", "Wyniki pacjentów, spisane ręcznie.\n"),
         "the file is damaged or is no results database; put the latest backup in its place (made with tevuno-host "
         "store backup FILE)"},
        {"truncated header", folder.Write("short.db", bytes.substr(0, 50)),
         "the file is damaged or is no results database; put the latest backup in its place (made with tevuno-host "
         "store backup FILE)"},
        {"damaged page", damaged, "damaged"},
    };
    if (geteuid() == 0) {
        EXPECT_EQ(OpenError("sqlite:" + readOnly), "");  // root writes whatever the mode says
    } else {
        EXPECT_EQ(
            OpenError("sqlite:" + readOnly),
            "the database " + readOnly + " can only be read (the file, or the disk it is on, is write-protected)");
    }
    for (const Case& c : cases) {
        std::string error = OpenError("sqlite:" + c.path);
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // What to do, not the library's findings.
        if (std::string(c.name) != "another program's") {
            EXPECT_NE(error.find("tevuno-host store backup"), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_EQ(error.find("btreeInitPage"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find("malformed"), std::string::npos) << c.name << ": " << error;
    }
    // A Polish user is told the same in Polish, with the same advice.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const Case& c : cases) {
        std::string error = OpenError("sqlite:" + c.path);
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(tvxtest::EnglishWordsIn(error), std::vector<std::string>{}) << c.name << ": " << error;
        if (std::string(c.name) != "another program's") {
            EXPECT_NE(error.find("(zrobioną poleceniem tevuno-host store backup PLIK)"), std::string::npos)
                << c.name << ": " << error;
        }
    }
}

TEST(SqliteStore, ADatabaseAnotherProgramHoldsRefusesTheWriteAfterTheTimeoutAndTakesItAfterwards) {
    TempDir folder("tvx_store");
    std::string path = (folder / "results.db").string();
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + path, {200});
    Patient a = store->AddPatient("Anna Nowak");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    TrainingRecord r = MakeTraining(a.id, 1798200000000);
    try {
        store->AddTraining(r);
        ADD_FAILURE() << "the write went through a held database";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("another program holds the database"), std::string::npos) << e.what();
    }
    EXPECT_EQ(r.id, 0);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(store->AddTraining(r), AddOutcome::Stored);
    EXPECT_EQ(store->History(a.id).size(), 1u);
}

}  // namespace
