#pragma once
// The engines a store test runs on, one new empty store each: the embedded file, and a database of
// its own on the test run's PostgreSQL server (scripts/pg_test_server.sh).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "PgTestServer.h"
#include "tests/common/TempDir.h"

namespace tvxtest {

struct StoreEngine {
    const char* name;
    // The address of a new, empty store for one test, kept in `folder` where the engine keeps files.
    // Empty with a reason in `skip` when the engine cannot run on this machine.
    std::function<std::string(const tvxtest::TempDir& folder, std::string& skip)> freshAddress;
};

inline void PrintTo(const StoreEngine& e, std::ostream* os) {
    *os << e.name;
}

inline const StoreEngine kEngines[] = {
    {"sqlite",
     [](const tvxtest::TempDir& folder, std::string&) { return "sqlite:" + (folder / "results.db").string(); }},
    {"postgresql",
     [](const tvxtest::TempDir&, std::string& skip) {
         auto dir = pgtest::SharedServer(skip);
         return dir ? pgtest::FreshDatabase(*dir) : std::string();
     }},
};

inline std::string EngineName(const ::testing::TestParamInfo<StoreEngine>& info) {
    return info.param.name;
}

}  // namespace tvxtest
