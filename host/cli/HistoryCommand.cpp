#include "cli/HistoryCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "report/AnswerExport.h"
#include "report/HistoryColumns.h"
#include "report/HistoryExport.h"
#include "report/Period.h"
#include "report/Pseudonym.h"
#include "report/Report.h"
#include "session/ExitCodes.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/Schema.h"
#include "store/StoreConfig.h"
#include "store/Trail.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"

const char* const kExportCommandSynopsis = TrMark(
    "export --patient NAME [--answers] [--format csv|json|xlsx|csv-pl, with --answers tsv|csv|json] [--from DATE] "
    "[--to DATE] [-o FILE|FOLDER] [--pseudonymise] [--store STORE]");
const char* const kReportCommandSynopsis =
    TrMark("report --patient NAME -o FILE.pdf|FOLDER [--from DATE] [--to DATE] [--pseudonymise] [--store STORE]");

namespace {

struct Args {
    std::string patient, format, from, to, output, store;
    bool pseudonymise = false;  // the patient's code instead of the name everywhere
    bool answers = false;       // export --answers: one row per answer
    Period period;
};

std::string Parse(const std::string& command, const std::vector<std::string>& args, Args& a) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& o = args[i];
        if (o == "--pseudonymise" || o == "--pseudonymize") {
            a.pseudonymise = true;
            continue;
        }
        if (o == "--answers" && command == "export") {
            a.answers = true;
            continue;
        }
        std::string* slot = nullptr;
        if (o == "--patient") slot = &a.patient;
        if (o == "--format" && command == "export") slot = &a.format;
        if (o == "--from") slot = &a.from;
        if (o == "--to") slot = &a.to;
        if (o == "-o" || o == "--output") slot = &a.output;
        if (o == "--store") slot = &a.store;
        if (!slot) return Fmt(Tr("%s: unknown option %s"), command, ShownText(o));
        if (i + 1 >= args.size()) return Fmt(Tr("%s: %s needs a value"), command, o);
        *slot = args[++i];
    }
    if (a.patient.empty()) return Fmt(Tr("%s needs --patient NAME"), command);
    if (a.answers) {
        if (a.format.empty()) a.format = AnswerFormats().front().name;
        const AnswerFormat* f = FindAnswerFormat(a.format);
        if (!f) return Fmt(Tr("export --answers: --format is %s, not \"%s\""), AnswerFormatNames(), a.format);
        if (f->described && (a.output.empty() || a.output == "-"))
            return Fmt(Tr("export --answers --format %s needs -o FILE: the description of its columns goes beside it "
                          "(FILE_beh.tsv, FILE_beh.json)"),
                       a.format);
    } else {
        if (a.format.empty()) a.format = ExportFormats().front().name;
        if (!FindExportFormat(a.format))
            return Fmt(Tr("export: --format is %s, not \"%s\""), ExportFormatNames(), a.format);
    }
    if (command == "report" && a.output.empty()) return Tr("report needs -o FILE.pdf");
    // The same reading of a period as the window's history page.
    switch (ReadPeriod(a.from, a.to, a.period)) {
        case PeriodProblem::BadFrom:
            return Fmt(Tr("%s: --from takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"%s\""), command, a.from);
        case PeriodProblem::BadTo:
            return Fmt(Tr("%s: --to takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"%s\""), command, a.to);
        case PeriodProblem::FromAfterTo:
            return Fmt(Tr("%s: --from %s is after --to %s"), command, a.from, a.to);
        case PeriodProblem::None:
            break;
    }
    return "";
}

// The store, the patient and (with `wholeHistory`) the history the arguments ask for, or an exit
// code with its message written. Without `wholeHistory` the caller reads the trainings from the
// store one at a time (EachTraining with the arguments' filter).
int Load(const std::string& command, const Args& a, bool wholeHistory, std::unique_ptr<ResultsStore>& store,
         ReportInput& in, std::FILE* err) {
    // Without --store, the store this workstation's host uses (its setting, else its own file).
    std::string address;
    try {
        address = ResolveStoreAddress(a.store);
        StoreOptions reading;
        reading.create = false;  // a mistyped store is an error, never a new empty one
        store = OpenStore(address, reading);
        std::optional<Patient> p = store->FindPatient(a.patient);
        if (!p) {
            std::fprintf(
                err, "tevuno-host %s: %s\n", command.c_str(),
                Fmt(Tr("there is no patient called \"%s\" in %s"), ShownText(a.patient), ShownPath(store->Describe()))
                    .c_str());
            return kExitUsage;
        }
        if (wholeHistory) {
            in = LoadReportInput(*store, *p, a.period, /*withAnswers=*/command == "report");
        } else {
            // The trainings are streamed later; the goals are worked out over the whole history
            // in one pass, one training at a time.
            in.patient = *p;
            in.from = a.period.from;
            in.to = a.period.to;
            in.goals = GoalStatusesOf(*store, p->id);
            in.notes = store->Notes(p->id);
        }
    } catch (const StoreError& e) {
        std::fprintf(err, "tevuno-host %s: %s\n", command.c_str(), ShownText(e.what(), kShownMessageChars).c_str());
        return kExitStore;
    }
    for (const TrainingRecord& r : FallbackJournal::ForStore(address).Waiting()) {
        bool same = r.patientId == in.patient.id ||
                    FoldPatientName(TidyPatientName(r.patientName)) == FoldPatientName(in.patient.name);
        if (same && r.startedUnixMs >= a.period.filter.fromUnixMs && r.startedUnixMs < a.period.filter.toUnixMs)
            ++in.waiting;
    }
    if (in.waiting > 0)
        std::fprintf(err, "tevuno-host %s: %s\n", command.c_str(),
                     Fmt(TrN("%d of %s's trainings waits in the fallback file; it comes in at the host's next start",
                             "%d of %s's trainings wait in the fallback file; they come in at the host's next start",
                             static_cast<unsigned long>(in.waiting)),
                         in.waiting, ShownText(a.pseudonymise ? in.patient.code : in.patient.name))
                         .c_str());
    return kExitOk;
}

// The file to write (see OutputFileFor), or an exit code with its message written.
int ChooseOutput(const std::string& command, Args& a, const Patient& patient, const std::string& extension,
                 std::FILE* err) {
    if (a.output.empty() || a.output == "-") return kExitOk;
    std::string why;
    std::string file = OutputFileFor(a.output, patient, extension, a.pseudonymise, why);
    if (file.empty()) {
        std::fprintf(err, "tevuno-host %s: %s\n", command.c_str(), why.c_str());
        return kExitUsage;
    }
    a.output = file;
    return kExitOk;
}

// The trail's entry of the export or report about to be written: what, how many trainings, which
// period, whether pseudonymised; never the file's name, which may hold the patient's. A step the
// trail cannot record is not taken.
int WriteTrail(const std::string& action, const Args& a, ResultsStore& store, const Patient& patient, int64_t trainings,
               std::FILE* err) {
    std::string detail = (action == kTrailReport ? std::string("pdf") : (a.answers ? "answers " : "") + a.format) +
                         ", " + std::to_string(trainings) + (trainings == 1 ? " training" : " trainings");
    if (!a.from.empty() || !a.to.empty()) detail += ", " + a.from + ".." + a.to;
    if (a.pseudonymise) detail += ", pseudonymised";
    try {
        store.AppendTrail(action, patient.code, detail);
    } catch (const StoreError& e) {
        std::fprintf(err, "tevuno-host %s: %s\n", action.c_str(),
                     Fmt(Tr("nothing was written: the store's trail did not take the step: %s"),
                         ShownText(e.what(), kShownMessageChars))
                         .c_str());
        return kExitStore;
    }
    return kExitOk;
}

// Writes the history in the chosen format to the file (or standard output); a file that could not
// be completed is removed.
// `patient` is the patient as the store has them (`in` may name them by their code).
bool WriteExport(const Args& a, ResultsStore& store, const Patient& patient, const ReportInput& in, std::FILE* out,
                 std::FILE* err) {
    const bool toFile = !a.output.empty() && a.output != "-";
    std::FILE* f = toFile ? std::fopen(a.output.c_str(), "wb") : out;
    if (!f) {
        std::fprintf(err, "tevuno-host export: %s\n",
                     Fmt(Tr("cannot write %s: %s"), ShownPath(a.output), std::strerror(errno)).c_str());
        return false;
    }
    ExportHeading heading{in.patient, a.from, a.to, in.waiting};
    // Pseudonymised, `in` holds the code in place of the name already; the trainings are made so
    // one at a time below.
    const std::map<std::string, HistoryMarks> marks = MarksByTraining(in.goals, in.notes);
    heading.marks = &marks;
    heading.goals = &in.goals;
    std::string problem;
    try {
        std::unique_ptr<HistoryWriter> writer = FindExportFormat(a.format)->start(heading, f);
        // Row by row as the store reads them: a long history is never held whole.
        store.EachTraining(in.patient.id, a.period.filter, [&](TrainingRecord& r) {
            if (a.pseudonymise) Pseudonymise(r, patient);
            writer->Add(r);
        });
        writer->Finish();
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (toFile && std::fclose(f) != 0 && problem.empty()) problem = std::strerror(errno);
    if (problem.empty()) return true;
    if (toFile) std::remove(a.output.c_str());
    std::fprintf(err, "tevuno-host export: %s\n",
                 Fmt(Tr("cannot write %s: %s"), toFile ? ShownPath(a.output) : std::string(Tr("the export")),
                     ShownText(problem, kShownMessageChars))
                     .c_str());
    return false;
}

// Writes the answers of the trainings the arguments choose, one row each, and in the tidy format
// the description of the columns beside them; files that could not be completed are removed.
bool WriteAnswers(const Args& a, ResultsStore& store, const ReportInput& in, std::FILE* out, std::FILE* err) {
    const AnswerFormat* format = FindAnswerFormat(a.format);
    const bool toFile = !a.output.empty() && a.output != "-";
    const std::string description = format->described ? DescriptionFileFor(a.output) : "";
    std::string problem;
    std::FILE* f = toFile ? std::fopen(a.output.c_str(), "wb") : out;
    if (!f) {
        std::fprintf(err, "tevuno-host export: %s\n",
                     Fmt(Tr("cannot write %s: %s"), ShownPath(a.output), std::strerror(errno)).c_str());
        return false;
    }
    try {
        std::unique_ptr<AnswerWriter> writer = format->start(in.patient, f);
        WriteAnswerRows(store, in.patient, a.period.filter, *writer);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (toFile && std::fclose(f) != 0 && problem.empty()) problem = std::strerror(errno);
    if (problem.empty() && !description.empty()) {
        std::FILE* d = std::fopen(description.c_str(), "wb");
        const std::string text = AnswerDescriptionJson();
        if (!d || std::fwrite(text.data(), 1, text.size(), d) != text.size()) problem = std::strerror(errno);
        if (d && std::fclose(d) != 0 && problem.empty()) problem = std::strerror(errno);
        if (!problem.empty()) problem = description + ": " + problem;
    }
    if (problem.empty()) return true;
    if (toFile) std::remove(a.output.c_str());
    if (!description.empty()) std::remove(description.c_str());
    std::fprintf(err, "tevuno-host export: %s\n",
                 Fmt(Tr("cannot write %s: %s"), toFile ? ShownPath(a.output) : std::string(Tr("the export")),
                     ShownText(problem, kShownMessageChars))
                     .c_str());
    return false;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Args a;
    if (std::string why = Parse("export", args, a); !why.empty()) {
        std::fprintf(err, "tevuno-host %s\n%s\n", ShownText(why, kShownMessageChars).c_str(),
                     Fmt(Tr("usage: tevuno-host %s"), Tr(kExportCommandSynopsis)).c_str());
        return kExitUsage;
    }
    ReportInput in;
    std::unique_ptr<ResultsStore> store;
    if (int code = Load("export", a, /*wholeHistory=*/false, store, in, err); code != kExitOk) return code;
    if (a.answers) {
        // A folder takes the table under the patient's code, as a data set names its files.
        std::error_code ec;
        if (std::filesystem::is_directory(a.output, ec))
            a.output = (std::filesystem::path(a.output) / (in.patient.code + "_beh." + a.format)).string();
    }
    const std::string extension = a.format == "csv-pl" ? "csv" : a.format;
    if (int code = ChooseOutput("export", a, in.patient, extension, err); code != kExitOk) return code;
    if (a.answers && FindAnswerFormat(a.format)->described && DescriptionFileFor(a.output) == a.output) {
        std::fprintf(err, "tevuno-host export --answers: %s\n",
                     Fmt(Tr("-o %s would be its own description; name it FILE.tsv"), ShownPath(a.output)).c_str());
        return kExitUsage;
    }
    int64_t trainings = 0;
    try {
        trainings = store->CountTrainings(in.patient.id, a.period.filter);
    } catch (const StoreError& e) {
        std::fprintf(err, "tevuno-host export: %s\n", ShownText(e.what(), kShownMessageChars).c_str());
        return kExitStore;
    }
    if (int code = WriteTrail(kTrailExport, a, *store, in.patient, trainings, err); code != kExitOk) return code;
    // The answers name the patient by the code whether pseudonymised or not.
    if (a.answers) return WriteAnswers(a, *store, in, out, err) ? kExitOk : kExitFailure;
    const Patient patient = in.patient;
    if (a.pseudonymise) Pseudonymise(in);
    return WriteExport(a, *store, patient, in, out, err) ? kExitOk : kExitFailure;
}

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Args a;
    if (std::string why = Parse("report", args, a); !why.empty()) {
        std::fprintf(err, "tevuno-host %s\n%s\n", ShownText(why, kShownMessageChars).c_str(),
                     Fmt(Tr("usage: tevuno-host %s"), Tr(kReportCommandSynopsis)).c_str());
        return kExitUsage;
    }
    ReportInput in;
    std::unique_ptr<ResultsStore> store;
    if (int code = Load("report", a, /*wholeHistory=*/true, store, in, err); code != kExitOk) return code;
    if (int code = ChooseOutput("report", a, in.patient, "pdf", err); code != kExitOk) return code;
    if (int code = WriteTrail(kTrailReport, a, *store, in.patient, static_cast<int64_t>(in.history.size()), err);
        code != kExitOk)
        return code;
    if (a.pseudonymise) Pseudonymise(in);
    try {
        int pages = WriteReportPdf(a.output, in);
        const std::string trainings = Fmt(TrN("%zu training", "%zu trainings", in.history.size()), in.history.size());
        const std::string onPages = Fmt(TrN("on %d page", "on %d pages", static_cast<unsigned long>(pages)), pages);
        std::fprintf(
            out, "%s\n",
            Fmt(Tr("%s: the report of %s, %s %s"), ShownPath(a.output), ShownText(in.patient.name), trainings, onPages)
                .c_str());
    } catch (const std::exception& e) {
        std::fprintf(err, "tevuno-host report: %s\n", ShownText(e.what(), kShownMessageChars).c_str());
        return kExitFailure;
    }
    return kExitOk;
}
