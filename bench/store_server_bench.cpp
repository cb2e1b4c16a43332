// The clinic server's store against its floor: how many trainings a second one writer stores
// through PostgresStore, against one INSERT of the same row per transaction sent by psql (the
// least a client can do for a training it must not lose: one statement, one round trip, one
// commit). Both on one private server, in alternating rounds; the best round of each counts.
//
//   store_server_bench SOCKET_FOLDER [TRAININGS]
//
// prints "pg_store_1 ratio=X" (the floor's rate / the store's; 1 is the floor) and both rates.
// SOCKET_FOLDER is the Unix socket folder of a server started with scripts/pg_test_server.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>

#include "StoreTraining.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Address(const std::string& socketFolder, const std::string& database) {
    return "postgresql:///" + database + "?host=" + socketFolder + "&user=postgres";
}

// A value written as an SQL literal of the column's type.
std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}
template <class Field>
std::string Literal(const Field& v) {
    if constexpr (std::is_floating_point_v<Field>) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(v));
        return buf;
    } else {
        return std::to_string(v);
    }
}
std::string BytesLiteral(const std::string& bytes) {
    std::string out = "'\\x";
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out + "'::bytea";
}

// The floor's statement for a training: the same row, one INSERT.
std::string Insert(const TrainingRecord& r, int32_t number) {
    std::string columns, values;
    VisitTrainingColumns(r, [&](const char* name, const char*, const auto& field) {
        columns += std::string(name) + ", ";
        values += Literal(field) + ", ";
    });
    return "INSERT INTO trainings (" + columns + "script_raw, props_raw, training_number, stored_unix_ms) VALUES (" +
           values + BytesLiteral(r.scriptRaw) + ", " + BytesLiteral(r.propsRaw) + ", " + std::to_string(number) +
           ", 0);\n";
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_server_bench SOCKET_FOLDER [TRAININGS]\n");
        return 2;
    }
    const std::string socket = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    try {
        PgConnection admin(Address(socket, "postgres"));
        admin.Exec("DROP DATABASE IF EXISTS store_bench");
        admin.Exec("CREATE DATABASE store_bench");
        const std::string address = Address(socket, "store_bench");
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        const int64_t patient = store->AddPatient("Anna Nowak").id;
        double best = 0, floor = 0;
        int64_t n = 0;
        for (int round = 0; round < 4; ++round) {
            // The store: one training after another, as one workstation stores them.
            Clock::time_point t0 = Clock::now();
            for (int i = 0; i < count; ++i) {
                TrainingRecord r = BenchTraining(patient, n++, "gabinet-1");
                store->AddTraining(r);
            }
            best = std::max(best, count / Seconds(t0));
            // The floor: the same rows as single INSERTs, one per transaction, from psql.
            const std::string file = "/tmp/store_server_bench_" + std::to_string(round) + ".sql";
            {
                std::ofstream sql(file);
                for (int i = 0; i < count; ++i, ++n)
                    sql << Insert(BenchTraining(patient, n, "gabinet-2"), static_cast<int32_t>(1000000 + n));
            }
            const std::string psql = "psql -X -q -v ON_ERROR_STOP=1 -h '" + socket +
                                     "' -U postgres -d store_bench -f " + file + " >/dev/null";
            t0 = Clock::now();
            if (std::system(psql.c_str()) != 0) throw StoreError("psql failed: " + psql);
            floor = std::max(floor, count / Seconds(t0));
            std::remove(file.c_str());
        }
        store.reset();
        admin.Exec("DROP DATABASE store_bench");
        std::printf("pg_store_1 ratio=%.2f\n", floor / best);
        std::printf("# %d trainings a round: the store %.0f/s, one INSERT per transaction through psql %.0f/s\n", count,
                    best, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_server_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
