// Who may read what on the clinic's server, kept by PostgreSQL itself: two therapists' logins and
// an administrator's, made by `store grant`, on a real server. Each therapist's host, psql and
// handwritten SQL see and change only that therapist's patients; the administrator sees all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "cli/PatientCommand.h"
#include "cli/StoreCommand.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/Trail.h"

namespace {

using tvxtest::MakeTraining;

// Drives the grant and patient commands in-process, catching their exit code and printed text in
// an Outcome, and compares them with what the same logins get through OpenStore, PgConnection and
// psql. The Access fixture builds the state each test starts from: a fresh database, three granted
// logins, then three patients with one training, one answer and one settings text each. The logins
// must be granted before As() can open a store under them, and the patients must exist before they
// can be assigned. Expected counts in the tests rest on that fixture, so adding a row there
// changes them.
struct Outcome {
    int code;
    std::string out, err;
};

// Takes over the stream: it reads from the start, since writing left the position at the end, and
// closes it. Call it once per stream and only after the command has returned.
std::string Slurp(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Runs a store command with `typed` as its standard input. With the default empty text the command
// meets end of input at once, which the missing password case relies on.
Outcome Store(const std::vector<std::string>& args, const std::string& typed = "") {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    std::fputs(typed.c_str(), in);
    // Without this the command would start reading behind the typed text and find nothing.
    std::rewind(in);
    int code = RunStoreCommand(args, out, err, in);
    std::fclose(in);
    return {code, Slurp(out), Slurp(err)};
}

Outcome Patients(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = RunPatientCommand(args, out, err, nullptr);
    return {code, Slurp(out), Slurp(err)};
}

// Keeps the order of the list, so comparisons with it check the sorting by name as well as who is
// listed.
std::vector<std::string> Names(const std::vector<Patient>& patients) {
    std::vector<std::string> names;
    for (const Patient& p : patients) names.push_back(p.name);
    return names;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Logins are the whole server's, not one database's: each test's own names.
std::string Login(const std::string& who) {
    // The process id keeps two runs on one server apart, the counter keeps logins within a run
    // apart: a first call with "thera" in process 4711 gives "thera_4711_0".
    static std::atomic<int> counter{0};
    return who + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

class Access : public ::testing::Test {
protected:
    // Skips the test when no server can be had. A failed ASSERT here ends the setup, and
    // GoogleTest then does not run the test's body.
    void SetUp() override {
        std::string why;
        auto dir = pgtest::SharedServer(why);
        if (!dir) GTEST_SKIP() << why;
        socketDir = *dir;
        owner = pgtest::FreshDatabase(socketDir);
        database = owner.substr(owner.find(":///") + 4, owner.find('?') - owner.find(":///") - 4);
        // Pointers to the members let the loop fill them in. The login's stem is five characters
        // of the flag after its dashes: "thera" or "admin".
        for (auto [login, flag] : {std::pair{&anna, "--therapist"}, {&ewa, "--therapist"}, {&boss, "--admin"}}) {
            *login = Login(std::string(flag).substr(2, 5));
            Outcome g = Store({"grant", flag, *login, "--store", owner});
            ASSERT_EQ(g.code, 0) << g.err;
            ASSERT_TRUE(Has(g.out, "the login was made")) << g.out;
        }
        // The administrator adds three patients and gives one to each therapist.
        auto admin = OpenStore(As(boss));
        annas = admin->AddPatient("Anna Nowak");
        ewas = admin->AddPatient("Ewa Kos");
        nobodys = admin->AddPatient("Bartosz Żak");
        admin->AssignTherapist(annas.id, anna);
        admin->AssignTherapist(ewas.id, ewa);
        for (const Patient& p : {annas, ewas, nobodys}) {
            // Start time and number both follow from the patient's id, so the three trainings
            // differ.
            TrainingRecord r = MakeTraining(p.id, 1798200000000 + p.id * 1000, static_cast<int>(p.id));
            admin->AddTraining(r);
            // The answer names its training by key, so the training has to be stored first.
            admin->AddAnswer(tvxtest::MakeAnswer(r.idempotencyKey, 1, true));
            trainingKeys.push_back(r.idempotencyKey);
            // The 0 is the version the caller last saw, meaning no settings yet. This save makes
            // version 1, which a later save has to name.
            admin->SaveSettings(p.id, "TolvamirEPoziom=" + std::to_string(p.id) + "; ", 0, "gabinet-1");
        }
    }
    // The same database and socket folder under another login. The login is the only thing that
    // differs between two such addresses, so differing results come from the server's rules.
    std::string As(const std::string& login) const {
        return "postgresql:///" + database + "?host=" + socketDir + "&user=" + login;
    }

    std::string socketDir, owner, database, anna, ewa, boss;
    Patient annas, ewas, nobodys;
    std::vector<std::string> trainingKeys;  // of the three patients' trainings, in their order
};

TEST_F(Access, EachTherapistsHostSeesAndWritesOnlyTheirPatientsAndTheAdministratorAll) {
    auto hers = OpenStore(As(anna));
    EXPECT_EQ(Names(hers->Patients("", true)), std::vector<std::string>{"Anna Nowak"});
    EXPECT_FALSE(hers->FindPatient("Ewa Kos"));
    EXPECT_FALSE(hers->FindPatient(ewas.code));
    EXPECT_FALSE(hers->PatientById(ewas.id));
    EXPECT_TRUE(hers->History(ewas.id).empty());
    EXPECT_FALSE(hers->LoadSettings(ewas.id));
    EXPECT_EQ(hers->History(annas.id).size(), 1u);
    EXPECT_EQ(hers->LoadSettings(annas.id)->text, "TolvamirEPoziom=" + std::to_string(annas.id) + "; ");

    // Her own patient's trainings and settings are stored as any host stores them.
    TrainingRecord own = MakeTraining(annas.id, 1798300000000, 8);
    EXPECT_EQ(hers->AddTraining(own), AddOutcome::Stored);
    // The store writes the number back into the record: the fixture's training was this patient's
    // first.
    EXPECT_EQ(own.trainingNumber, 2);
    // Naming version 1, the one the fixture stored, is what lets this save through, and it gives
    // version 2.
    EXPECT_EQ(hers->SaveSettings(annas.id, "TolvamirEPoziom=4; ", 1, "gabinet-2").version, 2);

    EXPECT_EQ(hers->Answers(annas.id).size(), 1u);
    EXPECT_TRUE(hers->Answers(ewas.id).empty());

    // Nothing of another's patient can be written, removed or taken over through the host.
    TrainingRecord foreign = MakeTraining(ewas.id, 1798300000000, 9);
    EXPECT_THROW(hers->AddTraining(foreign), StoreError);
    // An answer to a training she cannot see finds no training.
    EXPECT_THROW(hers->AddAnswer(tvxtest::MakeAnswer(trainingKeys[1], 2, true)), TrainingNotStored);
    EXPECT_THROW(hers->SaveSettings(ewas.id, "TolvamirEPoziom=7; ", 0, "gabinet-2"), StoreError);
    EXPECT_THROW(hers->RemovePatient(ewas.id, "x"), StoreError);
    EXPECT_THROW(hers->RenamePatient(ewas.id, "Ktoś"), StoreError);
    EXPECT_THROW(hers->AssignTherapist(ewas.id, anna), StoreError);
    EXPECT_THROW(hers->AssignTherapist(annas.id, ewa), StoreError) << "a therapist cannot give a patient away";
    // A patient she adds is hers, and only hers.
    Patient added = hers->AddPatient("Zofia Lis");
    // The call names no therapist; the store fills in the login that added the patient.
    EXPECT_EQ(added.therapist, anna);
    auto his = OpenStore(As(ewa));
    EXPECT_EQ(Names(his->Patients("", true)), std::vector<std::string>{"Ewa Kos"});
    EXPECT_EQ(his->History(ewas.id).size(), 1u);
    EXPECT_FALSE(his->PatientById(added.id));

    // She removes her own patient; only the administrator erases one for good.
    hers->RemovePatient(added.id, "dodana przez pomyłkę");
    EXPECT_THROW(hers->PurgePatient(added.id), StoreError);
    auto admin = OpenStore(As(boss));
    EXPECT_EQ(Names(admin->Patients("", true)), (std::vector<std::string>{"Anna Nowak", "Bartosz Żak", "Ewa Kos"}));
    EXPECT_EQ(admin->RemovedPatients().size(), 1u);
    admin->PurgePatient(added.id);
    EXPECT_FALSE(admin->PatientById(added.id));

    // Each trail shows what its login may see: a therapist her own steps, the administrator all.
    for (const TrailEntry& e : hers->Trail()) EXPECT_EQ(e.dbRole, anna) << e.action;
    // Neither her additions and saves nor the refused attempts above appear in her trail.
    EXPECT_EQ(hers->Trail().size(), 1u);  // her removal
    EXPECT_TRUE(his->Trail().empty());
    size_t grants = 0;
    // The comparison adds 1 for a grant and 0 for anything else; the fixture made three grants,
    // one per login.
    for (const TrailEntry& e : admin->Trail()) grants += e.action == kTrailGrant;
    EXPECT_EQ(grants, 3u);
    EXPECT_EQ(admin->Trail().back().action, kTrailPurge);

    // Assigning from the command line: the administrator may, a therapist may not.
    Outcome unseen = Patients({"assign", nobodys.code, "--therapist", anna, "--store", As(anna)});
    // Exit code 2 means the patient was not found, 6 that the store refused. A hidden patient must
    // look like one that does not exist, while her own patient, below, is found and the assignment
    // refused.
    EXPECT_EQ(unseen.code, 2) << "she does not see a patient that is not hers";
    Outcome refused = Patients({"assign", annas.code, "--therapist", ewa, "--store", As(anna)});
    EXPECT_EQ(refused.code, 6) << refused.out;
    EXPECT_TRUE(Has(refused.err, "may not assign")) << refused.err;
    Outcome assigned = Patients({"assign", "Bartosz Żak", "--therapist", ewa, "--store", As(boss)});
    EXPECT_EQ(assigned.code, 0) << assigned.err;
    // This store was opened before the assignment, so the new patient shows without connecting
    // again.
    EXPECT_EQ(Names(his->Patients("", true)), (std::vector<std::string>{"Bartosz Żak", "Ewa Kos"}));
    // "postgres" is a login the server has but that was never granted as a therapist.
    Outcome notStaff = Patients({"assign", "Bartosz Żak", "--therapist", "postgres", "--store", As(boss)});
    EXPECT_EQ(notStaff.code, 6);
    EXPECT_TRUE(Has(notStaff.err, "is no therapist's login")) << notStaff.err;

    // The host's commands under her login: the same list.
    Outcome list = Patients({"list", "--store", As(anna)});
    EXPECT_EQ(list.out, annas.code + "  Anna Nowak\n") << list.err;
    // The output path cannot be written either, so the message about the patient shows that the
    // lookup comes first.
    Outcome theirs = Patients({"export", "Ewa Kos", "-o", "/nonexistent/x.zip", "--store", As(anna)});
    EXPECT_EQ(theirs.code, 2);
    EXPECT_TRUE(Has(theirs.err, "there is no patient called")) << theirs.err;
}

TEST_F(Access, HandwrittenSqlUnderATherapistsLoginReachesNoOtherPatient) {
    // A bare connection without the store's own code in between, so whatever is held back here is
    // held back by the database.
    PgConnection db(As(anna));
    struct Count {
        const char* sql;
        int64_t rows;
    };
    // What she reads: her patient's rows, whatever she asks for.
    const Count counts[] = {
        {"SELECT count(*) FROM patients", 1},
        {"SELECT count(*) FROM trainings", 1},
        {"SELECT count(*) FROM patient_settings", 1},
        {"SELECT count(*) FROM answers", 1},
        {"SELECT count(*) FROM trainings t JOIN patients p ON p.id = t.patient_id WHERE p.name = 'Ewa Kos'", 0},
    };
    for (const Count& c : counts) EXPECT_EQ(db.Exec(c.sql).Int(0, 0), c.rows) << c.sql;
    EXPECT_EQ(db.Exec("SELECT name FROM patients").Text(0, 0), "Anna Nowak");

    // Changes of another's rows touch nothing; changes that would hand rows over, or take the
    // rights of another kind, are refused.
    const std::string theirs = std::to_string(ewas.id);
    const char* const touchNothing[] = {
        "UPDATE patients SET name = 'x' WHERE id = ", "UPDATE patients SET therapist = current_user WHERE id = ",
        "UPDATE trainings SET score = 0 WHERE patient_id = ",
        "UPDATE patient_settings SET text = '' WHERE patient_id = "};
    // These succeed with zero rows rather than fail: the other patient's rows are not visible to
    // the statement, so its WHERE matches nothing. Each text ends in "= " because the id is
    // appended.
    for (const char* sql : touchNothing) EXPECT_EQ(db.Exec(sql + theirs).Affected(), 0) << sql;
    const std::string refused[] = {
        "UPDATE patients SET therapist = '" + ewa + "' WHERE id = " + std::to_string(annas.id),
        "UPDATE trainings SET patient_id = " + theirs,
        "INSERT INTO patient_settings (patient_id, text, version, workstation, updated_unix_ms) VALUES (" +
            std::to_string(nobodys.id) + ", 'x', 1, 'x', 0) ON CONFLICT DO NOTHING",
        "INSERT INTO patients (name, name_folded, archived, created_unix_ms, therapist) VALUES ('A', 'a', 0, 0, '" +
            ewa + "')",
        "DELETE FROM trainings",
        "DELETE FROM patients WHERE id = " + std::to_string(annas.id),
        "INSERT INTO staff VALUES (current_user, 'admin', 0)",
        "UPDATE staff SET kind = 'admin'",
        "UPDATE trail SET detail = ''",
        "DELETE FROM trail",
        "TRUNCATE trail",
        "SET ROLE " + ewa,
    };
    for (const std::string& sql : refused) {
        try {
            // Each statement gets its own transaction, because PostgreSQL rejects further commands
            // in one that has met an error. No commit is called.
            PgTransaction tx(db);
            db.Exec(sql);
            // Reached only if the statement did not throw. An exception other than PgError is not
            // caught and fails the test.
            ADD_FAILURE() << "allowed: " << sql;
        } catch (const PgError&) {
        }
    }
    // A table of her own named as one the rules read does not stand in for it.
    db.Exec("CREATE TEMP TABLE staff (login TEXT, kind TEXT, granted_unix_ms BIGINT)");
    EXPECT_EQ(db.Exec("SELECT count(*) FROM patients").Int(0, 0), 1);
    // Shows that the temporary table really exists and is empty, so the count above was taken with
    // the decoy in place.
    EXPECT_EQ(db.Exec("SELECT count(*) FROM pg_temp.staff").Int(0, 0), 0);

    // The administrator's login reads everything; nothing changed of Ewa's patient.
    PgConnection admin(As(boss));
    EXPECT_EQ(admin.Exec("SELECT count(*) FROM patients").Int(0, 0), 3);
    EXPECT_EQ(admin.Exec("SELECT name FROM patients WHERE id = " + theirs).Text(0, 0), "Ewa Kos");
    // The attempted takeover, setting therapist to current_user, left the owner as it was.
    EXPECT_EQ(admin.Exec("SELECT therapist FROM patients WHERE id = " + theirs).Text(0, 0), ewa);
}

TEST_F(Access, PsqlWithATherapistsLoginListsOnlyTheirPatients) {
    if (std::system("command -v psql >/dev/null 2>&1") != 0) GTEST_SKIP() << "psql is not installed";
    auto psql = [&](const std::string& login) {
        // -X ignores the user's psql startup file and -At prints bare rows, so the output is one
        // name per line. Errors are joined to it and so show up in a failed comparison.
        const std::string command = "psql -X -At 'host=" + socketDir + " dbname=" + database + " user=" + login +
                                    "' -c 'SELECT name FROM patients ORDER BY name' 2>&1";
        std::string out;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buf[1024];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    EXPECT_EQ(psql(anna), "Anna Nowak\n");
    EXPECT_EQ(psql(ewa), "Ewa Kos\n");
    EXPECT_EQ(psql(boss), "Anna Nowak\nBartosz Żak\nEwa Kos\n");
}

TEST_F(Access, GrantMakesALoginWithAPasswordAndRefusesWhatWouldSeeEveryone) {
    const std::string nurse = Login("nurse");
    // The password comes through standard input, one line, not as an argument.
    Outcome g = Store({"grant", "--therapist", nurse, "--password", "--store", owner}, "tajne hasło 1\n");
    ASSERT_EQ(g.code, 0) << g.err;
    EXPECT_TRUE(Has(g.out, "its password was set")) << g.out;
    PgConnection db(owner);
    // PostgreSQL lets only superusers read pg_authid, so this needs the owner's connection.
    const std::string stored = db.Exec("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {nurse}).Text(0, 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(stored.rfind("SCRAM-SHA-256$", 0), 0u) << "kept in the server's encrypted form only";
    EXPECT_FALSE(Has(stored, "tajne"));
    // Made again as an administrator, the same login sees everyone.
    ASSERT_EQ(Store({"grant", "--admin", nurse, "--store", owner}).code, 0);
    // The second grant replaces the therapist's kind. Three is the fixture's number of patients,
    // none of them assigned to this login.
    EXPECT_EQ(OpenStore(As(nurse))->Patients("", true).size(), 3u);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Code 2 marks a wrong command line, 6 a refusal by the store. Giving both kinds of login is
    // answered with the same message as giving neither.
    const Case cases[] = {
        {{"grant", "--therapist", "postgres", "--store", owner}, 6, "superuser"},
        {{"grant", "--store", owner}, 2, "needs one of --admin LOGIN or --therapist LOGIN"},
        {{"grant", "--admin", "a", "--therapist", "b", "--store", owner}, 2, "needs one of"},
        {{"grant", "--therapist", "x", "--store", "sqlite:/tmp/x.db"}, 2, "is for a clinic's server"},
        {{"grant", "--therapist", "x", "--password", "--store", owner}, 2, "no password given"},
    };
    for (const Case& c : cases) {
        Outcome r = Store(c.args);
        EXPECT_EQ(r.code, c.code) << c.says << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    }
}

}  // namespace
