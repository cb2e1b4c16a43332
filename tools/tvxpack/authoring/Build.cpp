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

#include "material/Loader.h"
#include "toolkit/Cp1250.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"
#include "toolkit/Wave.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/MaterialCheck.h"
#include "tools/tvxpack/authoring/MaterialFolder.h"
#include "tools/tvxpack/authoring/Picture.h"
#include "tools/tvxpack/authoring/Recording.h"
#include "tools/tvxpack/authoring/Speech.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMaxSlow = 3.0;

const char* const kBuildHelp =
    "Usage: tvxpack build FOLDER -o ARCHIVE [--slow FACTOR] [--speak-missing] [--standard SOURCE]\n"
    "Makes a complete archive from a material folder:\n"
    "  material.tsv        one line per set: kind (pary or kolekcje), level, then the words, tab-separated;\n"
    "                      or material.csv, a spreadsheet's CSV export (comma or semicolon); # starts a comment\n"
    "  pictures/WORD.EXT   one picture per word: JPEG, PNG, WebP or HEIC\n"
    "  recordings/WORD.EXT one recording per word: WAV, FLAC, Ogg or MP3\n"
    "  standard/NAME       optional: own versions of the standard resources, under their archive names\n"
    "Pictures become 400 x 400 baseline JPEGs (the middle square, upright as the camera meant);\n"
    "recordings become 22050 Hz mono 16-bit WAVs, trimmed and brought to -20 LUFS. The standard\n"
    "resources (fallback picture and sound, pings, prompts, speaker, clock) come from the sample\n"
    "material unless the folder brings its own. Every problem is reported, with the table's line and\n"
    "column, before anything is written; the archive is written only when it passes `tvxpack check`.\n"
    "  -o ARCHIVE         the archive to write (replaced only when the build succeeds)\n"
    "  --slow FACTOR      stretch every word recording FACTOR times (1 to 3, e.g. 1.25) at the same pitch\n"
    "  --speak-missing    synthesise a Polish recording for each word without one (check lists them)\n"
    "  --standard SOURCE  take the standard resources from this archive or folder\n";

std::string Rel(const fs::path& root, const fs::path& p) {
    return p.lexically_relative(root).generic_string();
}

std::string Lower(const std::string& cp1250) {
    return Cp1250LowerCase(cp1250);
}

std::string Join(const std::vector<fs::path>& files, const fs::path& root) {
    std::string s;
    for (const fs::path& f : files) s += (s.empty() ? "" : " and ") + Rel(root, f);
    return s;
}

// The standard resources of the sample material (or another archive or folder), by lower-cased
// CP1250 name.
bool ReadStandardSource(const std::string& source, std::map<std::string, std::string>& out, std::string& why) {
    std::set<std::string> wanted;
    for (const std::string& n : FixedEntryNames()) wanted.insert(Lower(n));
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        bool read = true;
        ForEachEntryFile(source, [&](const fs::path& file, const std::string& cp1250) {
            if (!read || cp1250.empty() || !wanted.count(Lower(cp1250))) return;
            std::string bytes;
            read = ReadWholeFile(file, bytes);
            if (!read) why = "cannot read " + file.string();
            out[Lower(cp1250)] = std::move(bytes);
        });
        return read;
    }
    try {
        ArchiveFile archive = ArchiveFile::Open(source);
        const std::vector<ArchiveRecord>& records = archive.Directory().records;
        for (size_t i = 0; i < records.size(); ++i)
            if (wanted.count(records[i].key) && !out.count(records[i].key)) out[records[i].key] = archive.ReadData(i);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

struct Builder {
    const BuildOptions& options;
    BuildResult result;
    MaterialFolder folder;
    std::vector<ArchiveEntryIn> entries;
    std::vector<std::string> synthesised;  // CP1250 words

    void Problem(std::string text) { result.problems.push_back(std::move(text)); }
    void Note(std::string text) { result.notes.push_back(std::move(text)); }

    std::string Place(const FolderWord& w) const {
        return TablePlace(folder.table.fileName, w.line, w.column) + "the word \"" + w.utf8 + "\"";
    }

    // Everything that can be found without converting a file.
    void CheckFolder() {
        for (const std::string& p : folder.problems) Problem(p);
        for (const std::string& n : folder.notes) Note(n);
        for (const FolderWord& w : folder.words) {
            const std::string stem = EntryStem(w.utf8);
            if (w.pictures.empty())
                Problem(Place(w) + " has no picture: put " + std::string(kPicturesFolder) + "/" + stem +
                        ".jpg (or .png, .webp, .heic) into the folder");
            else if (w.pictures.size() > 1)
                Problem(Place(w) + " has several pictures: " + Join(w.pictures, folder.root) + "; keep one");
            if (w.recordings.empty() && !options.speakMissing)
                Problem(Place(w) + " has no recording: put " + std::string(kRecordingsFolder) + "/" + stem +
                        ".wav (or .flac, .ogg, .mp3) into the folder, or build with --speak-missing");
            else if (w.recordings.size() > 1)
                Problem(Place(w) + " has several recordings: " + Join(w.recordings, folder.root) + "; keep one");
        }
        std::set<std::string> fixed;
        for (const std::string& n : FixedEntryNames()) fixed.insert(Lower(n));
        for (const auto& [name, file] : folder.standard)
            if (!fixed.count(Lower(name)))
                Problem(Rel(folder.root, file) + " is not one of the standard resources (see `tvxpack check --help`)");
    }

    void Convert() {
        const size_t total = 2 * folder.words.size();
        size_t done = 0;
        auto step = [&] {
            if (options.progress) options.progress(done, total);
            ++done;
        };
        for (const FolderWord& w : folder.words) {
            step();
            if (w.pictures.size() == 1) ConvertPictureOf(w);
            step();
            if (w.recordings.size() == 1) {
                ConvertRecordingOf(w);
            } else if (w.recordings.empty() && options.speakMissing) {
                SpeakWord(w);
            }
        }
        if (options.progress) options.progress(total, total);
    }

    // Reads a word's file, converts it and adds the entry; what goes wrong is the word's problem.
    template <class Convert>
    void ConvertFileOf(const FolderWord& w, const fs::path& file, std::string entry, uint8_t type, Convert convert) {
        std::string bytes;
        if (!ReadWholeFile(file, bytes)) return Problem(Rel(folder.root, file) + ": cannot be read");
        try {
            std::vector<std::string> notes;
            std::string converted = convert(bytes, notes);
            for (const std::string& n : notes) Note(Rel(folder.root, file) + ": " + n);
            entries.push_back({std::move(entry), std::move(converted), type});
        } catch (const std::exception& e) {
            Problem(Rel(folder.root, file) + " (" + Place(w) + "): " + e.what());
        }
    }

    void ConvertPictureOf(const FolderWord& w) {
        ConvertFileOf(
            w, w.pictures.front(), w.PictureEntry(), 2,
            [](const std::string& bytes, std::vector<std::string>& notes) { return ConvertPicture(bytes, notes); });
    }

    void ConvertRecordingOf(const FolderWord& w) {
        ConvertFileOf(w, w.recordings.front(), w.RecordingEntry(), 3,
                      [this](const std::string& bytes, std::vector<std::string>& notes) {
                          return ConvertRecording(bytes, options.slow, notes);
                      });
    }

    void SpeakWord(const FolderWord& w) {
        try {
            std::vector<std::string> notes;
            std::string wav = FinishRecording(SpeakPolish(w.utf8), options.slow, notes);
            entries.push_back({w.RecordingEntry(), std::move(wav), 3});
            synthesised.push_back(w.cp1250);
        } catch (const std::exception& e) {
            Problem(Place(w) + ": no recording could be synthesised: " + e.what());
        }
    }

    // The folder's own standard resources, converted where the exercise's formats allow any
    // input; then the sample material's for the rest.
    void AddStandard() {
        std::map<std::string, std::string> own;  // lower-cased name -> bytes
        for (const auto& [name, file] : folder.standard) {
            std::string bytes;
            if (!ReadWholeFile(file, bytes)) {
                Problem(Rel(folder.root, file) + ": cannot be read");
                continue;
            }
            try {
                std::vector<std::string> notes;
                const uint8_t type = TypeFromName(name);
                if (type == 2) bytes = ConvertPicture(bytes, notes);
                if (type == 3) bytes = EncodeWave16(Normalised(Resampled(ReadAudio(bytes), kRecordingRate), notes));
                for (const std::string& n : notes) Note(Rel(folder.root, file) + ": " + n);
            } catch (const std::exception& e) {
                Problem(Rel(folder.root, file) + ": " + e.what());
                continue;
            }
            own[Lower(name)] = std::move(bytes);
        }
        const std::string source = options.standard.empty() ? DefaultStandardSource() : options.standard;
        std::map<std::string, std::string> sample;
        std::string why;
        if (!ReadStandardSource(source, sample, why))
            Problem("the standard resources cannot be read from " + source + ": " + why);
        for (const std::string& name : FixedEntryNames()) {
            const std::string key = Lower(name);
            if (auto it = own.find(key); it != own.end()) {
                entries.push_back({name, std::move(it->second), TypeFromName(name)});
            } else if (auto s = sample.find(key); s != sample.end()) {
                entries.push_back({name, s->second, TypeFromName(name)});
            } else if (why.empty()) {
                Problem("the standard resource " + Cp1250ToUtf8(name) + " is neither in the folder's " +
                        std::string(kStandardFolder) + "/ nor in " + source);
            }
        }
    }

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
    void CheckArchive(const std::string& bytes) {
        ArchiveFile archive = ArchiveFile::FromBytes(bytes);
        std::vector<std::string> findings = archive.Directory().problems;
        MaterialReport material = CheckMaterial(archive);
        findings.insert(findings.end(), material.findings.begin(), material.findings.end());
        for (const std::string& m : material.missing) findings.push_back("missing: " + m);
        for (const std::string& f : CheckFixedEntries(archive)) findings.push_back(f);
        for (const std::string& f : CheckMedia(archive)) findings.push_back(f);
        for (const std::string& f : findings) Problem("the built archive fails its check: " + f);
        if (findings.empty()) {
            result.check = BuildNotes(archive);
            result.check.push_back(options.archive + ": " + std::to_string(archive.Directory().records.size()) +
                                   " entries; " + material.summary + "; nothing missing");
        }
    }

    void Run() {
        if (options.slow < 1.0 || options.slow > kMaxSlow || !std::isfinite(options.slow)) {
            Problem("--slow takes a factor from 1 to 3, such as 1.25");
            return;
        }
        folder = ReadMaterialFolder(options.folder);
        CheckFolder();
        if (!result.problems.empty()) return;
        Convert();
        AddStandard();
        if (!result.problems.empty()) return;
        const std::vector<std::string> files = MaterialFiles(folder.table.sets);
        entries.push_back({kPairsMaterialFile, files[0], 1});
        entries.push_back({kCollectionsMaterialFile, files[1], 1});
        entries.push_back({kBuildNotesEntry, NotesEntry(), 1});
        std::string bytes;
        try {
            bytes = BuildArchive(entries);
        } catch (const std::exception& e) {
            Problem(std::string("the archive cannot be assembled: ") + e.what());
            return;
        }
        CheckArchive(bytes);
        if (!result.problems.empty()) return;
        try {
            WriteArchiveFile(options.archive, entries);
            result.written = true;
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
    Builder b{options, {}, {}, {}, {}};
    try {
        b.Run();
    } catch (const std::exception& e) {
        b.Problem(e.what());
    }
    if (!b.result.problems.empty()) b.result.written = false;
    return std::move(b.result);
}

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
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = Cp1250ToUtf8(line.substr(tab + 1));
        if (key == "slowed") lines.push_back("slowed variant: every word recording is stretched " + value + " times");
        if (key == "synthesised") lines.push_back("synthesised recording (record it and build again): " + value);
    }
    return lines;
}

int RunBuild(const std::vector<std::string>& args, TvxpackIo& io) {
    BuildOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            io.out << kBuildHelp;
            return 0;
        } else if (a == "-o") {
            auto v = value();
            if (!v) break;
            options.archive = *v;
        } else if (a == "--slow") {
            auto v = value();
            char* end = nullptr;
            options.slow = v ? std::strtod(v->c_str(), &end) : 0;
            if (!v || end == v->c_str() || *end != '\0') {
                io.err << "tvxpack: --slow needs a factor such as 1.25\nTry 'tvxpack build --help'.\n";
                return 2;
            }
        } else if (a == "--standard") {
            auto v = value();
            if (!v) break;
            options.standard = *v;
        } else if (a == "--speak-missing") {
            options.speakMissing = true;
        } else if (a.size() > 1 && a[0] == '-') {
            io.err << "tvxpack: unknown option " << a << "\nTry 'tvxpack build --help'.\n";
            return 2;
        } else if (options.folder.empty()) {
            options.folder = a;
        } else {
            io.err << "tvxpack: build takes one FOLDER\nTry 'tvxpack build --help'.\n";
            return 2;
        }
    }
    if (options.folder.empty() || options.archive.empty()) {
        io.err << "tvxpack: build needs FOLDER and -o ARCHIVE\nTry 'tvxpack build --help'.\n";
        return 2;
    }
    if (io.progress)
        options.progress = [&io](size_t done, size_t total) {
            io.err << "\rtvxpack: converting " << done << "/" << total << (done == total ? "\n" : "") << std::flush;
        };
    BuildResult r = BuildMaterialArchive(options);
    for (const std::string& n : r.notes) io.err << "tvxpack: note: " << n << "\n";
    for (const std::string& p : r.problems) io.err << "tvxpack: " << p << "\n";
    if (!r.written) {
        io.err << "tvxpack: " << r.problems.size() << (r.problems.size() == 1 ? " problem" : " problems")
               << "; nothing was written\n";
        return 1;
    }
    for (const std::string& c : r.check) io.out << c << "\n";
    return 0;
}
