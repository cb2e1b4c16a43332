/*
 * Turns a material folder into a checked archive, and reads the build's own notes back out of an
 * archive. RunBuild parses the command line into BuildOptions and prints the outcome;
 * BuildMaterialArchive does the work through a Builder, whose Run sets the order: read the folder,
 * check it, convert files in parallel, add the standard resources, write. Worker tasks fill only
 * their own Converted slot, and these are merged into the shared result on one thread afterwards.
 * Failures are gathered as problems rather than ending the run at the first, and a single problem
 * is enough to keep the archive from being written.
 */
#include "tools/tvxpack/authoring/Build.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "host/session/ExitCodes.h"
#include "material/Loader.h"
#include "toolkit/Cp1250.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"
#include "toolkit/Translate.h"
#include "toolkit/Wave.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/EntryNames.h"
#include "tools/tvxpack/MaterialCheck.h"
#include "tools/tvxpack/authoring/MaterialFolder.h"
#include "tools/tvxpack/authoring/Picture.h"
#include "tools/tvxpack/authoring/Recording.h"
#include "tools/tvxpack/authoring/Speech.h"
#include "tools/tvxpack/authoring/WorkPool.h"

namespace fs = std::filesystem;

namespace {

// The help text and the message in Run spell this limit out as 3, so a change here needs both of
// them changed too.
constexpr double kMaxSlow = 3.0;

// The problems and notes printed in full; the rest are counted.
constexpr size_t kShownLines = 100;

// The command name is passed as an argument, so the translated sentence stays the same whichever
// command it is about.
std::string TryBuildHelp() {
    return Fmt(Tr("Try '%s --help'.\n"), "tvxpack build");
}

// Only marked for translation here, since a constant is set up before a language may be chosen;
// RunBuild passes it through Tr when it prints it.
const char* const kBuildHelp = TrMark(
    "Usage: tvxpack build [-L] FOLDER -o ARCHIVE [--slow FACTOR] [--speak-missing] [--standard SOURCE]\n"
    "Makes a complete archive from a material folder:\n"
    "  material.tsv        one line per set: kind (pary or kolekcje), level, then the words, tab-separated;\n"
    "                      or material.csv, a spreadsheet's CSV export (comma or semicolon); # starts a comment\n"
    "  pictures/WORD.EXT   one picture per word: JPEG, PNG, WebP or HEIC\n"
    "  recordings/WORD.EXT one recording per word: WAV, FLAC, Ogg or MP3\n"
    "  standard/NAME       optional: own versions of the standard resources, under their archive names\n"
    "Pictures become 400 x 400 baseline JPEGs (the middle square, upright as the camera meant);\n"
    "recordings become 22050 Hz mono 16-bit WAVs, trimmed and brought to -20 LUFS. The standard\n"
    "resources (fallback picture and sound, pings, prompts, speaker, clock) come from the sample\n"
    "material unless the folder brings its own. The pictures and recordings are converted on every\n"
    "core. Every problem is reported, with the table's line and column, before anything is written\n"
    "(the first hundred in full, the rest counted); the archive is written only when it passes\n"
    "`tvxpack check`. Symbolic links inside the folder are skipped and named, as create skips them.\n"
    "  -o ARCHIVE         the archive to write (replaced only when the build succeeds)\n"
    "  --slow FACTOR      stretch every word recording FACTOR times (1 to 3, e.g. 1.25) at the same pitch\n"
    "  --speak-missing    synthesise a Polish recording for each word without one (check lists them)\n"
    "  --standard SOURCE  take the standard resources from this archive or folder\n"
    "  -L, --follow-links read the files and folders that symbolic links in the folder lead to\n");

// Works on the text of the paths alone and does not touch the disk, so a symbolic link keeps the
// name it has inside the folder.
std::string Rel(const fs::path& root, const fs::path& p) {
    return p.lexically_relative(root).generic_string();
}

// The one form in which entry names are compared here; both sides of every lookup in the standard
// resources must go through it.
std::string Lower(const std::string& cp1250) {
    return Cp1250LowerCase(cp1250);
}

// Builds the list by wrapping the text so far: for a, b and c it gives "a and b", then "a and b
// and c".
std::string Join(const std::vector<fs::path>& files, const fs::path& root) {
    std::string s;
    for (const fs::path& f : files) s = s.empty() ? Rel(root, f) : Fmt(Tr("%s and %s"), s, Rel(root, f));
    return s;
}

// The standard resources of the sample material (or another archive or folder), by lower-cased
// CP1250 name.
bool ReadStandardSource(const std::string& source, std::map<std::string, std::string>& out, std::string& why) {
    // Only the fixed entry names are taken from the source, so the words and pictures of a
    // complete sample archive are never read into memory.
    std::set<std::string> wanted;
    for (const std::string& n : FixedEntryNames()) wanted.insert(Lower(n));
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as no directory and goes on to be
    // opened as an archive, whose failure then supplies the reason.
    if (fs::is_directory(source, ec)) {
        bool read = true;
        ForEachEntryFile(source, [&](const fs::path& file, const std::string& cp1250) {
            // Once a read has failed the remaining files are passed over, so `why` keeps naming
            // the first file that could not be read.
            if (!read || cp1250.empty() || !wanted.count(Lower(cp1250))) return;
            std::string bytes;
            read = ReadWholeFile(file, bytes);
            if (!read) why = Fmt(Tr("cannot read %s"), file.string());
            out[Lower(cp1250)] = std::move(bytes);
        });
        return read;
    }
    try {
        ArchiveFile archive = OpenMaterialArchive(source);
        const std::vector<ArchiveRecord>& records = archive.Directory().records;
        // The keys are compared as the archive reader gives them, against lowered names. Of
        // several records with one key the first is kept.
        for (size_t i = 0; i < records.size(); ++i)
            if (wanted.count(records[i].key) && !out.count(records[i].key)) out[records[i].key] = archive.ReadData(i);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

// The memory the conversions running at once may take between them, beyond what each worker
// holds anyway: a photo of 100 megapixels takes some 40 MB, a picture of 64 megapixels decoded
// whole up to 1 GB (and then converts alone).
constexpr uint64_t kConversionBudget = 1ull << 30;

// The first bytes of a picture read before its share of the budget is taken: enough for the
// header of every kind, and the whole of a phone's photo.
constexpr size_t kPictureHeadBytes = 4u << 20;

// What one conversion made: its entry, or the problems that kept it from being made.
struct Converted {
    // Stays empty when the conversion failed and also when the task had nothing to do; only
    // `problems` tells the two apart.
    std::optional<ArchiveEntryIn> entry;
    std::vector<std::string> problems, notes;
    bool synthesised = false;
};

// The state of one build. The workers read `options` and `folder` and share `budget`; `result`,
// `entries` and `synthesised` are changed only outside the parallel part, which is why they have
// no lock.
struct Builder {
    // A reference, so the caller's options must outlive the Builder.
    const BuildOptions& options;
    BuildResult result;
    MaterialFolder folder;
    std::vector<ArchiveEntryIn> entries;
    std::vector<std::string> synthesised;  // CP1250 words
    MemoryBudget budget{kConversionBudget};

    // Keeps the text of the first kKeptBuildProblems and only counts the others, so a folder full
    // of errors cannot grow the result without limit. Not locked: a conversion task must put its
    // problems into its Converted instead.
    void Problem(std::string text) {
        if (result.problems.size() < kKeptBuildProblems)
            result.problems.push_back(std::move(text));
        else
            ++result.omittedProblems;
    }
    void Note(std::string text) {
        if (result.notes.size() < kKeptBuildProblems)
            result.notes.push_back(std::move(text));
        else
            ++result.omittedNotes;
    }

    // Names the table's file, line and column before the word, so that a message leads straight to
    // the cell to correct.
    std::string Place(const FolderWord& w) const {
        return TablePlace(folder.table.fileName, w.line, w.column) + Fmt(Tr("the word \"%s\""), ShownText(w.utf8));
    }
    std::string Shown(const fs::path& file) const { return ShownPath(Rel(folder.root, file)); }
    std::string NotRead(const fs::path& file, const std::string& why) const {
        return Fmt(Tr("%s is not read: %s"), Shown(file), why);
    }

    // Everything that can be found without converting a file.
    void CheckFolder() {
        // The folder reader's problems pass through the same limit, and those it only counted
        // itself are added to the count, so the total stays right.
        for (const std::string& p : folder.problems) Problem(p);
        result.omittedProblems += folder.omittedProblems;
        for (const std::string& n : folder.notes) Note(n);
        for (const FolderWord& w : folder.words) {
            // The file name to suggest is derived from the word's CP1250 entry name, then turned
            // into UTF-8 for display, so it is the name the folder is searched for rather than the
            // bare word.
            const std::string stem = ShownText(Cp1250ToUtf8(EntryStem(w.cp1250)));
            if (w.pictures.empty())
                Problem(Fmt(Tr("%s has no picture: put %s/%s.jpg (or .png, .webp, .heic) into the folder"), Place(w),
                            kPicturesFolder, stem));
            else if (w.pictures.size() > 1)
                Problem(Fmt(Tr("%s has several pictures: %s; keep one"), Place(w),
                            ShownPath(Join(w.pictures, folder.root))));
            // With speakMissing an absent recording is no problem, because ConvertAll synthesises
            // it; several recordings remain one, since nothing here could choose between them.
            if (w.recordings.empty() && !options.speakMissing)
                Problem(Fmt(Tr("%s has no recording: put %s/%s.wav (or .flac, .ogg, .mp3) into the folder, or build "
                               "with --speak-missing"),
                            Place(w), kRecordingsFolder, stem));
            else if (w.recordings.size() > 1)
                Problem(Fmt(Tr("%s has several recordings: %s; keep one"), Place(w),
                            ShownPath(Join(w.recordings, folder.root))));
        }
        // Both sides are lowered, so a standard file may differ from the archive's spelling in
        // case.
        std::set<std::string> fixed;
        for (const std::string& n : FixedEntryNames()) fixed.insert(Lower(n));
        for (const auto& [name, file] : folder.standard)
            if (!fixed.count(Lower(name)))
                Problem(Fmt(Tr("%s is not one of the standard resources (see `tvxpack check --help`)"), Shown(file)));
    }

    // A picture of the folder as the exercise's square JPEG. The header is read from the first
    // bytes, so that the share of the budget the conversion takes is known before the rest is read.
    void ConvertPictureFile(const fs::path& file, const std::string& entry, const std::string& place, Converted& out) {
        // Opened once and read through the same object, so the size, the head and the rest all
        // belong to one file.
        MaterialFile f(file, options.followLinks);
        if (!f.IsOpen()) return out.problems.push_back(NotRead(file, f.Why()));
        // Checked before any buffer is allocated, since the size decides how much memory the next
        // steps take.
        if (f.Size() > kMaxPictureFileBytes)
            return out.problems.push_back(Fmt(Tr("%s%s: the file has %s, more than a picture read here may have (%s)"),
                                              Shown(file), place, ByteSize(f.Size()), ByteSize(kMaxPictureFileBytes)));
        // At most 4 MiB: a file of 10 MiB gives a head of 4 MiB here and leaves 6 MiB for later,
        // while a file of 3 MiB is read whole.
        std::string bytes(static_cast<size_t>(std::min<uint64_t>(f.Size(), kPictureHeadBytes)), '\0');
        if (!f.ReadAt(0, bytes)) return out.problems.push_back(NotRead(file, f.Why()));
        uint64_t need = 0;
        try {
            // The cost depends on the size the picture decodes to, which the header tells and the
            // file's length does not.
            need = ReadPictureHeader(bytes).ConversionBytes(kPictureSide);
        } catch (const std::exception&) {
            // A header beyond the first bytes: the most any picture may take.
            need = kConversionBudget;
        }
        // Held until the function returns, so it covers both the rest of the file and the decoded
        // picture. Taking it any later would let every worker load a large file at once.
        MemoryBudget::Share share(budget, need + f.Size());
        if (bytes.size() < f.Size()) {
            std::string rest(static_cast<size_t>(f.Size()) - bytes.size(), '\0');
            // Continues at the offset where the head ended, so that joining the two parts gives
            // the file's exact bytes.
            if (!f.ReadAt(bytes.size(), rest)) return out.problems.push_back(NotRead(file, f.Why()));
            bytes += rest;
        }
        try {
            std::vector<std::string> notes;
            // Type 2 is the archive's picture type, the same number ConvertStandardFile tests for.
            // The entry is set only if ConvertPicture returns; an exception leaves it empty and
            // becomes a problem.
            out.entry = ArchiveEntryIn{entry, ConvertPicture(bytes, notes), 2};
            for (const std::string& n : notes) out.notes.push_back(Shown(file) + ": " + n);
        } catch (const std::exception& e) {
            out.problems.push_back(Shown(file) + place + ": " + e.what());
        }
    }

    // A recording read a block at a time from the file, the length checked from its header first;
    // `finish` turns what was read into the archive's wave.
    template <class Finish>
    void ConvertSoundFile(const fs::path& file, const std::string& entry, const std::string& place, double stretch,
                          Converted& out, Finish finish) {
        // Must outlive `sound` below, which reads through this file's descriptor.
        MaterialFile f(file, options.followLinks);
        if (!f.IsOpen()) return out.problems.push_back(NotRead(file, f.Why()));
        try {
            // Inside the try, so a file that is no readable recording ends as a problem of this
            // one file.
            SoundReader sound(f.Descriptor());
            // The stretched length is what counts: a recording of 4 seconds at a factor of 1.25 is
            // budgeted as 5 seconds.
            MemoryBudget::Share share(budget, RecordingConversionBytes(sound.Seconds() * stretch));
            std::vector<std::string> notes;
            out.entry = ArchiveEntryIn{entry, finish(sound, notes), 3};
            for (const std::string& n : notes) out.notes.push_back(Shown(file) + ": " + n);
        } catch (const std::exception& e) {
            out.problems.push_back(Shown(file) + place + ": " + e.what());
        }
    }

    void ConvertRecordingFile(const fs::path& file, const std::string& entry, const std::string& place,
                              Converted& out) {
        // The factor is given twice: here it only sizes the share of the budget, and in the lambda
        // it does the stretching. The two must agree, or the share no longer fits the work.
        ConvertSoundFile(file, entry, place, options.slow, out,
                         [this](SoundReader& sound, std::vector<std::string>& notes) {
                             return ConvertRecording(sound, options.slow, notes);
                         });
    }

    // Speaks the UTF-8 word and finishes it as a recording, with the same slowing as the recorded
    // words. The flag is set last, so only a word that really got its entry is listed as
    // synthesised.
    void SpeakWord(const FolderWord& w, Converted& out) {
        try {
            std::vector<std::string> notes;
            out.entry =
                ArchiveEntryIn{w.RecordingEntry(), FinishRecording(SpeakPolish(w.utf8), options.slow, notes), 3};
            out.synthesised = true;
        } catch (const std::exception& e) {
            out.problems.push_back(Fmt(Tr("%s: no recording could be synthesised: %s"), Place(w), e.what()));
        }
    }

    // The folder's own standard resource, converted where the exercise's formats allow any input.
    void ConvertStandardFile(const std::string& name, const fs::path& file, Converted& out) {
        // The type comes from the resource's name, not from its content: 2 goes the way of a
        // picture, 3 that of a sound, and any other type is stored byte for byte.
        const uint8_t type = TypeFromName(name);
        if (type == 2) return ConvertPictureFile(file, name, "", out);
        // The stretch is 1.0 and options.slow is not used: --slow applies to the recordings of
        // words, not to the pings and prompts.
        if (type == 3)
            return ConvertSoundFile(file, name, "", 1.0, out, [](SoundReader& sound, std::vector<std::string>& notes) {
                return EncodeWave16(Normalised(sound.Read(kRecordingRate), notes));
            });
        // The picture limit serves here as a general bound on how much one file may load into
        // memory.
        std::string bytes, why;
        if (!ReadFileBounded(file, kMaxPictureFileBytes, options.followLinks, bytes, why))
            return out.problems.push_back(NotRead(file, why));
        out.entry = ArchiveEntryIn{name, std::move(bytes), type};
    }

    // Every word's picture and recording, and the folder's own standard resources, converted on
    // all the workers; then what they made is taken in the order of the table, as one worker
    // would have made it.
    void ConvertAll(std::map<std::string, ArchiveEntryIn>& own) {
        // Each word adds exactly two tasks, even when one has nothing to do: word k has its
        // picture at 2k and its recording at 2k + 1. The merge below finds the word from the
        // index, so no task may be left out.
        std::vector<std::function<void(Converted&)>> tasks;
        for (const FolderWord& w : folder.words) {
            const std::string place = " (" + Place(w) + ")";
            // Holds a reference into folder.words, which must not change until RunTasks has
            // returned. With no picture or several the task does nothing, as CheckFolder has
            // already reported it.
            tasks.push_back([this, &w, place](Converted& out) {
                if (w.pictures.size() == 1) ConvertPictureFile(w.pictures.front(), w.PictureEntry(), place, out);
            });
            tasks.push_back([this, &w, place](Converted& out) {
                if (w.recordings.size() == 1)
                    ConvertRecordingFile(w.recordings.front(), w.RecordingEntry(), place, out);
                else if (w.recordings.empty() && options.speakMissing)
                    SpeakWord(w, out);
            });
        }
        std::vector<std::string> ownNames;
        for (const auto& [name, file] : folder.standard) {
            // An unknown name was already reported by CheckFolder. ownNames grows together with
            // tasks, so the name at n belongs to task wordTasks + n.
            if (!std::count(FixedEntryNamesLower().begin(), FixedEntryNamesLower().end(), Lower(name))) continue;
            ownNames.push_back(name);
            // The copies are named explicitly because a structured binding cannot be captured
            // directly before C++20.
            tasks.push_back([this, name = name, file = file](Converted& out) { ConvertStandardFile(name, file, out); });
        }
        // The pictures, the longest conversions, go to the workers first, so that the last to
        // finish are short ones; what each makes has its place by the table's order.
        std::vector<size_t> order;
        // With three words and one standard resource there are seven tasks, run in the order 0, 2,
        // 4, 6, 1, 3, 5; the standard resource is task 6.
        for (size_t i = 0; i < tasks.size(); i += 2) order.push_back(i);
        for (size_t i = 1; i < tasks.size(); i += 2) order.push_back(i);
        // Sized in full before the workers start: each writes only its own element, so no lock is
        // needed and nothing moves under them.
        std::vector<Converted> made(tasks.size());
        RunTasks(
            tasks.size(), Workers(),
            [&](size_t k) {
                const size_t i = order[k];
                try {
                    tasks[i](made[i]);
                } catch (const std::exception& e) {
                    made[i].problems.push_back(e.what());
                } catch (...) {
                    // Catches what is not a std::exception as well, so that no task throws into
                    // RunTasks and the other conversions go on.
                    made[i].problems.push_back(Tr("an unexpected error stopped a conversion"));
                }
            },
            [&](size_t done) {
                if (options.progress) options.progress(done, tasks.size());
            });
        const size_t wordTasks = 2 * folder.words.size();
        // Walks the slots by index and not by `order`, so messages and entries come out alike
        // however many workers ran and whichever finished first.
        for (size_t i = 0; i < made.size(); ++i) {
            for (std::string& n : made[i].notes) Note(std::move(n));
            for (std::string& p : made[i].problems) Problem(std::move(p));
            if (!made[i].entry) continue;
            if (i < wordTasks) {
                // Halving the index undoes the numbering above: task 5 is the recording of
                // words[2].
                if (made[i].synthesised) synthesised.push_back(folder.words[i / 2].cp1250);
                entries.push_back(std::move(*made[i].entry));
            } else {
                // Kept apart from the entries, so that AddStandard can prefer these over the
                // sample's and place them in the fixed order.
                own.emplace(Lower(ownNames[i - wordTasks]), std::move(*made[i].entry));
            }
        }
    }

    static const std::vector<std::string>& FixedEntryNamesLower() {
        // A static local is initialised once, even with several threads calling, so the names are
        // not lowered again for every file compared.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> n;
            for (const std::string& f : FixedEntryNames()) n.push_back(Lower(f));
            return n;
        }();
        return names;
    }

    // The folder's own standard resources, then the sample material's for the rest.
    void AddStandard(std::map<std::string, ArchiveEntryIn>& own) {
        const std::string source = options.standard.empty() ? DefaultStandardSource() : options.standard;
        std::map<std::string, std::string> sample;
        std::string why;
        // A failure is recorded and the loop still runs, so the folder's own resources are handled
        // either way; the build is already bound to fail.
        if (!ReadStandardSource(source, sample, why))
            Problem(Fmt(Tr("the standard resources cannot be read from %s: %s"), ShownPath(source), why));
        for (const std::string& name : FixedEntryNames()) {
            const std::string key = Lower(name);
            if (auto it = own.find(key); it != own.end()) {
                // Written under the fixed name's own spelling, whatever case the folder's file
                // used.
                entries.push_back({name, std::move(it->second.data), TypeFromName(name)});
            } else if (auto s = sample.find(key); s != sample.end()) {
                entries.push_back({name, s->second, TypeFromName(name)});
            } else if (why.empty()) {
                // Reported only when the source could be read; otherwise one unreadable source
                // would add a complaint for every resource it should have held.
                Problem(Fmt(Tr("the standard resource %s is neither in the folder's %s/ nor in %s"), Cp1250ToUtf8(name),
                            kStandardFolder, ShownPath(source)));
            }
        }
    }

    // One key, a tab and a value per line, the form BuildNotes reads back; a factor of 1.25 gives
    // "slowed", a tab and "1.25". The words stay in CP1250, so BuildNotes must convert them. An
    // unslowed build has no such line.
    std::string NotesEntry() const {
        std::string text = "# tvxpack build\n";
        if (options.slow != 1.0) {
            std::ostringstream f;
            f << options.slow;
            text += "slowed\t" + f.str() + "\n";
        }
        for (const std::string& w : synthesised) text += "synthesised\t" + w + "\n";
        return text;
    }

    // The check of `tvxpack check`, and every entry decoded by the module's own readers.
    void CheckArchive(const ArchiveFile& archive) {
        std::vector<std::string> findings = archive.Directory().problems;
        MaterialReport material = CheckMaterial(archive);
        findings.insert(findings.end(), material.findings.begin(), material.findings.end());
        for (const std::string& m : material.missing) findings.push_back(Fmt(Tr("missing: %s"), m));
        for (const std::string& f : CheckFixedEntries(archive)) findings.push_back(f);
        for (const std::string& f : CheckMedia(archive, Workers())) findings.push_back(f);
        for (const std::string& f : findings) Problem(Fmt(Tr("the built archive fails its check: %s"), f));
        if (findings.empty()) {
            // Read back from the archive just written, so the user sees the notes as a later check
            // of it would show them.
            result.check = BuildNotes(archive);
            const size_t entries = archive.Directory().records.size();
            result.check.push_back(Fmt(TrN("%s: %zu entry; %s; nothing missing", "%s: %zu entries; %s; nothing missing",
                                           static_cast<unsigned long>(entries)),
                                       ShownPath(options.archive), entries, material.summary));
        }
    }

    unsigned Workers() const { return options.workers > 0 ? options.workers : MachineCores(); }

    // The omitted count matters on its own: problems the folder reader merely counted must stop
    // the build too.
    bool Failed() const { return !result.problems.empty() || result.omittedProblems > 0; }

    void Run() {
        // The comparisons are both false for NaN, which strtod accepts as "nan"; only isfinite
        // turns it away.
        if (options.slow < 1.0 || options.slow > kMaxSlow || !std::isfinite(options.slow)) {
            Problem(Tr("--slow takes a factor from 1 to 3, such as 1.25"));
            return;
        }
        folder = ReadMaterialFolder(options.folder, options.followLinks);
        // Every problem is found in one run: the files are converted even when the table or the
        // folder has problems, as far as they can be.
        CheckFolder();
        std::map<std::string, ArchiveEntryIn> own;
        ConvertAll(own);
        AddStandard(own);
        // Nothing has touched the target so far; from here on it is only replaced through
        // WriteArchiveFile.
        if (Failed()) return;
        // Element 0 is stored as the pairs file and element 1 as the collections file, so the
        // order MaterialFiles answers in matters.
        const std::vector<std::string> files = MaterialFiles(folder.table.sets);
        entries.push_back({kPairsMaterialFile, files[0], 1});
        entries.push_back({kCollectionsMaterialFile, files[1], 1});
        entries.push_back({kBuildNotesEntry, NotesEntry(), 1});
        // The archive is checked as its complete temporary file, before it takes the archive's
        // name; a check that fails leaves nothing behind.
        struct CheckFailed {};
        try {
            WriteArchiveFile(options.archive, entries, [this](const std::string& written) {
                // Opened anew from disk, so the check sees the bytes as written and not the
                // entries in memory. The temporary ArchiveFile is gone before the callback
                // returns.
                CheckArchive(ArchiveFile::Open(written));
                if (Failed()) throw CheckFailed{};
            });
            result.written = true;
        } catch (const CheckFailed&) {
        } catch (const std::exception& e) {
            Problem(e.what());
        }
    }
};

}  // namespace

std::string DefaultStandardSource() {
    return InstalledFile(TInstalledKind::Data, "tvx_Tolvamir.dat");
}

BuildResult BuildMaterialArchive(const BuildOptions& options) {
    // The last member is left out of the list, so `budget` takes its default initialiser with
    // kConversionBudget.
    Builder b{options, {}, {}, {}, {}};
    try {
        b.Run();
    } catch (const std::exception& e) {
        // Keeps the problems collected before the exception and adds this one, so the caller gets
        // a result instead of an exception.
        b.Problem(e.what());
    }
    if (!b.result.problems.empty() || b.result.omittedProblems > 0) b.result.written = false;
    // A member of a local object is not moved on return by itself; without std::move the whole
    // result would be copied.
    return std::move(b.result);
}

// An archive without the entry, or with one that cannot be read, simply gives no lines, so this
// also works for archives made by other means.
std::vector<std::string> BuildNotes(const ArchiveFile& archive) {
    std::vector<std::string> lines;
    const int index = archive.Directory().Find(kBuildNotesEntry);
    if (index < 0) return lines;
    std::string text;
    try {
        text = archive.ReadData(static_cast<size_t>(index));
    } catch (const std::exception&) {
        return lines;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // Passes over the heading line, which has no tab. Keys other than the two below are
        // ignored as well.
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = Cp1250ToUtf8(line.substr(tab + 1));
        if (key == "slowed")
            lines.push_back(Fmt(Tr("slowed variant: every word recording is stretched %s times"), value));
        if (key == "synthesised")
            lines.push_back(Fmt(Tr("synthesised recording (record it and build again): %s"), value));
    }
    return lines;
}

int RunBuild(const std::vector<std::string>& args, TvxpackIo& io) {
    BuildOptions options;
    // Starts at 1 because args[0] is the command word itself.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` past the value it takes, so the loop does not see that argument again as an
        // option or folder.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            io.out << Tr(kBuildHelp);
            return kExitOk;
        } else if (a == "-o") {
            auto v = value();
            if (!v) break;
            options.archive = *v;
        } else if (a == "--slow") {
            auto v = value();
            char* end = nullptr;
            options.slow = v ? std::strtod(v->c_str(), &end) : 0;
            // The order of the tests matters: without a value `end` is still null and must not be
            // read. "1.25x" stops at the x and is refused, while "5" passes here and is refused by
            // Run, which gives the failure status and not the usage one.
            if (!v || end == v->c_str() || *end != '\0') {
                io.err << "tvxpack: " << Tr("--slow needs a factor such as 1.25") << "\n" << TryBuildHelp();
                return kExitUsage;
            }
        } else if (a == "--standard") {
            auto v = value();
            if (!v) break;
            options.standard = *v;
        } else if (a == "--speak-missing") {
            options.speakMissing = true;
        } else if (a == "-L" || a == "--follow-links") {
            options.followLinks = true;
        } else if (a.size() > 1 && a[0] == '-') {
            io.err << "tvxpack: " << Fmt(Tr("unknown option %s"), ShownText(a)) << "\n" << TryBuildHelp();
            return kExitUsage;
        } else if (options.folder.empty()) {
            options.folder = a;
        } else {
            io.err << "tvxpack: " << Tr("build takes one FOLDER") << "\n" << TryBuildHelp();
            return kExitUsage;
        }
    }
    if (options.folder.empty() || options.archive.empty()) {
        io.err << "tvxpack: " << Tr("build needs FOLDER and -o ARCHIVE") << "\n" << TryBuildHelp();
        return kExitUsage;
    }
    if (io.progress)
        options.progress = [&io](size_t done, size_t total) {
            // The carriage return redraws the same line, and the newline comes only with the last
            // item, so later messages start on a fresh line.
            io.err << "\rtvxpack: " << Fmt(Tr("converting %zu/%zu"), done, total) << (done == total ? "\n" : "")
                   << std::flush;
        };
    BuildResult r = BuildMaterialArchive(options);
    auto print = [&io](const std::vector<std::string>& lines, size_t omitted, bool notes) {
        const std::string prefix = notes ? Tr("note: ") : "";
        for (size_t i = 0; i < lines.size() && i < kShownLines; ++i)
            io.err << "tvxpack: " << prefix << lines[i] << "\n";
        // Adds the kept lines that were not printed to those never kept: 130 lines and 20 omitted
        // print 100 and announce 50 more.
        const size_t rest = lines.size() > kShownLines ? lines.size() - kShownLines + omitted : omitted;
        if (rest > 0)
            io.err << "tvxpack: " << prefix
                   << Fmt(notes ? TrN("... and %zu more note", "... and %zu more notes", rest)
                                : TrN("... and %zu more problem", "... and %zu more problems", rest),
                          rest)
                   << "\n";
    };
    // Notes are printed even when the build succeeds, and before the problems, so that the reasons
    // for a failure stand last, next to the total.
    print(r.notes, r.omittedNotes, true);
    print(r.problems, r.omittedProblems, false);
    if (!r.written) {
        // Counts the omitted problems too, so the total is larger than the number of lines shown
        // when there are many.
        const size_t problems = r.problems.size() + r.omittedProblems;
        io.err << "tvxpack: "
               << Fmt(TrN("%zu problem; nothing was written", "%zu problems; nothing was written", problems), problems)
               << "\n";
        return kExitFailure;
    }
    for (const std::string& c : r.check) io.out << c << "\n";
    return kExitOk;
}
