/*
 * Exercises RESDATFILE on archives built byte by byte, from whole ones to directories cut short or
 * with wrong counts. A test composes records, turns them into bytes with RawArchiveBytes or
 * BuildArchive, writes these into the fixture's temporary folder and opens the result. It then
 * checks the public status, entries and FindEntry. Entries come back sorted by lower-cased name,
 * so tests with several records find them by name unless the order itself is under test. Status
 * tells only whether the file could be opened: a damaged or empty directory still gives 0, just
 * with fewer entries.
 */
#include "archive/RESDATFILE.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

using Records = std::vector<RawRecord>;

// The count and the records as they are given (unsorted, duplicated or damaged on purpose); the
// count defaults to the number of records.
std::string DirectoryBytes(const Records& records, std::optional<int32_t> count = std::nullopt) {
    // No data follows the directory here, so offsets and sizes in these records are free values
    // that point at nothing. An explicit count of 0 is kept, because value_or falls back only when
    // no count was given.
    return RawArchiveBytes(count.value_or(static_cast<int32_t>(records.size())), records);
}

// The stored name of the entry a lookup finds, or "(none)".
std::string Found(const RESDATFILE& archive, const std::string& name) {
    // FindEntry answers an index, and 0 is a valid one, so only a negative answer means absent.
    // The at() makes an index beyond the entries throw and fail the test instead of reading past
    // the vector.
    const int32_t i = archive.FindEntry(name);
    return i < 0 ? "(none)" : archive.entries.at(i).name;
}

class ArchiveTest : public ::testing::Test {
protected:
    // The arguments are in the opposite order to TempDir::Write, so that the name can be left out.
    // Calls without a name replace the same a.dat, which is why the loops below can write a fresh
    // archive in each pass.
    std::string Write(const std::string& bytes, const std::string& name = "a.dat") { return tmp_.Write(name, bytes); }

    tvxtest::TempDir tmp_{"tvx_archive"};
    // Initialised from tmp_, so it must stay declared after it: members are built in declaration
    // order.
    const std::string dir_ = tmp_.Path();
};

TEST_F(ArchiveTest, ReadsTheDirectoryOfTheWorkedExample) {
    // The reserved bytes hold anything; the reader skips them.
    const std::string bytes = RawArchiveBytes(
        2, {{"pic\\kot.jpg", 60, 5, 255, 0xDEADBEEF}, {"wav\\kot.wav", 65, 3, 3, 0xFFFFFFFF}}, "JPEG!WAV");
    // The count takes 4 bytes and a record its name plus 17: the NUL and four 4-byte fields. Two
    // 11-letter names give 4 + 28 + 28 = 60, so "JPEG!" starts at 60 and "WAV" at 65, the offsets
    // stored above.
    ASSERT_EQ(RawDirectorySize({{"pic\\kot.jpg"}, {"wav\\kot.wav"}}), 60u);
    RESDATFILE archive(Write(bytes));

    EXPECT_EQ(archive.status, 0);
    ASSERT_NE(archive.file, nullptr);
    ASSERT_NE(archive.soundBuffer, nullptr);
    ASSERT_EQ(archive.entries.size(), 2u);
    EXPECT_EQ(archive.entries[0].name, "pic\\kot.jpg");
    EXPECT_EQ(archive.entries[0].offset, 60);
    EXPECT_EQ(archive.entries[0].size, 5);
    EXPECT_EQ(archive.entries[0].type, 2);
    EXPECT_EQ(archive.entries[1].name, "wav\\kot.wav");
    EXPECT_EQ(archive.entries[1].offset, 65);
    EXPECT_EQ(archive.entries[1].size, 3);
    EXPECT_EQ(archive.entries[1].type, 3);
    // Index 0 is an entry like any other.
    EXPECT_EQ(archive.FindEntry("pic\\kot.jpg"), 0);
    EXPECT_EQ(archive.FindEntry("wav\\kot.wav"), 1);
}

TEST_F(ArchiveTest, EntriesOfAWrittenArchivePointAtTheirData) {
    const std::vector<ArchiveEntryIn> in = {
        {"tolvamir1.txt", "1   kot kos\n", 255},
        {Pl("pic\\Żaba.jpg"), std::string(3000, 'j'), 255},
        {"wav\\kot", "RIFF....WAVE", 3},
        {"std\\empty.bmp", "", 255},
    };
    // In the order of `in`, not of the sorted archive. The first, second and fourth follow from
    // the extensions; "wav\\kot" has none and keeps its stored 3.
    const uint8_t types[] = {1, 2, 3, 4};
    const std::string bytes = BuildArchive(in);
    RESDATFILE archive(Write(bytes));
    ASSERT_EQ(archive.entries.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const ArchiveEntryIn& e = in[k];
        // k cannot serve as the index, since sorting moves the entries: "tolvamir1.txt" is first
        // in `in` but ends up at index 2, after the "pic" and "std" names.
        const int32_t i = archive.FindEntry(e.name);
        ASSERT_GE(i, 0) << e.name;
        const FILEENTRY& f = archive.entries[i];
        ASSERT_GE(f.offset, 0);
        // Checked before substr, which throws when the offset is past the end and silently
        // shortens a size that is too large. An offset equal to the file's length is allowed, as
        // an empty entry may lie there.
        ASSERT_LE(static_cast<size_t>(f.offset) + f.size, bytes.size());
        EXPECT_EQ(bytes.substr(f.offset, f.size), e.data) << e.name;
        EXPECT_EQ(f.type, types[k]) << e.name;
    }
}

TEST_F(ArchiveTest, NamesAreCaseInsensitiveKeysAndOnlyWholeNamesMatch) {
    RESDATFILE archive(Write(DirectoryBytes({{"pic\\kot.jpg"}, {"PIC\\PIES.JPG"}, {Pl("pic\\ŻABA.jpg")}})));
    EXPECT_EQ(Found(archive, "PIC\\Kot.JPG"), "pic\\kot.jpg");
    EXPECT_EQ(Found(archive, "pic\\pies.jpg"), "pic\\pies.jpg");
    // Case folding has to know the code page: in CP1250 "Ż" is 0xAF and "ż" is 0xBF, which
    // lowering of ASCII letters alone would leave different.
    EXPECT_EQ(Found(archive, Pl("Pic\\żAbA.JPG")), Pl("pic\\żaba.jpg"));
    for (const char* absent : {"pic\\kot", "pic\\kot.jp", "pic\\kot.jpg ", "pic/kot.jpg", "kot.jpg", ""})
        EXPECT_EQ(archive.FindEntry(absent), -1) << absent;
}

struct TypeCase {
    const char* name;  // UTF-8, converted for the record
    uint32_t storedType;
    const char* lowerName;
    // The expected type; 255 stays when the extension gives no type.
    int type;
};

TEST_F(ArchiveTest, TypesComeFromTheLowestByteOrElseFromTheExtension) {
    const TypeCase cases[] = {
        {"pic\\ZDJĘCIE.JPEG", 255, "pic\\zdjęcie.jpeg", 2},
        {"pic\\a.jpg", 255, "pic\\a.jpg", 2},
        {"tolvamir1.TXT", 255, "tolvamir1.txt", 1},
        {"wav\\b.Wav", 255, "wav\\b.wav", 3},
        {"std\\c.bmp", 255, "std\\c.bmp", 4},
        {"std\\bez_kropki", 255, "std\\bez_kropki", 255},
        {"std\\kat.alog\\plik", 255, "std\\kat.alog\\plik", 255},  // the dot is in a folder name
        {"std\\d.png", 255, "std\\d.png", 255},
        {"std\\e.jpg.", 255, "std\\e.jpg.", 255},
        {"std\\f.jpg", 0x1FF, "std\\f.jpg", 2},  // low byte 255: derived
        {"std\\g.jpg", 0x104, "std\\g.jpg", 4},  // low byte 4: kept against the extension
        {"std\\h.wav", 7, "std\\h.wav", 7},      // kept without validation
        {"std\\i.bmp", 0, "std\\i.bmp", 0},
    };
    Records records;
    for (const TypeCase& c : cases) records.push_back({Pl(c.name), 0, 0, c.storedType});
    RESDATFILE archive(Write(DirectoryBytes(records)));
    ASSERT_EQ(archive.entries.size(), std::size(cases));
    for (const TypeCase& c : cases) {
        // Looked up by the name as stored, capitals included, while the entry itself must hold the
        // lower-case form.
        const int32_t i = archive.FindEntry(Pl(c.name));
        ASSERT_GE(i, 0) << c.name;
        EXPECT_EQ(archive.entries[i].name, Pl(c.lowerName));
        EXPECT_EQ(archive.entries[i].type, c.type) << c.name;
    }
}

TEST_F(ArchiveTest, EntriesAreSortedAsUnsignedBytesWithPrefixesFirst) {
    // Stored in no particular order; "ą" is byte 0xB9, which sorts after every ASCII letter.
    RESDATFILE archive(Write(DirectoryBytes({{Pl("ąb")}, {"abc"}, {"b"}, {"ab"}, {"z"}, {"a"}, {"A\\"}})));
    std::vector<std::string> names;
    for (const FILEENTRY& e : archive.entries) names.push_back(e.name);
    // The backslash (0x5C) sorts before "b" (0x62), so "a\\" precedes "ab". Compared as signed
    // characters, 0xB9 would be negative and "ąb" would come first.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a\\", "ab", "abc", "b", "z", Pl("ąb")}));
}

TEST_F(ArchiveTest, EveryEntryOfALargeDirectoryIsFoundAtItsIndex) {
    Records records;
    // 7919 has no common factor with 300, so the remainders run through 0 to 299 once each in
    // scrambled order (0, 119, 238, 57, ...). The names are therefore distinct, and each has one
    // right index.
    for (int i = 0; i < 300; ++i) records.push_back({"wav\\" + std::to_string((i * 7919) % 300) + ".wav", i, i, 3});
    RESDATFILE archive(Write(DirectoryBytes(records)));
    ASSERT_EQ(archive.entries.size(), 300u);
    for (size_t i = 0; i < archive.entries.size(); ++i)
        EXPECT_EQ(archive.FindEntry(archive.entries[i].name), static_cast<int32_t>(i));
    // This absent name would sort between "wav\\30.wav" and "wav\\31.wav", in the middle of the
    // entries; the next one would sort before them all.
    EXPECT_EQ(archive.FindEntry("wav\\300.wav"), -1);
    EXPECT_EQ(archive.FindEntry("wav\\"), -1);
}

TEST_F(ArchiveTest, DuplicateNamesAreKeptAndEitherIsFound) {
    RESDATFILE archive(Write(DirectoryBytes({{"x.txt", 10, 1, 1}, {"X.TXT", 20, 2, 1}, {"y.txt"}})));
    ASSERT_EQ(archive.entries.size(), 3u);
    // Both records fold to the same name, so this holds whichever is found; callers cannot rely on
    // getting the first one stored.
    EXPECT_EQ(Found(archive, "X.txt"), "x.txt");
}

TEST_F(ArchiveTest, ACountOfZeroOrLessIsAnEmptyDirectory) {
    // The count is signed. Taken as unsigned, -1 would be 4294967295 and the record that does
    // follow would be read.
    for (int32_t count : {0, -1, INT32_MIN}) {
        RESDATFILE archive(Write(DirectoryBytes({{"pic\\kot.jpg"}}, count)));
        EXPECT_EQ(archive.status, 0) << count;
        EXPECT_TRUE(archive.entries.empty()) << count;
        EXPECT_EQ(archive.FindEntry("pic\\kot.jpg"), -1) << count;
    }
}

TEST_F(ArchiveTest, AMissingFileOrAFolderLeavesStatusMinusOne) {
    // On Linux a folder can be opened for reading although reading from it fails, so a successful
    // open alone does not prove there is an archive.
    for (const std::string& path : {dir_ + "/missing.dat", dir_, std::string()}) {
        RESDATFILE archive(path);
        EXPECT_EQ(archive.status, -1) << path;
        EXPECT_EQ(archive.fileName, path);
        EXPECT_EQ(archive.file, nullptr);
        EXPECT_EQ(archive.soundBuffer, nullptr);
        EXPECT_TRUE(archive.entries.empty());
        EXPECT_EQ(archive.FindEntry("pic\\kot.jpg"), -1);
        EXPECT_EQ(archive.FindEntry(""), -1);
    }
}

TEST_F(ArchiveTest, APathWithPolishLettersIsOpened) {
    const std::string name = Pl("zasoby ąę.dat");
    Write(DirectoryBytes({{"a.txt"}}), Cp1250ToUtf8(name));
    // The file's name on disk is UTF-8 but the constructor is given CP1250, so opening works only
    // if the path is converted on the way.
    RESDATFILE archive(dir_ + "/" + name);
    EXPECT_EQ(archive.status, 0);
    EXPECT_EQ(archive.FindEntry("a.txt"), 0);
}

// Damaged directories: the reader keeps the complete records before the damage and never looks
// past the bytes it read.
TEST_F(ArchiveTest, ADirectoryCutShortKeepsItsCompleteRecords) {
    const std::string full = DirectoryBytes({{"a.txt", 1, 2, 1}, {"bb.txt", 3, 4, 1}, {"ccc.txt", 5, 6, 1}});
    // 4 + 22 + 23 = 49, the position where the third record starts.
    const size_t firstTwo = 4 + (5 + 17) + (6 + 17);
    struct Cut {
        size_t length;
        size_t entries;
    };
    const Cut cuts[] = {
        {0, 0},
        {3, 0},               // not even the count
        {4, 0},               // the count alone
        {4 + 4 + 3, 0},       // inside the first name
        {4 + 4 + 5, 0},       // name without its fields
        {4 + 5 + 17 - 1, 0},  // one byte of the type missing
        {4 + 5 + 17, 1},
        {firstTwo + 2, 2},
        {firstTwo + 7 + 17 - 1, 2},
        {full.size(), 3},
    };
    for (const Cut& cut : cuts) {
        RESDATFILE archive(Write(full.substr(0, cut.length)));
        EXPECT_EQ(archive.status, 0) << cut.length;
        EXPECT_EQ(archive.entries.size(), cut.entries) << cut.length;
        if (cut.entries >= 1) {
            EXPECT_EQ(archive.FindEntry("a.txt"), 0);
        }
        if (cut.entries >= 2) {
            const int32_t i = archive.FindEntry("bb.txt");
            ASSERT_GE(i, 0);
            EXPECT_EQ(archive.entries[i].offset, 3);
            EXPECT_EQ(archive.entries[i].size, 4);
        }
    }
}

TEST_F(ArchiveTest, ACountAboveTheRecordsStopsAtTheEndOfTheFile) {
    // The count is only an upper limit; the end of the bytes stops the reading after two records.
    RESDATFILE archive(Write(DirectoryBytes({{"a.txt"}, {"b.txt"}}, INT32_MAX)));
    EXPECT_EQ(archive.status, 0);
    EXPECT_EQ(archive.entries.size(), 2u);
    EXPECT_GE(archive.FindEntry("b.txt"), 0);
}

TEST_F(ArchiveTest, ANameWithoutItsNulEndsTheDirectory) {
    // The second name never ends: no byte after it is zero.
    const uint32_t ones = 0x01010101;
    RESDATFILE archive(Write(DirectoryBytes({{"a.txt"}, {std::string(100, 'n'), 1, 1, ones, ones, false}})));
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].name, "a.txt");
}

TEST_F(ArchiveTest, OnlyTheFirst256KiBAreParsedAsDirectory) {
    constexpr size_t kBlock = RESDATFILE::DirectoryBlockSize;
    const std::string zeros(1000, '\0');
    // A first record that ends 10 bytes before the block's end, then a second record whose
    // fields lie beyond the block although the file holds them.
    RawRecord first{std::string(kBlock - 10 - 4 - 17, 'a'), 1, 2, 1};
    const RawRecord second{"b.txt", 3, 4, 1};
    // The 10 bytes left in the block hold "b.txt" with its NUL (6) and only 4 of the 16 bytes of
    // fields, so the second record is incomplete there.
    ASSERT_EQ(RawDirectorySize({first}), kBlock - 10);
    RESDATFILE archive(Write(RawArchiveBytes(2, {first, second}, zeros)));
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].name, first.name);

    // The same second record wholly inside the block is read.
    first.name.resize(first.name.size() - 40);
    // With 40 letters fewer the first record ends 50 bytes before the block's end, and the 22
    // bytes of the second fit.
    RESDATFILE inside(Write(RawArchiveBytes(2, {first, second}, zeros)));
    EXPECT_EQ(inside.entries.size(), 2u);
    EXPECT_GE(inside.FindEntry("b.txt"), 0);
}

TEST_F(ArchiveTest, ANameRunningPastTheBlockEndsTheDirectory) {
    constexpr size_t kBlock = RESDATFILE::DirectoryBlockSize;
    // The second name's NUL and fields lie beyond the block, inside the file.
    const Records records = {{"a.txt"}, {std::string(kBlock, 'n'), 1, 2, 1}};
    // The second name starts at byte 26, so its NUL lies at kBlock + 26. The check makes sure that
    // the NUL and the 16 bytes of fields are all beyond the block.
    ASSERT_GT(RawDirectorySize(records), kBlock + 17);
    RESDATFILE archive(Write(DirectoryBytes(records)));
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].name, "a.txt");
}

TEST_F(ArchiveTest, DataBeyondTheBlockKeepsItsOffset) {
    // Offset plus size is 0x80000000, one more than an int32_t holds, and the file is far shorter
    // than that: the directory values are kept as stored, without being compared with the file.
    RESDATFILE archive(Write(DirectoryBytes({{"wav\\d.wav", 0x7FFFFFF0, 0x10, 3}, {"e.txt", 5, -1, 1}})));
    const int32_t d = archive.FindEntry("wav\\d.wav"), e = archive.FindEntry("e.txt");
    ASSERT_GE(d, 0);
    ASSERT_GE(e, 0);
    EXPECT_EQ(archive.entries[d].offset, 0x7FFFFFF0);
    EXPECT_EQ(archive.entries[d].size, 0x10);
    EXPECT_EQ(archive.entries[e].size, -1);  // not validated here
}

TEST(EngineArchive, LiesBesideTheRunningProgram) {
    // The folder is taken from the kernel's link to the running executable, so the expected path
    // does not depend on the working directory.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(Cp1250ToUtf8(EngineArchivePath()), exe + "/tvx_Tolvamir.dat");
}

}  // namespace
