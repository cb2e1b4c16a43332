/*
 * Checks that the archive reader returns what the writer stored and that it survives damaged
 * archives. Intact archives come from BuildArchive, while RawArchiveBytes lays out records with
 * chosen and possibly impossible values. Opening a damaged archive does not throw: the directory
 * lists the problems and keeps the records that could be read in full. ReadData throws only later,
 * when the data of such a record is not in the file.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Cp1250.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

TEST(ArchiveReader, ReadsWhatTheWriterWrote) {
    std::vector<ArchiveEntryIn> in = {
        {Pl("pic\\żaba.jpg"), "frog", 2},
        {"tolvamir1.txt", "1   kot kos\n", 1},
        {"empty.bin", "", 255},
    };
    ArchiveFile a = ArchiveFile::FromBytes(BuildArchive(in));
    const ArchiveDirectory& d = a.Directory();
    EXPECT_TRUE(d.problems.empty()) << Joined(d.problems);
    ASSERT_EQ(d.records.size(), 3u);
    for (const ArchiveEntryIn& e : in) {
        // Entries are looked up by name, so the test does not depend on the order of the records.
        // The index must be checked before the cast, because -1 would become a huge size_t.
        int i = d.Find(e.name);
        ASSERT_GE(i, 0) << e.name;
        EXPECT_EQ(a.ReadData(static_cast<size_t>(i)), e.data);
        EXPECT_EQ(d.records[static_cast<size_t>(i)].type, e.type);
    }
    // Lookups ignore letter case, Polish letters included, and match whole names only.
    EXPECT_EQ(d.Find(Pl("PIC\\ŻABA.JPG")), d.Find(Pl("pic\\żaba.jpg")));
    EXPECT_EQ(d.Find("pic\\"), -1);
    EXPECT_EQ(d.Find("tolvamir1"), -1);
}

TEST(ArchiveReader, EffectiveTypeIsTheLowByteOrDerivedFromTheName) {
    // A low byte of 255 means the type is taken from the extension, so .JPEG gives 2, while
    // "noext" has none and stays 255. 0x104 is cut to its low byte 4, and the 7 stands although
    // the name ends in .txt.
    std::vector<RawRecord> records = {
        {Pl("pic\\ZDJĘCIE.JPEG"), 0, 0, 255}, {"a.wav", 0, 0, 0x104}, {"noext", 0, 0, 255}, {"b.txt", 0, 0, 7}};
    ArchiveFile a = ArchiveFile::FromBytes(RawArchiveBytes(4, records));
    const ArchiveDirectory& d = a.Directory();
    ASSERT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[0].type, 2);
    // The key is the name in small letters, Polish ones included.
    EXPECT_EQ(d.records[0].key, Pl("pic\\zdjęcie.jpeg"));
    EXPECT_EQ(d.records[1].type, 4);
    EXPECT_EQ(d.records[2].type, 255);
    EXPECT_EQ(d.records[3].type, 7);
}

struct Damage {
    const char* what;
    std::string bytes;
    const char* problem;  // part of the expected sentence
    size_t completeRecords;
};

// Builds archives with one fault each, since the test expects exactly one problem per case.
// RawArchiveBytes writes the count it is given, even if it does not agree with the records.
std::vector<Damage> Damages() {
    const std::string data = "0123456789";
    std::vector<Damage> out;
    out.push_back({"empty file", "", "too few to hold the entry count", 0});
    out.push_back({"three bytes", "\x01\x00\x00", "too few to hold the entry count", 0});
    out.push_back({"negative count", RawArchiveBytes(-3, {}), "negative", 0});

    std::vector<RawRecord> one = {{"a.txt", 0, 1, 1}};
    // The data starts right behind the directory, so this record itself is sound and only the
    // count of 2 is wrong.
    one[0].offset = static_cast<int32_t>(RawDirectorySize(one));
    out.push_back(
        {"count larger than the records", RawArchiveBytes(2, one, "x"), "Record 2 of 2 would start at byte", 1});

    // The count, four bytes that precede the name, and a name that runs to the end of the file.
    std::string unterminated = RawArchiveBytes(1, {}) + std::string(4, '\0') + "pic\\kot.jpg";
    // The next case ends this name with a NUL but adds only two of the twelve bytes that offset,
    // size and type take.
    out.push_back({"name without NUL", unterminated, "no terminating NUL before the end of the file", 0});
    out.push_back({"record cut after its name", unterminated + std::string("\0\x10\x00", 3),
                   "offset, size and type run past the end of the file", 0});

    // A record that straddles the 256 KiB block: the reader never looks past it.
    std::string huge(300000, 'a');
    // The 13 zero bytes are the NUL and three four-byte fields, so the record is complete in the
    // file. Its name of 300000 bytes is still longer than the block of 262144 bytes.
    std::string straddling = RawArchiveBytes(1, {}) + std::string(4, '\0') + huge + std::string(13, '\0');
    out.push_back({"name past the directory block", straddling, "before the directory block", 0});

    std::vector<RawRecord> negative = {{"a.txt", -5, 2, 1}};
    out.push_back({"negative offset", RawArchiveBytes(1, negative, data), "negative offset or size", 1});
    std::vector<RawRecord> negativeSize = {{"a.txt", 30, -2, 1}};
    out.push_back({"negative size", RawArchiveBytes(1, negativeSize, data), "negative offset or size", 1});

    // The data is 10 bytes long, so a size of 11 reaches one byte too far.
    std::vector<RawRecord> past = {{"a.txt", 0, 11, 1}};
    past[0].offset = static_cast<int32_t>(RawDirectorySize(past));
    out.push_back({"data past the end", RawArchiveBytes(1, past, data), "reaches past the end of the file", 1});

    std::vector<RawRecord> inside = {{"a.txt", 2, 4, 1}};
    out.push_back({"data inside the directory", RawArchiveBytes(1, inside, data), "inside the directory", 1});

    // The names differ only in letter case, including the Polish letter. With size 0 the offset 0
    // is not reported as data inside the directory.
    std::vector<RawRecord> dup = {{Pl("pic\\Żaba.jpg"), 0, 0, 2}, {Pl("PIC\\żaba.JPG"), 0, 0, 2}};
    out.push_back({"duplicate names", RawArchiveBytes(2, dup), "same name as record 1", 2});

    std::vector<RawRecord> unnamed = {{"", 0, 0, 1}};
    out.push_back({"empty name", RawArchiveBytes(1, unnamed), "empty name", 1});
    return out;
}

TEST(ArchiveReader, ReportsEveryKindOfDamageWithoutReadingOutsideTheFile) {
    for (const Damage& d : Damages()) {
        ArchiveFile a = ArchiveFile::FromBytes(d.bytes);
        const ArchiveDirectory& dir = a.Directory();
        ASSERT_EQ(dir.problems.size(), 1u) << d.what << "\n" << Joined(dir.problems);
        EXPECT_NE(dir.problems[0].find(d.problem), std::string::npos) << d.what << ": " << dir.problems[0];
        EXPECT_EQ(dir.records.size(), d.completeRecords) << d.what;
        for (size_t i = 0; i < dir.records.size(); ++i) {
            // dataInFile tells in advance whether ReadData will succeed: it must return the full
            // size if set and throw if not.
            if (dir.records[i].dataInFile) {
                EXPECT_EQ(a.ReadData(i).size(), static_cast<size_t>(dir.records[i].size)) << d.what;
            } else {
                EXPECT_THROW(a.ReadData(i), std::runtime_error) << d.what;
            }
        }
    }
}

TEST(ArchiveReader, ReadsFromAFileTheSameAsFromMemory) {
    TempDir tmp;
    std::vector<ArchiveEntryIn> in = {{"tolvamir2.txt", "1   lis las lew\n", 1}, {"wav\\lis.wav", "RIFF", 3}};
    WriteFile(tmp / "a.dat", BuildArchive(in));
    ArchiveFile a = ArchiveFile::Open((tmp / "a.dat").string());
    EXPECT_TRUE(a.Directory().problems.empty());
    EXPECT_EQ(a.ReadData(static_cast<size_t>(a.Directory().Find("WAV\\LIS.WAV"))), "RIFF");

    // Damage found on disk: the second entry's size reaches past the file.
    std::string bytes = BuildArchive(in);
    // Skips the count, the four bytes before the name, the 13 letters of the name, its NUL and the
    // offset: 4 + 4 + 13 + 1 + 4 = 26. That is the size field of record 0, the one read below.
    size_t sizeField = 4 + 4 + std::string("tolvamir2.txt").size() + 1 + 4;
    PutInt32(bytes, sizeField, 1000);
    WriteFile(tmp / "b.dat", bytes);
    ArchiveFile b = ArchiveFile::Open((tmp / "b.dat").string());
    ASSERT_EQ(b.Directory().problems.size(), 1u);
    EXPECT_THROW(b.ReadData(0), std::runtime_error);

    EXPECT_THROW(ArchiveFile::Open((tmp / "missing.dat").string()), std::runtime_error);
}

}  // namespace
