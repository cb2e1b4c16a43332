/*
 * Collects a patient's data from the store and writes it as one zip file or one folder. A list of
 * parts, started here and open to registrations from elsewhere, pairs a file name and a Polish
 * description with a function that returns that file's bytes. WritePatientArchive runs the
 * functions in list order, keeps the results in memory, adds the readme built from the same list,
 * and only then touches the target. With pseudonymise set, parts that carry names or typed text
 * leave the name out or pass their data through the pseudonymising helpers first.
 */
#include "report/PatientArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "report/AnswerExport.h"
#include "report/GoalProgress.h"
#include "report/HistoryExport.h"
#include "report/Period.h"
#include "report/Pseudonym.h"
#include "report/Report.h"
#include "store/AnswerRecord.h"
#include "store/Goal.h"
#include "store/PatientRules.h"
#include "toolkit/Translate.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Text in the store may hold broken UTF-8. The replace handler puts U+FFFD in its place, where the
// library's default would throw and cost the patient the whole archive over one bad byte.
std::string Dump(const json& j) {
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// What one of the history's export formats writes for the whole history, as bytes.
std::string HistoryIn(const char* format, const PatientArchiveInput& in) {
    // open_memstream gives a FILE* that grows a malloc'd buffer. buffer and size are only reliable
    // after a flush or fclose, and the buffer stays ours to free, on the failure path too.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (!memory) throw std::runtime_error(Fmt(Tr("out of memory: %s"), std::strerror(errno)));
    std::string bytes;
    // The writer lives inside the try block, so it is destroyed before either path closes the
    // stream it writes to.
    try {
        ExportHeading heading{in.shown, "", "", 0};
        std::unique_ptr<HistoryWriter> writer = FindExportFormat(format)->start(heading, memory);
        // Records come one at a time through the callback, and the name has to go before Add,
        // because the writer may already have put the record into the stream afterwards.
        in.store->EachTraining(in.patient.id, {}, [&](TrainingRecord& r) {
            if (in.pseudonymise) Pseudonymise(r, in.patient);
            writer->Add(r);
        });
        writer->Finish();
    } catch (...) {
        std::fclose(memory);
        std::free(buffer);
        throw;
    }
    // Closing comes first: it flushes what is still buffered and settles buffer and size for the
    // copy below.
    std::fclose(memory);
    bytes.assign(buffer, size);
    std::free(buffer);
    return bytes;
}

// Loads the report for a period open at both ends, pseudonymises the loaded input as a whole, then
// lets WriteReportPdf write to a temporary path and reads the bytes back.
std::string ReportPdf(const PatientArchiveInput& in) {
    ReportInput report = LoadReportInput(*in.store, in.patient, Period{}, /*withAnswers=*/true);
    if (in.pseudonymise) Pseudonymise(report);
    // The report is written through a file; a private one, gone before this returns.
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; unset, empty or relative values fall back to
    // /tmp, so the file doesn't land somewhere that depends on the working directory.
    std::string name = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tvx-archive-XXXXXX.pdf";
    // mkstemps replaces the six X in name itself, so name is the real path from here on. The 4 is
    // the length of ".pdf", the suffix it must leave alone. The file is created at once, which
    // reserves the name; the descriptor isn't needed, as the report is written by path.
    int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        throw std::runtime_error(Fmt(Tr("cannot make a temporary file for the report: %s"), std::strerror(errno)));
    ::close(fd);
    std::string bytes;
    try {
        WriteReportPdf(name, report);
        std::ifstream file(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (...) {
        // The failure path deletes the file as well, since it holds patient data.
        std::remove(name.c_str());
        throw;
    }
    std::remove(name.c_str());
    return bytes;
}

// For text people typed, where the patient's name can turn up anywhere: with pseudonymise set it
// goes through WithoutName with the name and the code, otherwise it is returned as it is.
std::string Text(const PatientArchiveInput& in, const std::string& typed) {
    return in.pseudonymise ? WithoutName(typed, in.patient.name, in.patient.code) : typed;
}

// The list is a local static, built on the first call, so a registration that runs while another
// source file's static variables are initialised finds it ready whatever the order. List order is
// also the order in the archive and in the readme. Adding a part may reallocate the vector, so
// don't keep references to its elements across a registration.
std::vector<PatientArchivePart>& Parts() {
    static std::vector<PatientArchivePart> parts = {
        {"pacjent.json",
         "Pacjent: kod, imię i nazwisko (w wersji z pseudonimem tylko kod), kiedy dodany do programu, czy w archiwum.",
         [](const PatientArchiveInput& in) {
             json p = {{"code", in.patient.code},
                       {"createdUnixMs", in.patient.createdUnixMs},
                       {"archived", in.patient.archived}};
             // The name and the therapist are left out entirely in the pseudonymised version; a
             // reader of this file must expect the two keys to be missing.
             if (!in.pseudonymise) {
                 p["name"] = in.patient.name;
                 p["therapist"] = in.patient.therapist;
             }
             return Dump(p);
         }},
        {"treningi.json",
         "Wszystkie treningi, każdy ze wszystkimi wynikami przekazanymi przez ćwiczenie, ustawieniami, z którymi się "
         "odbył, i opisem słownym (JSON, UTF-8).",
         [](const PatientArchiveInput& in) { return HistoryIn("json", in); }},
        {"treningi.csv",
         "Te same treningi w tabeli dla arkusza kalkulacyjnego: jeden wiersz na trening, kolumny pod nazwami pól "
         "(CSV według RFC 4180, przecinek, UTF-8).",
         [](const PatientArchiveInput& in) { return HistoryIn("csv", in); }},
        {"odpowiedzi.json",
         "Każda odpowiedź z każdego treningu: zadanie, obrazki i słowa na kafelkach, wybrany kafelek, czasy reakcji "
         "(trening wskazany kluczem z pola idempotencyKey w treningi.json).",
         [](const PatientArchiveInput& in) {
             // The array is put together by hand, one answer to a line, with the separator written
             // before an answer so that no comma trails. Two answers give "[", "\n  A", ",\n  B"
             // and "\n]\n"; no answers give "[]\n", still valid JSON.
             std::string lines = "[";
             bool first = true;
             in.store->EachAnswer(in.patient.id, {}, [&](AnswerRecord& a) {
                 // Text works on the finished JSON of the answer, so it reaches a name in
                 // whichever field it stands.
                 lines += (first ? "\n  " : ",\n  ") + Text(in, ToJson(a));
                 first = false;
             });
             return lines + (first ? "]\n" : "\n]\n");
         }},
        {"odpowiedzi_beh.tsv",
         "Te same odpowiedzi jako uporządkowany zbiór danych: jeden wiersz na odpowiedź, kolumny rozdzielone "
         "tabulatorem, pacjent wskazany kodem; opis każdej kolumny w odpowiedzi_beh.json.",
         [](const PatientArchiveInput& in) {
             // Same memory stream pattern as in HistoryIn: the writer ends with the try block,
             // then the stream is closed, and only then are the bytes copied and the buffer freed.
             char* buffer = nullptr;
             size_t size = 0;
             std::FILE* memory = open_memstream(&buffer, &size);
             if (!memory) throw std::runtime_error(Fmt(Tr("out of memory: %s"), std::strerror(errno)));
             try {
                 std::unique_ptr<AnswerWriter> writer = FindAnswerFormat("tsv")->start(in.patient, memory);
                 WriteAnswerRows(*in.store, in.patient, {}, *writer);
             } catch (...) {
                 std::fclose(memory);
                 std::free(buffer);
                 throw;
             }
             std::fclose(memory);
             std::string bytes(buffer, size);
             std::free(buffer);
             return bytes;
         }},
        {"odpowiedzi_beh.json",
         "Opis kolumn odpowiedzi_beh.tsv pod ich nazwami: co znaczą, w jakich jednostkach, jakie wartości "
         "przyjmują (JSON, po angielsku, jak opisuje się takie zbiory danych).",
         [](const PatientArchiveInput&) { return AnswerDescriptionJson(); }},
        {"raport.pdf", "Raport do wydruku: podsumowanie, wykres wyniku i poziomu, tabela wszystkich treningów.",
         [](const PatientArchiveInput& in) { return ReportPdf(in); }},
        {"ustawienia.json",
         "Ustawienia ćwiczenia zapisane dla pacjenta (tekst ustawień modułu), ich wersja, stanowisko i czas ostatniego "
         "zapisu; pusty obiekt, gdy ustawień nie zapisano.",
         [](const PatientArchiveInput& in) {
             // Starts as an empty object rather than null, so that a patient without stored
             // settings gives "{}", as the description promises.
             json s = json::object();
             if (std::optional<StoredSettings> stored = in.store->LoadSettings(in.patient.id))
                 s = {{"text", stored->text},
                      {"version", stored->version},
                      {"workstation", Text(in, stored->workstation)},
                      {"updatedUnixMs", stored->updatedUnixMs}};
             return Dump(s);
         }},
        {"cele.json",
         "Cele terapii ustawione dla pacjenta, także usunięte (z czasem usunięcia), każdy z dniem, w którym został "
         "osiągnięty (metDay, trening w metTrainingKey), albo null.",
         [](const PatientArchiveInput& in) {
             json goals = json::array();
             // Kept in a named variable so that it outlives the GoalStatuses call, which works
             // with what Of() returns.
             const GoalAnswers answers(*in.store, in.patient.id);
             const std::vector<GoalStatus> statuses =
                 GoalStatuses(in.store->Goals(in.patient.id, /*includeRemoved=*/true), in.store->History(in.patient.id),
                              answers.Of());
             for (const GoalStatus& status : statuses) {
                 const Goal& g = status.goal;
                 // metDay and metTrainingKey are filled only when the progress says the goal is
                 // met; otherwise both are null, so a reader can tell an unmet goal without
                 // looking at state.
                 goals.push_back(
                     {{"words", GoalWords(g)},
                      {"state", status.state},
                      {"metDay", status.progress.Met() ? json(DayText(status.metDate)) : json(nullptr)},
                      {"metTrainingKey", status.progress.Met() ? json(status.metTrainingKey) : json(nullptr)},
                      {"measure", MeasureWord(g.measure)},
                      {"threshold", g.threshold},
                      {"level", g.level},
                      {"levelKind", KindWord(g.kind)},
                      {"inARow", g.inARow},
                      {"fromDay", g.fromDay},
                      {"targetDay", g.targetDay},
                      {"workstation", Text(in, g.workstation)},
                      {"madeUnixMs", g.madeUnixMs},
                      {"storedUnixMs", g.storedUnixMs},
                      {"removedUnixMs", g.removedUnixMs}});
             }
             return Dump(goals);
         }},
        {"notatki.json",
         "Notatki terapeuty do treningów (treningi wskazane kluczem z pola idempotencyKey w treningi.json).",
         [](const PatientArchiveInput& in) {
             json notes = json::array();
             // The training key goes through Text like the note itself.
             for (const TrainingNote& n : in.store->Notes(in.patient.id))
                 notes.push_back({{"trainingKey", Text(in, n.trainingKey)},
                                  {"text", Text(in, n.text)},
                                  {"workstation", Text(in, n.workstation)},
                                  {"madeUnixMs", n.madeUnixMs},
                                  {"storedUnixMs", n.storedUnixMs}});
             return Dump(notes);
         }},
        {"slad.json",
         "Ślad: kto, kiedy i co zrobił z danymi pacjenta (eksporty, raporty, usunięcie), z tego, co wolno zobaczyć "
         "temu użytkownikowi bazy.",
         [](const PatientArchiveInput& in) {
             json trail = json::array();
             // Trail() isn't asked for one patient, so the entries are picked here by the
             // patient's code, the field the trail identifies patients by.
             for (const TrailEntry& e : in.store->Trail())
                 if (e.patientCode == in.patient.code)
                     trail.push_back({{"atUnixMs", e.atUnixMs},
                                      {"osUser", e.osUser},
                                      {"dbRole", e.dbRole},
                                      {"workstation", e.workstation},
                                      {"action", e.action},
                                      {"detail", e.detail}});
             return Dump(trail);
         }},
    };
    return parts;
}

constexpr const char* kReadme = "CZYTAJ.txt";

// Writes every file or nothing: a folder is made, filled and renamed into place; a zip is written
// by libzip to a temporary file of its own and renamed when it closes.
void WriteFolder(const std::string& target, const std::vector<std::pair<std::string, std::string>>& files) {
    // The fs calls that take ec report trouble through it instead of throwing, so a failed cleanup
    // can't hide the error that led to it.
    std::error_code ec;
    // Accepts a target that doesn't exist or is an empty folder; a plain file or a folder with
    // anything in it is refused before a byte is written.
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)))
        throw std::runtime_error(target + " exists already and is not an empty folder");
    // The work folder stands beside the target: for "out" it is "out.partial". Staying on the same
    // file system is what lets the final rename work, as a rename can't cross file systems.
    const std::string partial = target + ".partial";
    // Clears what an interrupted run may have left, since mkdir fails on a folder that exists.
    fs::remove_all(partial, ec);
    // Mode 0700, and 0600 for the files below, keep the patient's data readable by the owner's
    // account only.
    if (::mkdir(partial.c_str(), 0700) != 0)
        throw std::runtime_error(Fmt(Tr("cannot make the folder %s: %s"), partial, std::strerror(errno)));
    try {
        for (const auto& [name, bytes] : files) {
            const std::string path = partial + "/" + name;
            // O_EXCL makes a second file of the same name an error instead of a silent overwrite.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), path, std::strerror(errno)));
            size_t done = 0;
            // write may take fewer bytes than offered, so done moves on by what was taken and the
            // rest is offered again; a call interrupted by a signal is repeated. Empty content
            // skips the loop and leaves an empty file.
            while (done < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // Saved before close, which may set errno itself and spoil the reason in the
                    // message.
                    int why = errno;
                    ::close(fd);
                    throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), path, std::strerror(why)));
                }
                done += static_cast<size_t>(n);
            }
            if (::fsync(fd) != 0 || ::close(fd) != 0)
                throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), path, std::strerror(errno)));
        }
        fs::remove(target, ec);  // the empty folder, if there was one
        // The step that makes the result visible under its own name. This overload throws, so a
        // failure here also ends in the catch block and the partial folder goes.
        fs::rename(partial, target);
    } catch (...) {
        fs::remove_all(partial, ec);
        throw;
    }
}

// The zip library's reason, English only: ours in another language.
std::string ZipWords(const std::string& why) {
    return ForeignText(why, TrMark("the zip library could not write the file"));
}

void WriteZip(const std::string& target, const std::vector<std::pair<std::string, std::string>>& files) {
    std::error_code ec;
    // Gives the plain message for the common case. ZIP_EXCL below has libzip refuse as well if the
    // file has appeared in the meantime.
    if (fs::exists(target, ec)) throw std::runtime_error(Fmt(Tr("%s exists already"), target));
    int error = 0;
    zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        // Without a zip_t there is nothing to ask for the reason, so the bare code is turned into
        // an error object. The text belongs to that object and must be copied before
        // zip_error_fini.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), target, ZipWords(why)));
    }
    for (const auto& [name, bytes] : files) {
        // libzip reads the buffer when the archive is closed; `files` outlives that.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        // A successful zip_file_add takes over the source; after a failed one it is still ours,
        // hence the free. The flag marks the entry names as UTF-8.
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            // The text belongs to the archive handle, so it is copied before zip_discard frees the
            // handle and drops the pending changes.
            std::string why = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), target, ZipWords(why)));
        }
    }
    // This is where libzip reads the buffers and writes the file, so a full disk shows up here
    // rather than at zip_file_add. A failed close leaves the handle open, and it still has to be
    // discarded.
    if (zip_close(zip) != 0) {
        std::string why = zip_strerror(zip);
        zip_discard(zip);
        std::remove(target.c_str());
        throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), target, ZipWords(why)));
    }
    ::chmod(target.c_str(), 0600);
}

}  // namespace

// The search covers the built-in parts too, because Parts() fills the list before anything can be
// added. Names are compared exactly, so a difference in case makes another name.
bool RegisterPatientArchivePart(PatientArchivePart part) {
    for (const PatientArchivePart& p : Parts())
        if (p.file == part.file) return false;
    Parts().push_back(std::move(part));
    return true;
}

// Hands out the live list rather than a copy: later registrations show through the reference.
const std::vector<PatientArchivePart>& PatientArchiveParts() {
    return Parts();
}

// Describes the names in files, in their order, looking each up in the part list; a name with no
// part gets no entry. The heading takes the code from in.shown and adds the real name only when
// pseudonymise is off.
std::string PatientArchiveReadme(const PatientArchiveInput& in, const std::vector<std::string>& files) {
    std::string text = "Dane pacjenta " + in.shown.code;
    if (!in.pseudonymise) text += " (" + in.patient.name + ")";
    text += " z programu Tevuno.\n";
    if (in.pseudonymise)
        text +=
            "Wersja z pseudonimem: zamiast imienia i nazwiska pacjenta wszędzie stoi jego kod; tylko placówka, która "
            "wydała dane, może powiązać kod z osobą.\n";
    text +=
        "\nPliki JSON i CSV są w kodowaniu UTF-8. Czasy o nazwach kończących się na UnixMs to milisekundy od 1 "
        "stycznia "
        "1970 (UTC); pola date, workTime i pauseTime to dni, tak jak liczy je ćwiczenie.\n\nPliki:\n";
    for (const std::string& file : files) {
        // The readme has no part of its own; its entry is added after the loop, so it comes last
        // wherever it stands in files.
        if (file == kReadme) continue;
        for (const PatientArchivePart& p : Parts())
            if (p.file == file) text += "  " + p.file + "\n      " + p.description + "\n";
    }
    text += "  " + std::string(kReadme) + "\n      Ten opis.\n";
    return text;
}

// Every part is produced before the target is opened, so a store that fails halfway leaves nothing
// on disk. The price is that the whole archive sits in memory until it is written.
PatientArchiveOutcome WritePatientArchive(const std::string& target, const PatientArchiveInput& in) {
    std::vector<std::pair<std::string, std::string>> files;
    PatientArchiveOutcome outcome;
    for (const PatientArchivePart& p : Parts()) {
        files.emplace_back(p.file, p.write(in));
        outcome.files.push_back(p.file);
    }
    // Goes into the outcome before the readme text is made, so the caller's list and the one the
    // readme is built from are the same.
    outcome.files.push_back(kReadme);
    files.emplace_back(kReadme, PatientArchiveReadme(in, outcome.files));
    const std::string ending = ".zip";
    // The size test asks for something before the ending: "a.zip" becomes a zip file, while ".zip"
    // alone becomes a folder. The comparison is case-sensitive, so "a.ZIP" is a folder too.
    outcome.zip =
        target.size() > ending.size() && target.compare(target.size() - ending.size(), ending.size(), ending) == 0;
    outcome.zip ? WriteZip(target, files) : WriteFolder(target, files);
    return outcome;
}
