// The workstation's store setting: --store wins, else the setting file's address, else the default.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "store/StoreConfig.h"
#include "tests/common/TempDir.h"

namespace {

// Points the configuration folder at an empty temporary one, checks the answer with no file there,
// then rewrites the same setting file for each case and resolves it without and with a
// command-line address.
TEST(StoreConfig, TheCommandLineWinsThenTheSettingFileThenTheEmbeddedDefault) {
    tvxtest::TempDir config{"tvx_storeconf"};
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    EXPECT_EQ(StoreConfigFile(), config.Path() + "/tevuno/store");
    EXPECT_EQ(ResolveStoreAddress(""), "") << "no file: the embedded database";

    struct Case {
        const char* file;
        const char* address;
    };
    // In the second case the comment and the blank line are passed over, the spaces and \r are
    // trimmed, and the first address wins over the sqlite one below it.
    const Case cases[] = {
        {"postgresql://terapia@serwer/tevuno\n", "postgresql://terapia@serwer/tevuno"},
        {"# the clinic's server\n\n  postgresql://serwer/tevuno  \r\nsqlite:/ignored.db\n",
         "postgresql://serwer/tevuno"},
        {"# nothing but a comment\n", ""},
        {"", ""},
    };
    // Made only now, since the no-file check above needs the setting file to be absent.
    std::filesystem::create_directories(config / "tevuno");
    for (const Case& c : cases) {
        config.Write("tevuno/store", c.file);
        EXPECT_EQ(ResolveStoreAddress(""), c.address) << c.file;
        EXPECT_EQ(ResolveStoreAddress("sqlite:/own.db"), "sqlite:/own.db");
    }
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
