#include "tools/tvxpack/authoring/MaterialFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "toolkit/Cp1250.h"

namespace fs = std::filesystem;

namespace {

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Shown(const fs::path& root, const fs::path& p) {
    return p.lexically_relative(root).generic_string();
}

// Files of one subfolder by the key of their name, those with a known extension only.
std::map<std::string, std::vector<fs::path>> IndexFiles(const fs::path& root, const char* sub,
                                                        bool (*known)(const std::string&),
                                                        std::vector<std::string>& notes) {
    std::map<std::string, std::vector<fs::path>> index;
    std::error_code ec;
    const fs::path dir = root / sub;
    if (!fs::is_directory(dir, ec)) return index;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string cp;
        if (!known(f.extension().string())) {
            notes.push_back(Shown(root, f) + " is ignored: its kind (" + f.extension().string() + ") is not read here");
        } else if (!Utf8ToCp1250(f.stem().string(), cp)) {
            notes.push_back(Shown(root, f) + " is ignored: its name holds letters the exercise cannot show");
        } else {
            index[WordKey(cp)].push_back(f);
        }
    }
    return index;
}

}  // namespace

void ForEachEntryFile(const fs::path& folder,
                      const std::function<void(const fs::path& file, const std::string& cp1250Name)>& file) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string rel = f.lexically_relative(folder).generic_string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        std::string cp;
        if (!Utf8ToCp1250(rel, cp)) cp.clear();
        file(f, cp);
    }
}

bool ReadWholeFile(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string WordKey(const std::string& cp1250) {
    std::string s = Cp1250LowerCase(cp1250);
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

bool IsPictureExtension(const std::string& extension) {
    static const std::set<std::string> known = {".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif"};
    return known.count(LowerAscii(extension)) > 0;
}

bool IsRecordingExtension(const std::string& extension) {
    static const std::set<std::string> known = {".wav", ".flac", ".ogg", ".oga", ".mp3"};
    return known.count(LowerAscii(extension)) > 0;
}

std::string FolderWord::PictureEntry() const {
    return "pic\\" + EntryStem(cp1250) + ".jpg";
}

std::string FolderWord::RecordingEntry() const {
    return "wav\\" + EntryStem(cp1250) + ".wav";
}

FolderWord* MaterialFolder::Find(const std::string& cp1250Word) {
    const std::string key = WordKey(cp1250Word);
    for (FolderWord& w : words)
        if (WordKey(w.cp1250) == key) return &w;
    return nullptr;
}

MaterialFolder ReadMaterialFolder(const fs::path& folder) {
    MaterialFolder m;
    m.root = folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        m.problems.push_back("\"" + folder.string() + "\" is not a folder");
        return m;
    }
    const bool tsv = fs::is_regular_file(folder / "material.tsv", ec);
    const bool csv = fs::is_regular_file(folder / "material.csv", ec);
    if (tsv && csv) {
        m.problems.push_back("the folder holds both material.tsv and material.csv; keep one of them");
        return m;
    }
    if (!tsv && !csv) {
        m.problems.push_back(
            "the folder holds no table of sets: material.tsv (tab-separated) or material.csv "
            "(a spreadsheet's CSV export)");
        return m;
    }
    const std::string tableName = tsv ? "material.tsv" : "material.csv";
    std::string bytes;
    if (!ReadWholeFile(folder / tableName, bytes)) {
        m.problems.push_back("cannot read " + tableName);
        return m;
    }
    m.table = ReadMaterialTable(tableName, bytes);
    for (const TableProblem& p : m.table.problems)
        m.problems.push_back(TablePlace(tableName, p.line, p.column) + p.text);
    m.notes = m.table.notes;

    auto pictures = IndexFiles(folder, kPicturesFolder, IsPictureExtension, m.notes);
    auto recordings = IndexFiles(folder, kRecordingsFolder, IsRecordingExtension, m.notes);
    std::set<std::string> used;
    for (const TableSet& s : m.table.sets) {
        for (size_t k = 0; k < s.words.size(); ++k) {
            const std::string key = WordKey(s.cp1250[k]);
            if (!used.insert(key).second) continue;
            FolderWord w;
            w.utf8 = s.words[k].text;
            w.cp1250 = s.cp1250[k];
            w.line = s.line;
            w.column = s.words[k].column;
            if (auto it = pictures.find(key); it != pictures.end()) w.pictures = it->second;
            if (auto it = recordings.find(key); it != recordings.end()) w.recordings = it->second;
            m.words.push_back(std::move(w));
        }
    }
    for (const auto& [key, files] : pictures)
        if (!used.count(key))
            for (const fs::path& f : files)
                m.notes.push_back(Shown(folder, f) + " is not used by any word of the table");
    for (const auto& [key, files] : recordings)
        if (!used.count(key))
            for (const fs::path& f : files)
                m.notes.push_back(Shown(folder, f) + " is not used by any word of the table");

    const fs::path standard = folder / kStandardFolder;
    if (fs::is_directory(standard, ec))
        ForEachEntryFile(standard, [&](const fs::path& file, const std::string& cp1250) {
            if (cp1250.empty())
                m.problems.push_back(Shown(folder, file) + ": its name holds letters an archive name cannot hold");
            else
                m.standard[cp1250] = file;
        });
    return m;
}
