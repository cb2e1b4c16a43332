#include "archive/RESDATFILE.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Pictures.h"
#include "toolkit/Sound.h"
#include "toolkit/SysUtils.h"

namespace {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters.
// Bytes FE FF FF FF give -2. Needs four readable bytes at p.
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
    // A dot in a folder name does not count: in "pic.old\kot" the last dot is at 3 but the last
    // component starts at 8, so the answer is empty.
    if (dot == std::string::npos || dot < start) return {};
    return name.substr(dot);
}

// Compares with lower-case literals, so the name must already be lower-cased; ReadDirectory does
// that before it builds an entry.
uint8_t TypeFromExtension(const std::string& lowerName) {
    const std::string ext = ExtensionOf(lowerName);
    if (ext == ".jpg" || ext == ".jpeg") return 2;
    if (ext == ".txt") return 1;
    if (ext == ".wav") return 3;
    if (ext == ".bmp") return 4;
    return 255;
}

}  // namespace

// The pictures decoded lately, each with the bytes and the display size it was decoded from:
// tasks show the same few pictures over and over, and decoding them again gives the same pixels;
// what they are scaled to for their image is kept with them (TGraphic::ScaledImage).
// The least recently used ones go first when the pixels and bytes held pass the budget.
struct RESDATFILE::DecodedPictures {
    static constexpr size_t kBudgetBytes = 24u << 20;
    struct Picture {
        std::vector<uint8_t> bytes;
        int displayW = 0, displayH = 0;
        TJPEGImage decoded;
        uint64_t lastUse = 0;
        size_t cost = 0;
    };
    // A picture handed out shares its pixels with the one kept here.
    std::vector<std::unique_ptr<Picture>> pictures;
    uint64_t uses = 0;
    size_t heldBytes = 0;

    const TJPEGImage* Find(const uint8_t* bytes, size_t size, int displayW, int displayH) {
        for (const std::unique_ptr<Picture>& p : pictures)
            if (p->displayW == displayW && p->displayH == displayH && p->bytes.size() == size &&
                std::memcmp(p->bytes.data(), bytes, size) == 0) {
                p->lastUse = ++uses;
                return &p->decoded;
            }
        return nullptr;
    }

    void Add(const uint8_t* bytes, size_t size, int displayW, int displayH, const TJPEGImage& decoded) {
        // The copy kept here shares the pixels scaled to the display size too, once shown.
        const size_t scaled = static_cast<size_t>(std::max(displayW, 0)) * static_cast<size_t>(std::max(displayH, 0));
        const size_t cost = size + (decoded.Image().Pixels().size() + scaled) * sizeof(uint32_t);
        if (cost > kBudgetBytes) return;
        while (heldBytes + cost > kBudgetBytes) {
            auto oldest = std::min_element(pictures.begin(), pictures.end(),
                                           [](const std::unique_ptr<Picture>& a, const std::unique_ptr<Picture>& b) {
                                               return a->lastUse < b->lastUse;
                                           });
            heldBytes -= (*oldest)->cost;
            pictures.erase(oldest);
        }
        auto p = std::make_unique<Picture>();
        p->bytes.assign(bytes, bytes + size);
        p->displayW = displayW;
        p->displayH = displayH;
        p->decoded = decoded;
        p->lastUse = ++uses;
        p->cost = cost;
        pictures.push_back(std::move(p));
        heldBytes += cost;
    }
};

void RESDATFILE::ForgetDecodedPictures() const {
    decoded_.reset();
}

FILEENTRY::FILEENTRY(std::string lowerName, int32_t size_, int32_t offset_, uint8_t storedType)
    : name(std::move(lowerName)), size(size_), offset(offset_), type(storedType) {
    // Tests the member, as the parameter has been moved from. A name with an unlisted extension
    // stays at 255.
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
        // The stored count sizes nothing: a negative one runs no pass, and one too large ends at
        // the first record that does not fit.
        for (int32_t i = 0; i < count; ++i) {
            const size_t nameStart = pos + 4;
            if (nameStart >= end) break;
            const void* nul = std::memchr(base + nameStart, 0, end - nameStart);
            if (!nul) break;
            const size_t nameLength = static_cast<const uint8_t*>(nul) - (base + nameStart);
            // With a record at 4 and the name "a.txt", the name starts at 8, its fields at 8 + 5 +
            // 1 = 14 and the next record at 14 + 12 = 26.
            const size_t fields = nameStart + nameLength + 1;
            // The NUL lies before end, so fields is at most end and the unsigned subtraction
            // cannot wrap.
            if (end - fields < 12) break;
            std::string name =
                Cp1250LowerCase(std::string_view(reinterpret_cast<const char*>(base + nameStart), nameLength));
            // The file stores offset before size, while the constructor takes size first. Of the
            // 32-bit type the lowest byte is kept.
            entries.emplace_back(std::move(name), ReadInt32(base + fields + 4), ReadInt32(base + fields),
                                 base[fields + 8]);
            pos = fields + 12;
        }
    }
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(entries.begin(), entries.end(), [](const FILEENTRY& a, const FILEENTRY& b) { return a.name < b.name; });
}

// Halves the range [lo, hi) until it is empty. This works only while the table is sorted by the
// same comparison and the key is lower-cased by the same function as the stored names. Among
// duplicate names, whichever the search meets first is answered.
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

// Asks the system on each call rather than keeping a length. A failure answers 0, which leaves
// DeliverableSize nothing to deliver.
int64_t RESDATFILE::FileLength() const {
    if (!file) return 0;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

int64_t RESDATFILE::DeliverableSize(int32_t index) const {
    if (!IsEntry(index)) return 0;
    const FILEENTRY& e = entries[static_cast<size_t>(index)];
    if (e.size <= 0 || e.offset < 0) return 0;
    const int64_t length = FileLength();
    if (e.offset >= length) return 0;
    // A size of 1000 at offset 900 in a file of 1200 bytes gives min(1000, 300) = 300. Subtracting
    // avoids the sum offset + size, which could overflow 32 bits.
    return std::min<int64_t>(e.size, length - e.offset);
}

int64_t RESDATFILE::ReadEntryData(int32_t index, void* target, int64_t capacity) const {
    if (!file || !IsEntry(index)) return 0;
    const FILEENTRY& e = entries[static_cast<size_t>(index)];
    const int64_t wanted = std::min<int64_t>(e.size, capacity);
    // A negative size must stop here: cast to size_t below, it would become a huge request.
    if (wanted <= 0 || e.offset < 0) return 0;
    if (std::fseek(file, e.offset, SEEK_SET) != 0) return 0;
    return static_cast<int64_t>(std::fread(target, 1, static_cast<size_t>(wanted), file));
}

bool RESDATFILE::EntryComplete(int32_t index) const {
    if (!IsEntry(index)) return false;
    const int32_t size = entries[static_cast<size_t>(index)].size;
    return size <= 0 || DeliverableSize(index) == size;
}

namespace {

// The entry's bytes in a temporary buffer, and whether they are all there.
struct EntryCopy {
    TMemoryStream bytes;
    bool complete = false;
};

void CopyEntry(const RESDATFILE& archive, int32_t index, EntryCopy& copy) {
    const int64_t n = archive.DeliverableSize(index);
    copy.bytes.SetSize(n);
    const int64_t got = n > 0 ? archive.ReadEntryData(index, copy.bytes.Memory(), n) : 0;
    // Two tests, as they catch different failures: got falls below n when a read fails, and
    // EntryComplete is false when the entry was cut to begin with. An entry of size 0 passes both
    // with an empty buffer.
    copy.complete = got == n && archive.EntryComplete(index);
    copy.bytes.SetPosition(0);
}

}  // namespace

int RESDATFILE::LoadJpegEntry(int32_t index, TImage* image) const {
    if (!image || !IsEntry(index)) return -1;
    EntryCopy copy;
    CopyEntry(*this, index, copy);
    TPicture& picture = *image->Picture();
    // A JPEG the image already holds takes the new picture in its place, so a picture of the size
    // of the one before fills the memory that one had unless the pictures remembered here still
    // share it; anything else gives way to a new JPEG.
    const bool reused = dynamic_cast<TJPEGImage*>(picture.Graphic()) != nullptr;
    if (!reused) picture.SetGraphic(std::make_unique<TJPEGImage>());
    auto& jpeg = static_cast<TJPEGImage&>(*picture.Graphic());
    try {
        // A cut entry is refused rather than decoded from a buffer the file did not fill.
        if (!copy.complete) throw EJPEG("JPEG error: the picture's data reach past the end of the archive");
        const int displayW = jpeg.DisplayWidth(), displayH = jpeg.DisplayHeight();
        const uint8_t* bytes = copy.bytes.Memory();
        const size_t size = static_cast<size_t>(copy.bytes.Size());
        if (!decoded_) decoded_ = std::make_unique<DecodedPictures>();
        if (const TJPEGImage* known = decoded_->Find(bytes, size, displayW, displayH)) {
            jpeg = *known;
        } else {
            jpeg.LoadInPlace(bytes, size);
            decoded_->Add(bytes, size, displayW, displayH, jpeg);
        }
    } catch (...) {
        // As when a new graphic failed to load: the image holds an empty JPEG, not the one before.
        if (reused) picture.SetGraphic(std::make_unique<TJPEGImage>());
        throw;
    }
    picture.Changed();
    return 1;
}

int RESDATFILE::LoadBitmapEntry(int32_t index, TImage* image) const {
    if (!image || !IsEntry(index)) return -1;
    EntryCopy copy;
    CopyEntry(*this, index, copy);
    TPicture& picture = *image->Picture();
    picture.SetGraphic(std::make_unique<TBitmap>());
    if (!copy.complete) return 0;
    try {
        picture.Graphic()->LoadFromStream(copy.bytes);
    } catch (...) {
        // The picture keeps the new, empty bitmap.
        picture.Changed();
        return 0;
    }
    picture.Changed();
    return 1;
}

int RESDATFILE::LoadPicture(const std::string& name, TImage* image, bool looseFile,
                            int (RESDATFILE::*loadEntry)(int32_t, TImage*) const) const {
    if (!image) return -1;
    if (looseFile) {
        if (!FileExists(name)) return -1;
        image->Picture()->LoadFromFile(name);
        return 1;
    }
    const int32_t index = FindEntry(name);
    return index >= 0 ? (this->*loadEntry)(index, image) : -1;
}

int RESDATFILE::LoadJpeg(const std::string& name, TImage* image, bool looseFile) const {
    return LoadPicture(name, image, looseFile, &RESDATFILE::LoadJpegEntry);
}

int RESDATFILE::LoadBitmap(const std::string& name, TImage* image, bool looseFile) const {
    return LoadPicture(name, image, looseFile, &RESDATFILE::LoadBitmapEntry);
}

int RESDATFILE::PlaySoundEntry(int32_t index, uint32_t flags) {
    StopSound();
    if (!IsEntry(index) || !soundBuffer) return 0;
    const int64_t n = DeliverableSize(index);
    soundBuffer->SetSize(n);
    const int64_t got = n > 0 ? ReadEntryData(index, soundBuffer->Memory(), n) : 0;
    // A cut wave is not played: the player would otherwise take the bytes it lacks from whatever
    // the shared buffer held before.
    if (got != n || !EntryComplete(index)) return 0;
    // An asynchronous play goes on reading this memory after the return, which is why the buffer
    // is a member and not a local copy. An entry of size 0 reaches this call with n = 0.
    return PlayWaveMemory(soundBuffer->Memory(), static_cast<size_t>(n), flags | kSoundMemory);
}

int RESDATFILE::PlaySound(const std::string& name, uint32_t flags, bool looseFile) {
    if (looseFile) {
        const int r = PlayWaveFile(name, flags);
        return r != 0 ? r : -1;
    }
    const int32_t index = FindEntry(name);
    return index >= 0 ? PlaySoundEntry(index, flags) : -1;
}

std::string EngineArchivePath() {
    return ProgramDirectory() + "/tvx_Tolvamir.dat";
}
