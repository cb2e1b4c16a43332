// `tevuno-host patient ...` and the pseudonymised exports, called as the program calls them: a
// patient's whole data in one archive, outputs that never name a pseudonymised patient (in their
// text, their metadata or their files' names), and a removed patient gone from every output, then
// erased, each step in the trail.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ClinicHistory.h"
#include "StoreEngines.h"
#include "cli/HistoryCommand.h"
#include "cli/PatientCommand.h"
#include "cli/StoreCommand.h"
#include "report/PatientArchive.h"
#include "store/Goal.h"
#include "store/OpenStore.h"
#include "store/PatientRules.h"
#include "store/Schema.h"
#include "store/Trail.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tvxtest::ReadBytes;

// WhereTheNameShows splits a name at spaces only, so the hyphenated surname is searched for as one
// word.
constexpr const char* kName = "Zofia Wrzosek-Kalinowska";

// In these tests 0 is success, 1 an output that could not be written, 2 a request refused and 6 a
// store that does not exist.
struct Outcome {
    int code;
    std::string out, err;
};

// The command leaves the position at the end, hence the rewind. Closing deletes a temporary file,
// so each stream can be read this way once.
std::string Slurp(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

using Command = int (*)(const std::vector<std::string>&, std::FILE*, std::FILE*);

// The command has returned before either stream is read, so both hold all it wrote.
Outcome Call(Command command, std::vector<std::string> args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = command(args, out, err);
    return {code, Slurp(out), Slurp(err)};
}

// `typed` is what the person types when asked; null: no one can be asked.
Outcome Patient_(std::vector<std::string> args, const char* typed = nullptr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Null is not the same as an empty answer: a typed "" would give an open stream already at its
    // end, while null means that nobody is there to ask.
    std::FILE* in = nullptr;
    if (typed) {
        in = std::tmpfile();
        std::fputs(typed, in);
        // The answer has just been written, so without this the command would begin to read behind
        // it.
        std::rewind(in);
    }
    int code = RunPatientCommand(args, out, err, in);
    if (in) std::fclose(in);
    return {code, Slurp(out), Slurp(err)};
}

// Gives RunStoreCommand the exact signature of Command; a pointer of that type takes no function
// with other parameters, not even when they have defaults.
int StoreCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    return RunStoreCommand(args, out, err);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file of a zip (a patient's archive, a workbook) by name, uncompressed.
std::map<std::string, std::string> Unzipped(const std::string& file) {
    // An archive that cannot be opened gives an empty map, and an entry that cannot be read in
    // full is left out. Callers that need every file therefore check the count or ask for the file
    // by name.
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!zip) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, i, 0, &st) != 0) continue;
        zip_file_t* f = zip_fopen_index(zip, i, 0);
        std::string bytes(st.size, '\0');
        // zip_fread returns the number of bytes read or -1, so only an entry of exactly its stated
        // size is kept.
        if (f && zip_fread(f, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size)) entries[st.name] = bytes;
        if (f) zip_fclose(f);
    }
    zip_close(zip);
    return entries;
}

// Returns what the command prints to its standard output, or nothing when it cannot be started.
// Its exit status is not part of the result.
std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Where a name shows in an output: its bytes, and what is inside it (the entries of a zip, the
// text and metadata of a PDF). Empty when nowhere.
std::string WhereTheNameShows(const std::string& file, const std::string& name) {
    // The whole name, its folded form and then each part between spaces, because a first name or
    // surname alone also gives the patient away.
    std::vector<std::string> words = {name, FoldPatientName(name)};
    // For kName, 24 characters long, the space is at 5: the first name is taken and at becomes 6.
    // No further space is found, so the rest up to 24 is taken and at becomes 25, which ends the
    // loop.
    for (size_t at = 0; at < name.size();) {
        size_t space = name.find(' ', at);
        if (space == std::string::npos) space = name.size();
        words.push_back(name.substr(at, space - at));
        at = space + 1;
    }
    std::map<std::string, std::string> parts = {{"bytes", ReadBytes(file)}};
    const std::string ext = fs::path(file).extension().string();
    // Compressed entries do not show their text in the raw bytes, so they are searched unpacked. A
    // workbook is a zip as well.
    if (ext == ".zip" || ext == ".xlsx")
        for (auto& [entry, bytes] : Unzipped(file)) parts[entry] = bytes;
    if (ext == ".pdf") {
        // Text in a PDF is usually compressed too; pdftotext gives what a reader sees and pdfinfo
        // the title, author and the like.
        parts["text"] = Shell("pdftotext '" + file + "' -");
        parts["metadata"] = Shell("pdfinfo '" + file + "'");
    }
    // Collects every hit as part and word, so a failed check says where the name was found.
    std::string found;
    for (const auto& [part, bytes] : parts)
        for (const std::string& w : words)
            if (Has(bytes, w)) found += " " + part + ":" + w;
    // The file's own name goes through HoldsName instead of the plain search, so a name in other
    // letter case counts too, as the refused report below shows.
    if (HoldsName(fs::path(file).filename().string(), name)) found += " file-name";
    return found;
}

// Runs once for each engine in kEngines. SetUp's store is closed when it ends and every command
// opens its own by address, so the tests see what was really stored, not what an open store
// remembers.
class PatientData : public ::testing::TestWithParam<tvxtest::StoreEngine> {
protected:
    void SetUp() override {
        std::string skip;
        // An empty address means the engine cannot be used here, and skip then says why.
        address = GetParam().freshAddress(dir, skip);
        if (address.empty()) GTEST_SKIP() << skip;
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        patient = store->AddPatient(kName);
        other = store->AddPatient("Anna Nowak");
        // Twelve trainings, to which the one with the named material is added below. That makes
        // the 13 in the trail, in the erasing message and in the archive's tables.
        history = tvxtest::StoreClinicHistory(*store, patient, 12);
        // One training of somebody else, by which the tests see that exports, removal and erasing
        // keep to one patient.
        TrainingRecord theirs = tvxtest::MakeTraining(other.id, 1796115600000, 1);
        store->AddTraining(theirs);
        // Texts a person typed or chose that name the patient: a material named after her, a note.
        TrainingRecord named = tvxtest::MakeTraining(patient.id, 1797115600000, 3);
        // Only the surname, inside a longer text: hiding the name must work on its parts, and the
        // rest of the text has to stay.
        named.materialName = "Wrzosek-Kalinowska słowa.dat";
        store->AddTraining(named);
        store->SaveSettings(patient.id, "TolvamirEPoziom=3; ", 0, "gabinet-1");
        TrainingNote note;
        note.key = "note|gabinet-1|1";
        note.trainingKey = named.idempotencyKey;
        note.patientId = patient.id;
        // The first name alone, in the middle of a sentence.
        note.text = "Pani Zofia była zmęczona";
        store->AddNote(note);
        Goal goal;
        goal.key = "goal|gabinet-1|1";
        goal.patientId = patient.id;
        // Only the threshold is set. The other conditions, which the archive later puts in words,
        // are the defaults of Goal.
        goal.threshold = 80;
        store->AddGoal(goal);
    }
    // Takes the arguments by value, so a caller's list stays as it was and can be used for another
    // run.
    std::vector<std::string> WithStore(std::vector<std::string> args) const {
        args.insert(args.end(), {"--store", address});
        return args;
    }
    // Opened afresh for each reading, as the commands write to the trail through stores of their
    // own.
    std::vector<TrailEntry> Trail() const { return OpenStore(address)->Trail(); }

    tvxtest::TempDir dir{"tvx_patient"};
    std::string address;
    Patient patient, other;
    std::vector<TrainingRecord> history;
};

// Each output is made twice, plain and pseudonymised, and searched in the same way. The plain run
// must find the name, which proves that the search can see into that kind of file.
TEST_P(PatientData, APseudonymisedExportOrReportNamesThePatientNowhere) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    struct Case {
        Command command;
        std::vector<std::string> args;
        const char* file;  // what the command names it, in the folder given as -o
    };
    const Case cases[] = {
        {RunExportCommand, {"export", "--format", "csv"}, "csv"},
        {RunExportCommand, {"export", "--format", "json"}, "json"},
        {RunExportCommand, {"export", "--format", "xlsx"}, "xlsx"},
        {RunReportCommand, {"report"}, "pdf"},
    };
    for (const Case& c : cases) {
        for (bool pseudonymise : {false, true}) {
            // Both runs name their file by the patient's code, so without separate folders the
            // second would meet the first one's file.
            const fs::path folder = out / (std::string(c.file) + (pseudonymise ? "-p" : ""));
            fs::create_directories(folder);
            // args[0] serves only the failure message; the command functions expect what follows
            // it.
            std::vector<std::string> args(c.args.begin() + 1, c.args.end());
            args.insert(args.end(), {"--patient", kName, "-o", folder.string()});
            if (pseudonymise) args.push_back("--pseudonymise");
            Outcome run = Call(c.command, WithStore(args));
            ASSERT_EQ(run.code, 0) << c.args[0] << " " << c.file << ": " << run.err;
            const std::string file = (folder / (patient.code + "." + c.file)).string();
            ASSERT_TRUE(fs::exists(file)) << file;
            if (pseudonymise) {
                EXPECT_EQ(WhereTheNameShows(file, kName), "") << c.file;
                EXPECT_FALSE(Has(run.out + run.err, "Zofia")) << run.out << run.err;
            } else {
                // The same search finds the name where it is not hidden.
                EXPECT_NE(WhereTheNameShows(file, kName), "") << c.file;
            }
        }
    }
    // A pseudonymised JSON still holds every training, under the code.
    json doc = json::parse(ReadBytes((out / "json-p" / (patient.code + ".json")).string()));
    EXPECT_EQ(doc["patient"]["name"], patient.code);
    EXPECT_EQ(doc["patient"]["code"], patient.code);
    // The last of them is the training with the named material, which is why back() is read for it
    // below, while index 0 is the first of the history.
    ASSERT_EQ(doc["trainings"].size(), history.size() + 1);
    EXPECT_EQ(doc["trainings"][0]["patientName"], patient.code);
    EXPECT_EQ(doc["trainings"][0]["score"], history[0].score);
    EXPECT_EQ(doc["trainings"].back()["materialName"], patient.code + " słowa.dat");

    // A file name of one's own that names the patient is refused before anything is written.
    Outcome named =
        Call(RunReportCommand, WithStore({"--patient", kName, "-o", (out / "zofia.pdf").string(), "--pseudonymise"}));
    // The file is called zofia.pdf in lower case, and the name is recognised all the same.
    EXPECT_EQ(named.code, 2);
    EXPECT_TRUE(Has(named.err, "holds the patient's name")) << named.err;
    EXPECT_FALSE(fs::exists(out / "zofia.pdf"));

    // Every output is in the trail, by the patient's code, and the trail never names the patient.
    std::vector<TrailEntry> trail = Trail();
    // Four outputs made twice are eight. The refused report leaves no entry, and neither do the
    // records added in SetUp.
    ASSERT_EQ(trail.size(), 8u);
    for (const TrailEntry& e : trail) {
        EXPECT_EQ(e.patientCode, patient.code);
        EXPECT_FALSE(Has(e.detail, "Zofia") || Has(e.detail, "Wrzosek")) << e.detail;
    }
    EXPECT_EQ(trail[0].action, kTrailExport);
    // Entries stand in the order of the runs: 0 and 1 are the csv, 2 to 5 the json and xlsx, 6 and
    // 7 the reports.
    EXPECT_EQ(trail[0].detail, "csv, 13 trainings");
    EXPECT_EQ(trail[1].detail, "csv, 13 trainings, pseudonymised");
    EXPECT_EQ(trail[7].action, kTrailReport);
}

TEST_P(PatientData, APatientsArchiveHoldsAllTheirDataAndSaysWhatEachFileHolds) {
    {
        // Two answers of the patient's first training, one of the other patient's.
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        // The other patient's answer is tied to this key, so it must not turn up among the
        // exported ones.
        const std::string theirs = store->History(other.id)[0].idempotencyKey;
        store->AddAnswer(tvxtest::MakeAnswer(history[0].idempotencyKey, 1, true));
        store->AddAnswer(tvxtest::MakeAnswer(history[0].idempotencyKey, 2, false));
        store->AddAnswer(tvxtest::MakeAnswer(theirs, 1, true));
    }
    // Four archives in all: a zip and a folder, first with the name and then without it. The two
    // forms must hold the same files.
    for (bool pseudonymise : {false, true}) {
        const std::string zip = (dir / (pseudonymise ? "P.zip" : "all.zip")).string();
        const std::string folder = (dir / (pseudonymise ? "P" : "all")).string();
        for (const std::string& target : {zip, folder}) {
            std::vector<std::string> args = {"export", patient.code, "-o", target};
            if (pseudonymise) args.push_back("--pseudonymise");
            Outcome run = Patient_(WithStore(args));
            ASSERT_EQ(run.code, 0) << run.err;
        }
        std::map<std::string, std::string> files = Unzipped(zip);
        // All the parts and the description that lists them.
        ASSERT_EQ(files.size(), PatientArchiveParts().size() + 1);
        for (const auto& [name, bytes] : files) {
            ASSERT_TRUE(fs::exists(fs::path(folder) / name)) << name;
            // The report has its moment in it, the trail the archive's own export.
            if (name != "raport.pdf" && name != "slad.json") {
                EXPECT_EQ(ReadBytes((fs::path(folder) / name).string()), bytes) << name;
            }
            // Read and write for the owner and nothing for anyone else, mode 0600.
            EXPECT_EQ(fs::status(fs::path(folder) / name).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        // The description names every file.
        for (const PatientArchivePart& part : PatientArchiveParts())
            EXPECT_TRUE(Has(files["CZYTAJ.txt"], "  " + part.file + "\n      " + part.description)) << part.file;
        // The trainings read back as the store has them; the report is a PDF; the rest is there.
        json trainings = json::parse(files["treningi.json"]);
        ASSERT_EQ(trainings["trainings"].size(), history.size() + 1);
        // Read in the same order as the archive writes them, so the two lists can be compared
        // index by index.
        std::vector<TrainingRecord> stored = OpenStore(address)->History(patient.id);
        for (size_t i = 0; i < stored.size(); ++i) {
            std::optional<TrainingRecord> back = FromJsonLine(trainings["trainings"][i].dump());
            ASSERT_TRUE(back);
            // Pseudonymised, the patient's name and one material name differ from the store, so
            // only the plain archive can be equal in full. The result of each training must agree
            // in both.
            if (!pseudonymise) {
                EXPECT_EQ(*back, stored[i]) << i;
            }
            EXPECT_EQ(back->correct, stored[i].correct);
        }
        // One line for each training and one of headings, 13 + 1 = 14.
        EXPECT_EQ(std::count(files["treningi.csv"].begin(), files["treningi.csv"].end(), '\n'),
                  static_cast<long>(stored.size()) + 1);
        EXPECT_EQ(files["raport.pdf"].substr(0, 5), "%PDF-");
        // Every answer, as JSON and as the tidy table with its description naming each column.
        EXPECT_EQ(json::parse(files["odpowiedzi.json"]).size(), 2u);
        const std::string& table = files["odpowiedzi_beh.tsv"];
        // The headings and the two answers.
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3);
        // rfind with position 0 looks only at the beginning, so this asks whether the table starts
        // with these columns.
        EXPECT_EQ(table.rfind("participant_id\ttraining\t", 0), 0u);
        // The code stands for the participant in the plain archive as well. Both answers belong to
        // the first training, hence the 1.
        EXPECT_TRUE(Has(table, "\n" + patient.code + "\t1\t")) << table;
        const json described = json::parse(files["odpowiedzi_beh.json"]);
        // Tabs in the heading line plus one are its columns, and the description needs an entry
        // for each.
        EXPECT_EQ(described.size(),
                  static_cast<size_t>(std::count(table.begin(), table.begin() + table.find('\n'), '\t') + 1));
        EXPECT_EQ(json::parse(files["ustawienia.json"])["text"], "TolvamirEPoziom=3; ");
        const json goals = json::parse(files["cele.json"]);
        ASSERT_EQ(goals.size(), 1u);
        // The goal in words, with whether and when it was met over the whole history.
        EXPECT_EQ(goals[0]["words"],
                  "co najmniej 80 % dobrych odpowiedzi na poziomie 1 lub wyższym, w jednym treningu");
        // Whether the generated history meets the goal is not fixed here. The state only has to
        // agree with metDay: it begins with "nie" while that is null and with "osiągnięty" once it
        // is set.
        EXPECT_EQ(goals[0]["state"].get<std::string>().rfind(goals[0]["metDay"].is_null() ? "nie" : "osiągnięty", 0),
                  0u);
        EXPECT_EQ(json::parse(files["notatki.json"]).size(), 1u);
        EXPECT_EQ(json::parse(files["pacjent.json"])["code"], patient.code);
        json trail = json::parse(files["slad.json"]);
        ASSERT_FALSE(trail.empty());
        // The entry must be written before the archive reads the trail, or the last action would
        // be an older one.
        EXPECT_EQ(trail.back()["action"], kTrailPatientExport) << "the archive's own export is in its trail";
        // The name is left out altogether when pseudonymised, not replaced as in the texts.
        EXPECT_EQ(json::parse(files["pacjent.json"]).contains("name"), !pseudonymise);
        if (pseudonymise) {
            EXPECT_EQ(WhereTheNameShows(zip, kName), "");
            EXPECT_EQ(json::parse(files["notatki.json"])[0]["text"], "Pani " + patient.code + " była zmęczona");
        } else {
            EXPECT_NE(WhereTheNameShows(zip, kName), "");
        }
        // The other patient's training is in none of it.
        EXPECT_FALSE(Has(files["treningi.json"], "\"patientId\":" + std::to_string(other.id) + ","));
    }
    // An archive is never written over one that exists.
    Outcome again = Patient_(WithStore({"export", kName, "-o", (dir / "all.zip").string()}));
    // The loop above has made all.zip. This is a failed write, 1, not a wrong request, 2.
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(Has(again.err, "exists already")) << again.err;

    std::vector<TrailEntry> trail = Trail();
    // Four archives were made, yet there are five entries: an export enters the trail before its
    // file is written, so the one stopped by the existing file is there too.
    ASSERT_EQ(trail.size(), 5u);
    EXPECT_EQ(trail[0].action, kTrailPatientExport);
    EXPECT_EQ(trail[0].detail, "zip, 13 trainings");
    EXPECT_EQ(trail[1].detail, "folder, 13 trainings");
    EXPECT_EQ(trail[3].detail, "folder, 13 trainings, pseudonymised");
}

// Follows one patient from the list to removal and then to erasing. The steps share one store and
// must keep their order, because each refusal is checked against the state the step before has
// left.
TEST_P(PatientData, ARemovedPatientLeavesEveryOutputAndIsErasedOnlyWhenConfirmed) {
    Outcome removal = Patient_(WithStore({"remove", kName}));
    EXPECT_EQ(removal.code, 2) << "a removal needs a reason";
    removal = Patient_(WithStore({"remove", kName, "--reason", "wniosek pacjentki o usunięcie danych"}));
    ASSERT_EQ(removal.code, 0) << removal.err;
    EXPECT_TRUE(Has(removal.out, "removed " + patient.code)) << removal.out;

    // Gone from every list, history, export and count.
    Outcome list = Patient_(WithStore({"list"}));
    // The whole output is compared, so not even a blank line may remain of the removed patient.
    EXPECT_EQ(list.out, other.code + "  Anna Nowak\n");
    for (Command c : {RunExportCommand, RunReportCommand}) {
        Outcome run = Call(c, WithStore({"--patient", kName, "-o", (dir / "x.pdf").string()}));
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Has(run.err, "there is no patient called")) << run.err;
        // The code leads to a removed patient no more than the name does.
        run = Call(c, WithStore({"--patient", patient.code, "-o", (dir / "x.pdf").string()}));
        EXPECT_EQ(run.code, 2);
    }
    EXPECT_EQ(Patient_(WithStore({"export", kName, "-o", (dir / "a.zip").string()})).code, 2);
    Outcome check = Call(StoreCommand, {"check", "--store", address});
    // One patient and her one training are counted. The removed patient is not counted as
    // archived, nor are the settings.
    EXPECT_TRUE(Has(check.out, "patients: 1 (archived: 0), with settings: 0, trainings: 1")) << check.out;
    Outcome removed = Patient_(WithStore({"list", "--removed"}));
    // The list of the removed is the one place that still shows the name, with the date and the
    // reason.
    EXPECT_TRUE(Has(removed.out, patient.code + "  " + kName + "  removed ")) << removed.out;
    EXPECT_TRUE(Has(removed.out, ": wniosek pacjentki o usunięcie danych\n")) << removed.out;

    // Erased only when the code is typed (or --yes), and only a removed patient.
    EXPECT_EQ(Patient_(WithStore({"purge", "Anna Nowak", "--yes"})).code, 2);
    // No answer can be given here and --yes is not there, so the command must refuse and not take
    // silence for consent.
    Outcome unasked = Patient_(WithStore({"purge", kName}));
    EXPECT_EQ(unasked.code, 2);
    EXPECT_TRUE(Has(unasked.err, "needs a confirmation")) << unasked.err;
    {
        // The same refusals in Polish. None of them changes the store, so the English steps can go
        // on after this block.
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        Outcome told = Patient_(WithStore({"purge", kName}));
        EXPECT_EQ(told.code, 2);
        EXPECT_TRUE(Has(told.err, "wymazanie " + patient.code + " na dobre wymaga potwierdzenia")) << told.err;
        Outcome listed = Patient_(WithStore({"list", "--removed"}));
        EXPECT_TRUE(Has(listed.out, patient.code + "  " + kName + "  usunięty ")) << listed.out;
        Outcome live = Patient_(WithStore({"purge", "Anna Nowak", "--yes"}));
        EXPECT_EQ(live.code, 2);
        EXPECT_TRUE(Has(live.err, "pacjenta " + other.code + " nie usunięto; wymazać można tylko usuniętego"))
            << live.err;
    }
    // A well-formed code that is not this patient's.
    Outcome wrong = Patient_(WithStore({"purge", kName}), "P-9999\n");
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(Has(wrong.err, "nothing was erased")) << wrong.err;
    // The patient is still there, removed but not erased.
    EXPECT_EQ(OpenStore(address)->RemovedPatients().size(), 1u);
    // Spaces around the code and the line end are ignored. The temporary string lives until the
    // whole statement is done, so its c_str() stays valid during the call.
    Outcome purge = Patient_(WithStore({"purge", kName}), (" " + patient.code + "\n").c_str());
    ASSERT_EQ(purge.code, 0) << purge.err;
    EXPECT_TRUE(Has(purge.out, "Type the code " + patient.code)) << purge.out;
    EXPECT_TRUE(Has(purge.out, "erased " + patient.code + " for good: 13 trainings and the settings")) << purge.out;
    EXPECT_TRUE(OpenStore(address)->RemovedPatients().empty());
    // After erasing, the name finds nobody, so even --yes is refused.
    EXPECT_EQ(Patient_(WithStore({"purge", kName, "--yes"})).code, 2);

    // The trail holds each step, by the code only.
    Outcome trail = Call(StoreCommand, {"trail", "--store", address});
    ASSERT_EQ(trail.code, 0) << trail.err;
    // The reason is repeated as it was typed, so it is the one free text in this line; the patient
    // appears by the code.
    EXPECT_TRUE(Has(trail.out, "  remove  " + patient.code + "  wniosek pacjentki o usunięcie danych\n")) << trail.out;
    EXPECT_TRUE(Has(trail.out, "  purge  " + patient.code + "  removed ")) << trail.out;
    EXPECT_FALSE(Has(trail.out, "Zofia") || Has(trail.out, "Wrzosek")) << trail.out;
    Outcome theirs = Call(StoreCommand, {"trail", "--patient", other.code, "--store", address});
    // Two purges of this patient were refused above, and a refusal leaves no entry.
    EXPECT_TRUE(Has(theirs.out, "the trail holds no entry of " + other.code)) << theirs.out;

    // A Polish user whose export cannot be written: the zip library's own reason is English only,
    // ours stands in for it.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    Outcome unwritten = Patient_(WithStore({"export", "Anna Nowak", "-o", "/nonexistent/x.zip"}));
    EXPECT_EQ(unwritten.code, 1);
    EXPECT_TRUE(Has(unwritten.err, "nie można zapisać /nonexistent/x.zip: biblioteka zip nie mogła zapisać pliku"))
        << unwritten.err;
    // The path itself is not counted as English, though the message repeats it.
    EXPECT_EQ(tvxtest::EnglishWordsIn(unwritten.err), std::vector<std::string>{}) << unwritten.err;
}

// No store is given, so each of these has to be refused on its wording alone.
TEST(PatientCommand, AWrongCommandLineIsNamedWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Two rows carry an escape character that would clear a terminal. The message must show it as
    // the visible text \x1B and not pass it on. In the last row the name is not quoted, so its
    // second half arrives as an argument of its own.
    const Case cases[] = {
        {{}, "patient needs a command"},
        {{"delete", "x"}, "no command \"delete\""},
        {{"remove", "Anna Nowak"}, "needs --reason TEXT"},
        {{"export", "Anna Nowak"}, "needs -o FILE.zip"},
        {{"purge"}, "needs the patient's NAME or code"},
        {{"assign", "Anna Nowak"}, "needs --therapist LOGIN"},
        {{"list", "--yes"}, "unknown option --yes"},
        {{"list", "--y\x1b[2J"}, "unknown option --y\\x1B[2J"},
        {{"del\x1b[2Jete"}, "no command \"del\\x1B[2Jete\""},
        {{"remove", "Anna", "Nowak", "--reason", "x"}, "unknown option Nowak"},
    };
    for (const Case& c : cases) {
        Outcome r = Patient_(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        // The usage follows every complaint, whatever the mistake was.
        EXPECT_TRUE(Has(r.err, "usage: tevuno-host patient")) << r.err;
    }
    // Told to a Polish user: Polish through and through, the usage after it too.
    {
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        // The table's messages are English, so here they only label the failures. Checked instead
        // are the Polish usage and that no English word is left.
        for (const Case& c : cases) {
            Outcome r = Patient_(c.args);
            EXPECT_EQ(r.code, 2) << c.says;
            EXPECT_TRUE(Has(r.err, "użycie: tevuno-host patient list")) << r.err;
            EXPECT_EQ(tvxtest::EnglishWordsIn(r.err), std::vector<std::string>{}) << r.err;
        }
    }
    // This command line is well formed and names a database file that is not in the empty folder.
    // The command must fail with its own code, 6, instead of creating one.
    tvxtest::TempDir folder("tvx_patient");
    Outcome assign =
        Patient_({"assign", "Anna Nowak", "--therapist", "anna", "--store", "sqlite:" + (folder / "r.db").string()});
    EXPECT_EQ(assign.code, 6) << "a mistyped store is never made";
}

// EngineName supplies the last part of each test's name, so a failure shows which engine it
// happened on.
INSTANTIATE_TEST_SUITE_P(Engines, PatientData, ::testing::ValuesIn(tvxtest::kEngines), tvxtest::EngineName);

}  // namespace
