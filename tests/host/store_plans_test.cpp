// Goals and notes in the store, the same on both engines, and on their way through the journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RefusingStore.h"
#include "StoreEngines.h"
#include "StoreTestSupport.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"

namespace {

// Sets the fields a caller decides and leaves the id and the times of storing and removal to the
// store. The values are distinct, so a field lost or swapped on the way shows when whole goals are
// compared.
Goal MakeGoal(const Patient& p, const std::string& key) {
    Goal g;
    g.key = key;
    g.patientId = p.id;
    g.patientName = p.name;
    g.measure = GoalMeasure::Reaction;
    g.threshold = 2.75;
    g.level = 3;
    g.kind = LevelKind::Collections;
    g.inARow = 2;
    g.fromDay = "2027-01-04";
    g.targetDay = "2027-02-28";
    g.workstation = "gabinet-2";
    g.madeUnixMs = 1798900000000;
    return g;
}

// The caller gives the time the note was made, because the tests need notes that are stored in a
// different order from the one they were made in.
TrainingNote MakeNote(const Patient& p, const std::string& key, const std::string& training, const std::string& text,
                      int64_t made) {
    TrainingNote n;
    n.key = key;
    n.trainingKey = training;
    n.patientId = p.id;
    n.patientName = p.name;
    n.text = text;
    n.workstation = "gabinet-1";
    n.madeUnixMs = made;
    return n;
}

// Starts each test with two patients, so that what is asked for one can be checked to leave out
// what belongs to the other.
class Plans : public ::testing::TestWithParam<tvxtest::StoreEngine> {
protected:
    void SetUp() override {
        std::string skip;
        address = GetParam().freshAddress(folder, skip);
        // Skipping here also leaves the two patients unset, which is harmless because the test
        // body does not run then.
        if (address.empty()) GTEST_SKIP() << skip;
        store = OpenStore(address);
        ala = store->AddPatient("Ala Kot");
        ola = store->AddPatient("Ola Lis");
    }
    tvxtest::TempDir folder{"tvx_plans"};
    std::string address;
    std::unique_ptr<ResultsStore> store;
    Patient ala, ola;
};

TEST_P(Plans, AGoalComesBackWholeIsStoredOnceAndARemovedOneKeepsItsRow) {
    Goal first = MakeGoal(ala, "goal|gabinet-2|1");
    EXPECT_EQ(store->AddGoal(first), AddOutcome::Stored);
    // AddGoal writes the new id and the time of storing back into the goal it was given, so first
    // can serve below as the expected value.
    EXPECT_GT(first.id, 0);
    EXPECT_GT(first.storedUnixMs, 0);
    Goal again = MakeGoal(ala, "goal|gabinet-2|1");
    again.threshold = 9;  // the same key is the same goal, whatever else it says
    EXPECT_EQ(store->AddGoal(again), AddOutcome::AlreadyStored);
    // The goal offered again gets the id of the row already there, so the caller can go on as if
    // it had been stored now.
    EXPECT_EQ(again.id, first.id);
    // The second goal takes the other choices: another measure, any kind of level and no target
    // day, which must come back as an empty text.
    Goal second = MakeGoal(ala, "goal|gabinet-2|2");
    second.measure = GoalMeasure::Share;
    second.threshold = 80;
    second.kind = LevelKind::Any;
    second.targetDay = "";
    store->AddGoal(second);
    Goal olas = MakeGoal(ola, "goal|gabinet-2|3");
    store->AddGoal(olas);

    std::vector<Goal> goals = store->Goals(ala.id);
    ASSERT_EQ(goals.size(), 2u);
    // The copy has the id and the time that AddGoal filled in, so the comparison covers the
    // store's own fields too.
    Goal expected = first;
    expected.patientName = "";  // the store keeps the patient, not the name
    EXPECT_EQ(goals[0], expected);
    EXPECT_EQ(goals[1].measure, GoalMeasure::Share);
    EXPECT_EQ(goals[1].kind, LevelKind::Any);
    EXPECT_EQ(goals[1].targetDay, "");

    // Removing is repeatable: the second call also returns true but keeps the time of the first.
    // False is left for a key the store does not know.
    EXPECT_TRUE(store->RemoveGoal(first.key));
    const int64_t removedAt = store->Goals(ala.id, true)[0].removedUnixMs;
    EXPECT_GT(removedAt, 0);
    EXPECT_TRUE(store->RemoveGoal(first.key));
    EXPECT_EQ(store->Goals(ala.id, true)[0].removedUnixMs, removedAt);
    EXPECT_FALSE(store->RemoveGoal("goal|nowhere|0"));
    // Without the second argument a removed goal is left out; with true, as above, its row is
    // still listed.
    ASSERT_EQ(store->Goals(ala.id).size(), 1u);
    EXPECT_EQ(store->Goals(ala.id)[0].key, second.key);
    EXPECT_EQ(store->Goals(ola.id).size(), 1u);

    // Only two patients exist, so 999 is nobody's number. The goal must be refused, not stored
    // without an owner.
    Goal orphan = MakeGoal(ala, "goal|gabinet-2|4");
    orphan.patientId = 999;
    EXPECT_THROW(store->AddGoal(orphan), StoreError);
    // The two are the removed goal and the second one; neither the repeated key nor the refused
    // orphan added a row.
    EXPECT_EQ(store->Goals(ala.id, true).size(), 2u);
}

TEST_P(Plans, TheNewestNoteMadeOfATrainingStandsAndAnEmptyOneClearsIt) {
    TrainingNote first = MakeNote(ala, "note|1", "t-1", "Dobrze się skupiała.", 1000);
    EXPECT_EQ(store->AddNote(first), AddOutcome::Stored);
    TrainingNote again = first;
    EXPECT_EQ(store->AddNote(again), AddOutcome::AlreadyStored);
    EXPECT_EQ(again.id, first.id);
    // An edit made later but arriving first (it was typed on a room whose note came late).
    TrainingNote edited = MakeNote(ala, "note|2", "t-1", "Zmęczona po 10 minutach; „kot” i „kos” mylone.", 3000);
    // Stored after the edit but made before it, at 2000 against 3000, so it must not replace the
    // edit. Taking the last one stored would get this wrong.
    TrainingNote late = MakeNote(ala, "note|3", "t-1", "pierwsza wersja z innego gabinetu", 2000);
    store->AddNote(edited);
    store->AddNote(late);
    TrainingNote other = MakeNote(ala, "note|4", "t-2", "Krótko.", 1500);
    store->AddNote(other);
    TrainingNote cleared = MakeNote(ala, "note|5", "t-3", "do usunięcia", 1000);
    store->AddNote(cleared);
    // Made at 1100, after the note of 1000 on the same training, so it is the one that stands;
    // being empty, it takes t-3 out of the list altogether.
    TrainingNote clearing = MakeNote(ala, "note|6", "t-3", "", 1100);
    store->AddNote(clearing);
    TrainingNote olas = MakeNote(ola, "note|7", "t-9", "Ola", 1000);
    store->AddNote(olas);

    const std::vector<TrainingNote> notes = store->Notes(ala.id);
    // Six notes of this patient come down to two: the one made at 3000 for t-1 and the only one
    // for t-2.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].trainingKey, "t-1");
    EXPECT_EQ(notes[0].text, "Zmęczona po 10 minutach; „kot” i „kos” mylone.");
    EXPECT_EQ(notes[0].key, "note|2");
    EXPECT_EQ(notes[1].trainingKey, "t-2");
    EXPECT_EQ(store->Notes(ola.id).size(), 1u);
    // The training key is one in use, so the unknown patient is what the store has to refuse.
    TrainingNote orphan = MakeNote(ala, "note|8", "t-1", "x", 1);
    orphan.patientId = 999;
    EXPECT_THROW(store->AddNote(orphan), StoreError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Plans, ::testing::ValuesIn(tvxtest::kEngines), tvxtest::EngineName);

// The store and its journal are built from one address, so a test can fill the journal while the
// store refuses and later import it into the same database.
class PlansInTheJournal : public ::testing::Test {
protected:
    std::string Address() const { return "sqlite:" + (folder / "results.db").string(); }
    // The journal's path is worked out from the store's address, and the state folder is kept
    // apart from the database's folder.
    FallbackJournal Journal() const { return FallbackJournal(FallbackFileFor(Address()), {(state / "").string()}); }
    tvxtest::TempDir folder{"tvx_plans_journal"};
    tvxtest::TempDir state{"tvx_plans_state"};
};

TEST_F(PlansInTheJournal, GoalsAndNotesTheStoreRefusedWaitAndArriveOnceWithTheirPatient) {
    std::unique_ptr<ResultsStore> real = OpenStore(Address());
    Patient ala = real->AddPatient("Ala Kot");
    FallbackJournal journal = Journal();
    // The store takes no training now; goals and notes go through the same journal: the store that
    // refuses everything here is one that cannot be reached.
    class Unreachable : public RefusingStore {
    public:
        using RefusingStore::RefusingStore;
        // Goals and notes reach a store through these three calls. Each throws without passing
        // anything to the real store, which is why that store can be checked to be empty
        // afterwards.
        AddOutcome AddGoal(Goal&) override { throw StoreError("the server is out of reach", true); }
        bool RemoveGoal(const std::string&) override { throw StoreError("the server is out of reach", true); }
        AddOutcome AddNote(TrainingNote&) override { throw StoreError("the server is out of reach", true); }
    } unreachable(*real);

    JournalRecord goal = GoalChange{"goal|gabinet-1|a", false, MakeGoal(ala, "goal|gabinet-1|a")};
    // The removal is made from the goal just built, so both entries carry the same key and the
    // removal finds its goal on import.
    JournalRecord removal = RemovalOf(std::get<GoalChange>(goal).goal);
    JournalRecord kept = GoalChange{"goal|gabinet-1|b", false, MakeGoal(ala, "goal|gabinet-1|b")};
    JournalRecord note = MakeNote(ala, "note|gabinet-1|c", "gabinet-1|1798200000000|1|1", "Notatka: ćwiczyła pary.", 5);
    // The entries are kept in this order, and the goal must come before its removal: RemoveGoal
    // does not find a key that was never stored. Pointers are used so that the originals, not
    // copies, are compared with the journal below.
    for (JournalRecord* r : {&goal, &removal, &kept, &note}) {
        const KeepOutcome k = KeepEntry(&unreachable, journal, *r);
        EXPECT_EQ(k.where, KeptIn::Fallback);
        // The outcome also carries what the store said, so falling back to the journal does not
        // hide the failure.
        EXPECT_FALSE(k.storeError.empty());
    }
    const std::vector<JournalEntry> pending = journal.Pending();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].record, goal);
    EXPECT_EQ(pending[1].record, removal);
    EXPECT_EQ(pending[3].record, note);
    EXPECT_TRUE(real->Goals(ala.id, true).empty());

    // Meanwhile the patient was renamed: the entries find her by her number.
    real->RenamePatient(ala.id, "Alicja Kot");
    const ImportReport report = journal.ImportInto(*real);
    EXPECT_TRUE(report.failure.empty()) << report.failure;
    // The count is of entries, not of rows: two goals, one removal and one note make 4.
    EXPECT_EQ(report.plans, 4);
    EXPECT_TRUE(journal.Pending().empty());
    const std::vector<Goal> goals = real->Goals(ala.id, true);
    // The removal marked the first goal and added no row, so three goal entries leave two goals.
    ASSERT_EQ(goals.size(), 2u);
    EXPECT_GT(goals[0].removedUnixMs, 0);
    EXPECT_EQ(goals[1].removedUnixMs, 0);
    ASSERT_EQ(real->Notes(ala.id).size(), 1u);
    EXPECT_EQ(real->Notes(ala.id)[0].text, "Notatka: ćwiczyła pary.");

    // Offered once more (a host killed before the marks): nothing is stored twice.
    for (JournalRecord* r : {&goal, &note}) journal.Append(*r);
    // The goal comes again without its removal, and both keys are already stored, so the import
    // meets them as known and adds no rows.
    journal.ImportInto(*real);
    EXPECT_EQ(real->Goals(ala.id, true).size(), 2u);
    EXPECT_EQ(real->Notes(ala.id).size(), 1u);

    // With the store there, an entry goes straight in and leaves nothing waiting.
    JournalRecord straight = MakeNote(ala, "note|gabinet-1|d", "t-2", "od razu", 6);
    // Through the same KeepEntry call, the outcome now names the store because the real one
    // accepts the note.
    EXPECT_EQ(KeepEntry(real.get(), journal, straight).where, KeptIn::Store);
    EXPECT_TRUE(journal.Pending().empty());
    // This note is for another training, t-2, so it stands beside the earlier one instead of
    // replacing it.
    EXPECT_EQ(real->Notes(ala.id).size(), 2u);
}

}  // namespace
