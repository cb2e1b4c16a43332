// Choosing a patient by name (--patient) in rooms that share one server: several hosts asking for
// the same new patient at once all get the one patient, none fails.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PgTestServer.h"
#include "session/Patients.h"
#include "store/OpenStore.h"
#include "store/PatientName.h"
#include "tests/common/TempDir.h"

namespace {

// --patient NAME with a name some part of the system could not show: refused with the reason in
// the command line's words, and no patient is added (a stored one would stop every later start).
TEST(ChoosePatient, ANameThatCannotBeShownEverywhereIsRefusedAndNothingIsAdded) {
    tvxtest::TempDir dir{"tvx_patients"};
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + (dir / "results.db").string());
    for (const std::string& name : {std::string("Olga Коваль"), std::string("Anna \xE2\x80\x8BNowak"),
                                    std::string("Anna \xB3ucja"), std::string(300, 'a')}) {
        try {
            ChoosePatient(*store, name);
            ADD_FAILURE() << "chose " << name;
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()), "--patient: " + NameFaultText(CheckPatientName(name)));
        }
    }
    EXPECT_TRUE(store->Patients("", true).empty());
    std::string why;
    EXPECT_EQ(CleanPatientName("Olga Коваль", why), "");
    EXPECT_EQ(why, NameFaultWords(CheckPatientName("Olga Коваль")));
    EXPECT_EQ(CleanPatientName(" Zoë  Łęcka ", why), "Zoë Łęcka");
}

TEST(ChoosePatient, RoomsAskingForTheSameNewPatientAtOnceAllGetTheOne) {
    TVX_PG_SERVER_OR_SKIP(dir);
    const std::string address = pgtest::FreshDatabase(dir);
    OpenStore(address);  // the schema, before the rooms race for the patient
    constexpr int kRooms = 6;
    for (int round = 0; round < 5; ++round) {
        const std::string name = "Jan Kos " + std::to_string(round);
        std::vector<std::unique_ptr<ResultsStore>> stores;
        for (int i = 0; i < kRooms; ++i) stores.push_back(OpenStore(address));
        std::atomic<int> ready{0};
        std::vector<int64_t> ids(kRooms, 0);
        std::vector<std::string> errors(kRooms);
        std::vector<std::thread> rooms;
        for (int i = 0; i < kRooms; ++i) {
            rooms.emplace_back([&, i] {
                ++ready;
                while (ready < kRooms) std::this_thread::yield();
                try {
                    ids[i] = ChoosePatient(*stores[i], name).id;
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        }
        for (auto& t : rooms) t.join();
        for (int i = 0; i < kRooms; ++i) {
            EXPECT_EQ(errors[i], "") << name;
            EXPECT_EQ(ids[i], ids[0]) << name;
        }
    }
    EXPECT_EQ(OpenStore(address)->Patients().size(), 5u);
}

}  // namespace
