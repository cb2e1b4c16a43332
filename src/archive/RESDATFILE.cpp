#include "archive/RESDATFILE.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"

namespace {

int32_t ReadInt32(const uint8_t* p) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// The extension of the name's last path component, dot included, or "" when it has none.
// Components are separated by "\" or "/"; a leading drive ("c:") is not part of the file name.
std::string ExtensionOf(const std::string& name) {
    size_t start = name.find_last_of("\\/");
    start = start == std::string::npos ? 0 : start + 1;
    if (start == 0 && name.size() >= 2 && name[1] == ':') start = 2;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < start) return {};
    return name.substr(dot);
}

uint8_t TypeFromExtension(const std::string& lowerName) {
    const std::string ext = ExtensionOf(lowerName);
    if (ext == ".jpg" || ext == ".jpeg") return 2;
    if (ext == ".txt") return 1;
    if (ext == ".wav") return 3;
    if (ext == ".bmp") return 4;
    return 255;
}

}  // namespace

FILEENTRY::FILEENTRY(std::string lowerName, int32_t size_, int32_t offset_, uint8_t storedType)
    : name(std::move(lowerName)), size(size_), offset(offset_), type(storedType) {
    if (type == 255) type = TypeFromExtension(name);
}

RESDATFILE::RESDATFILE(const std::string& path) : fileName(path) {
    file = std::fopen(Cp1250ToUtf8(fileName).c_str(), "rb");
    if (file) {
        // A folder opens for reading here but is no archive.
        struct stat st {};
        if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fclose(file);
            file = nullptr;
        }
    }
    if (!file) {
        status = -1;
        return;
    }
    ReadDirectory();
    soundBuffer = std::make_unique<TMemoryStream>();
    status = 0;
}

RESDATFILE::~RESDATFILE() {
    if (file) std::fclose(file);
}

void RESDATFILE::ReadDirectory() {
    std::vector<uint8_t> block(DirectoryBlockSize);
    size_t got = 0;
    if (std::fseek(file, 0, SEEK_SET) == 0) got = std::fread(block.data(), 1, block.size(), file);
    // Only the bytes the file delivered are parsed; an archive shorter than the block is normal.
    const uint8_t* const base = block.data();
    const size_t end = got;

    entries.clear();
    if (end >= 4) {
        const int32_t count = ReadInt32(base);
        size_t pos = 4;
        for (int32_t i = 0; i < count; ++i) {
            const size_t nameStart = pos + 4;
            if (nameStart >= end) break;
            const void* nul = std::memchr(base + nameStart, 0, end - nameStart);
            if (!nul) break;
            const size_t nameLength = static_cast<const uint8_t*>(nul) - (base + nameStart);
            const size_t fields = nameStart + nameLength + 1;
            if (end - fields < 12) break;
            std::string name = Cp1250LowerCase(
                std::string_view(reinterpret_cast<const char*>(base + nameStart), nameLength));
            entries.emplace_back(std::move(name), ReadInt32(base + fields + 4), ReadInt32(base + fields),
                                 base[fields + 8]);
            pos = fields + 12;
        }
    }
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(entries.begin(), entries.end(),
              [](const FILEENTRY& a, const FILEENTRY& b) { return a.name < b.name; });
}

int32_t RESDATFILE::FindEntry(const std::string& name) const {
    const std::string key = Cp1250LowerCase(name);
    size_t lo = 0, hi = entries.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = entries[mid].name.compare(key);
        if (c == 0) return static_cast<int32_t>(mid);
        if (c > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

std::string EngineArchivePath() {
    return ProgramDirectory() + "/tvx_Tolvamir.dat";
}
