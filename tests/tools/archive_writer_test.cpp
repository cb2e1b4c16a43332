/*
 * Checks the archive writer by its bytes. Small archives are built in memory, and one test decodes
 * the directory with a decoder of its own, so a mistake shared by the tool's writer and reader
 * would still show. The size limits are tried on a plan of names and sizes, without any large
 * data. The tests that write to disk work in a temporary folder and take the in-memory result for
 * the same entries as the expected file, so they rest on the tests of BuildArchive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>

#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Cp1250.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

// One directory record decoded straight from the bytes, independent of the tool's reader.
struct Decoded {
    uint32_t reserved;
    std::string name;
    // The offset counts from the start of the archive, not from the end of the directory.
    uint32_t offset, size, type;
};

// Walks the records one after another, since names vary in length and a record's place is known
// only from the one before. A record takes its name's length plus 17 bytes: 4 reserved, the NUL,
// and 4 each for offset, size and type. The input has to be a well-formed directory.
std::vector<Decoded> DecodeDirectory(const std::string& bytes) {
    std::vector<Decoded> out;
    uint32_t n = GetUint32(bytes, 0);
    size_t pos = 4;
    for (uint32_t k = 0; k < n; ++k) {
        Decoded d;
        d.reserved = GetUint32(bytes, pos);
        // The search starts behind the reserved field, whose zero bytes would otherwise be taken
        // for the end of the name.
        size_t nul = bytes.find('\0', pos + 4);
        d.name = bytes.substr(pos + 4, nul - pos - 4);
        d.offset = GetUint32(bytes, nul + 1);
        d.size = GetUint32(bytes, nul + 5);
        d.type = GetUint32(bytes, nul + 9);
        out.push_back(d);
        // 13 is the NUL and the three 4-byte fields behind it.
        pos = nul + 13;
    }
    return out;
}

TEST(ArchiveWriter, RecordsAreSortedByLowerCasedNameAndDataFollowsTheDirectory) {
    // Raw bytes and lower-cased bytes order differently here: 'B' < 'a' but 'b' > 'a', and
    // 'Ż' (0xAF) < 'µ' (0xB5) but 'ż' (0xBF) > 'µ'.
    std::vector<ArchiveEntryIn> in = {
        {"B.txt", "bee", 1},
        {Pl("Żaba.jpg"), "frog", 2},
        {"a.txt", "", 1},
        {Pl("µ.wav"), "mu", 3},
        {Pl("pic\\Kot.JPG"), std::string("k\0t", 3), 255},
    };
    std::string bytes = BuildArchive(in);
    std::vector<Decoded> dir = DecodeDirectory(bytes);

    std::vector<std::string> names;
    for (const Decoded& d : dir) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "B.txt", Pl("pic\\Kot.JPG"), Pl("µ.wav"), Pl("Żaba.jpg")}));

    // The five names have 34 bytes in code page 1250, so the directory ends at 4 + 34 + 5 * 17 =
    // 123 and the first data starts there.
    size_t directoryEnd = 4;
    for (const Decoded& d : dir) directoryEnd += d.name.size() + 17;
    uint32_t expectedOffset = static_cast<uint32_t>(directoryEnd);
    for (const Decoded& d : dir) {
        EXPECT_EQ(d.reserved, 0u) << d.name;
        EXPECT_EQ(d.offset, expectedOffset) << d.name;
        // Data lies in directory order without gaps. The empty a.txt adds nothing, so B.txt has
        // the same offset, 123; the last entry ends at 123 + 0 + 3 + 3 + 2 + 4 = 135, the size of
        // the whole archive.
        expectedOffset += d.size;
        // Found by the exact name: lower-casing decides the order only, and the stored name keeps
        // its spelling.
        const ArchiveEntryIn& src =
            *std::find_if(in.begin(), in.end(), [&](const ArchiveEntryIn& e) { return e.name == d.name; });
        EXPECT_EQ(bytes.substr(d.offset, d.size), src.data) << d.name;
        EXPECT_EQ(d.type, src.type) << d.name;
    }
    EXPECT_EQ(bytes.size(), expectedOffset);
}

TEST(ArchiveWriter, EmptyArchiveIsJustACountOfZero) {
    EXPECT_EQ(BuildArchive({}), std::string(4, '\0'));
}

// n names of equal length whose records fill 4 + n * (length + 17) bytes.
std::vector<ArchiveEntryIn> EntriesFilling(size_t n, size_t nameLength) {
    std::vector<ArchiveEntryIn> out;
    for (size_t i = 0; i < n; ++i) {
        std::string name = std::to_string(i);
        // The number at the end keeps the names distinct and the filling on the left keeps them
        // equally long. nameLength must not be less than the digits of the largest number, or the
        // subtraction wraps.
        name = std::string(nameLength - name.size(), 'n') + name;
        out.push_back({name, "", 255});
    }
    return out;
}

TEST(ArchiveWriter, DirectoryMustFitTheFirst256KiB) {
    // 4 + 1028 * (238 + 17) = 262144: exactly the block.
    std::vector<ArchiveEntryIn> fits = EntriesFilling(1028, 238);
    // The entries have no data, so the size of the archive is the size of its directory.
    EXPECT_EQ(BuildArchive(fits).size(), 262144u);

    std::vector<ArchiveEntryIn> over = fits;
    // One more letter in one name makes 262145 bytes, the smallest directory that is too large.
    over.back().name += "x";
    try {
        BuildArchive(over);
        FAIL() << "a directory of 262145 bytes was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("262145"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("262144"), std::string::npos) << e.what();
    }
}

TEST(ArchiveWriter, OffsetsAndSizesMustFitSigned32Bits) {
    // Held in 64 bits, so that max + 1 below is really 2^31 and does not overflow.
    const uint64_t max = std::numeric_limits<int32_t>::max();
    // One entry of the largest size still fits: it starts right after its record.
    std::vector<PlannedRecord> plan = PlanArchive({"a"}, {max});
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].offset, 4 + 1 + 17);
    EXPECT_EQ(plan[0].size, std::numeric_limits<int32_t>::max());

    // The size alone is too large here, wherever the entry starts.
    EXPECT_THROW(PlanArchive({"a"}, {max + 1}), std::runtime_error);
    // The second entry would start beyond 2^31 - 1.
    EXPECT_THROW(PlanArchive({"a", "b"}, {max, 1}), std::runtime_error);
}

// The first case is two names that become equal once lower-cased in code page 1250, Polish letters
// included. The last holds a NUL, which would end the name after "a" when the directory is read.
TEST(ArchiveWriter, RejectsNamesAReaderCouldNotTellApartOrRead) {
    const std::vector<std::vector<std::string>> cases = {
        {Pl("pic\\Żaba.jpg"), Pl("PIC\\żABA.JPG")},
        {""},
        {std::string("a\0b", 3)},
    };
    for (const auto& names : cases) {
        std::vector<ArchiveEntryIn> in;
        for (const std::string& n : names) in.push_back({n, "x", 255});
        EXPECT_THROW(BuildArchive(in), std::runtime_error) << Cp1250ToUtf8(names[0]);
    }
}

// Letter case does not matter, and only what follows the last dot counts, so "kot.jpg.bak" is 255.
// A dot in a folder's name is no extension, and a name that is nothing but an extension, ".wav",
// still has its type.
TEST(ArchiveWriter, TypeFollowsTheExtensionOfTheFinalComponent) {
    struct Case {
        const char* utf8;
        uint8_t type;
    };
    const Case cases[] = {
        {"tolvamir1.txt", 1},     {"A.TXT", 1},   {"pic\\kot.jpg", 2}, {"pic\\ZDJĘCIE.JPEG", 2}, {"wav\\kot.wav", 3},
        {"std\\_głośnik.bmp", 4}, {"x.png", 255}, {"noext", 255},      {"dir.d\\file", 255},     {"kot.jpg.bak", 255},
        {"C:kot.wav", 3},         {".wav", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(TypeFromName(Pl(c.utf8)), c.type) << c.utf8;
}

// The names of the files and folders directly in `folder`.
std::set<std::string> Listing(const std::filesystem::path& folder) {
    // A set, because the order in which a directory is iterated is unspecified.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Each failure is followed by the same two checks: the old archive's bytes and the folder's
// listing, where a forgotten temporary file would appear. The first one has a directory of 4 +
// 2000 * 217 = 434004 bytes, which is over the limit.
TEST(ArchiveWriter, WriteArchiveFileReplacesTheArchiveOnlyWhenComplete) {
    TempDir tmp;
    const std::string path = (tmp / "a.dat").string();
    std::vector<ArchiveEntryIn> in = {{"tolvamir1.txt", "1   kot kos\n", 1}};
    WriteArchiveFile(path, in);
    EXPECT_EQ(ReadFile(path), BuildArchive(in));
    EXPECT_EQ(Listing(tmp.Path()), (std::set<std::string>{"a.dat"}));

    // Failures before and after the temporary file exists: the previous archive stays as it was
    // and no temporary file is left.
    EXPECT_THROW(WriteArchiveFile(path, EntriesFilling(2000, 200)), std::runtime_error);
    EXPECT_EQ(ReadFile(path), BuildArchive(in));
    EXPECT_EQ(Listing(tmp.Path()), (std::set<std::string>{"a.dat"}));
    // Throws after a first piece was handed over, so the failure comes in the middle of writing
    // the data.
    const auto failingSource = [](size_t, const std::function<void(std::string_view)>& write) {
        write("half of it");
        throw std::runtime_error("the source went away");
    };
    EXPECT_THROW(WriteArchiveFile(path, {"b.txt"}, {1}, failingSource), std::runtime_error);
    EXPECT_EQ(ReadFile(path), BuildArchive(in));
    EXPECT_EQ(Listing(tmp.Path()), (std::set<std::string>{"a.dat"}));
    // A check of the complete temporary file that fails: the same.
    std::vector<ArchiveEntryIn> next = {{"tolvamir2.txt", "1   las lis\n", 1}};
    std::string checked;
    EXPECT_THROW(WriteArchiveFile(path, next,
                                  [&](const std::string& temporary) {
                                      checked = ReadFile(temporary);
                                      throw std::runtime_error("the check failed");
                                  }),
                 std::runtime_error);
    // The check was given the path of a file that already held the whole new archive, while the
    // old one was still in place.
    EXPECT_EQ(checked, BuildArchive(next));
    EXPECT_EQ(ReadFile(path), BuildArchive(in));
    EXPECT_EQ(Listing(tmp.Path()), (std::set<std::string>{"a.dat"}));

    // A folder at the target path cannot be replaced by a file; it has to survive with the failure
    // reported.
    const std::filesystem::path folder = tmp / "taken";
    WriteFile(folder / "inside", "x");
    EXPECT_THROW(WriteArchiveFile(folder.string(), in), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Listing(tmp.Path()), (std::set<std::string>{"a.dat", "taken"}));

    // The folder above the target is not made by the writer.
    const std::string nowhere = (tmp / "no such folder" / "a.dat").string();
    EXPECT_THROW(WriteArchiveFile(nowhere, in), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST(ArchiveWriter, StreamedEntriesGetTheSizesTheirSourcesDelivered) {
    TempDir tmp;
    const std::string path = (tmp / "a.dat").string();
    // Entry 0 gets "ab", entry 1 "ab" and an empty piece, entry 2 "abcdefg": sizes 2, 2 and 7. The
    // index follows the order of the names as passed, not the sorted order of the directory.
    const std::vector<std::string> pieces = {"ab", "", "cdefg"};
    // Entry i arrives in i + 1 pieces; the directory is written once the sizes are known.
    WriteArchiveFile(path, {"c.txt", "a.txt", "b.txt"}, {1, 1, 255},
                     [&](size_t i, const std::function<void(std::string_view)>& write) {
                         for (size_t k = 0; k <= i; ++k) write(pieces[k]);
                     });
    EXPECT_EQ(ReadFile(path), BuildArchive({{"c.txt", "ab", 1}, {"a.txt", "ab", 1}, {"b.txt", "abcdefg", 255}}));
}

TEST(ArchiveWriter, RawArchiveBytesKeepsWhatTheWriterWouldRefuse) {
    // The fields are name, offset, size, type, reserved and whether the name is ended by a NUL.
    // The count of 5 is written although there are three records, and "b" and "B" would be the
    // same name to the writer.
    std::vector<RawRecord> records = {{"b", 7, 3, 1}, {"B", 0, -1, 0x102, 0xFFFFFFFF}, {"c", 0x41, 0, 255, 0, false}};
    std::string bytes = RawArchiveBytes(5, records, "tail");
    EXPECT_EQ(GetUint32(bytes, 0), 5u);
    EXPECT_EQ(bytes.substr(RawDirectorySize(records)), "tail");
    // The second record starts at 22. Its name "B" and the NUL take 2 bytes, so its offset is at
    // 28, its size at 32 and its type at 36.
    const size_t second = 4 + 1 + 17;
    EXPECT_EQ(GetUint32(bytes, second), 0xFFFFFFFFu);              // reserved as given
    EXPECT_EQ(GetUint32(bytes, second + 4 + 2 + 4), 0xFFFFFFFFu);  // size -1
    EXPECT_EQ(GetUint32(bytes, second + 4 + 2 + 8), 0x102u);       // all 32 bits of the type
    // The unterminated name runs straight into its offset.
    EXPECT_EQ(bytes.substr(second + 18 + 4, 2), "cA");
}

}  // namespace
