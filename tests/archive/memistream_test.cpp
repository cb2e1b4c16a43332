/*
 * Checks how text is read line by line from an archive entry or a loose file. Each test writes its
 * bytes into a temporary folder, opens them through RESDATFILE and reads them back with
 * memistream, mostly by calling ReadLine until it answers false. The results to keep apart are an
 * entry of size 0, which yields no line, a missing one, which yields a single empty line, and one
 * cut off by the end of the file, which yields what is there and clears the complete flag.
 */
#include "archive/memistream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/archive/ArchiveTestSupport.h"
#include "toolkit/Exception.h"

namespace {

using tvxtest::TempDir;
using Lines = std::vector<std::string>;

// Every line ReadLine yields, up to the end of input.
Lines ReadAll(memistream& text, size_t maxLength = 998) {
    Lines lines;
    std::string line;
    while (text.ReadLine(line, maxLength)) lines.push_back(line);
    // The call that answers false also empties the string, so no earlier line is left in it.
    EXPECT_TRUE(line.empty());
    return lines;
}

struct TextCase {
    const char* what;
    std::string bytes;
    Lines lines;
};

// A line feed ends a line and does not open another, so "\n" is one empty line, not two. In the
// NUL case the length 8 keeps the bytes behind the NUL in the string; reading then drops "cd" and
// goes on after the line feed.
const TextCase kTexts[] = {
    {"lines ended by line feeds", "1   kot kos\n2   dom tom\n", {"1   kot kos", "2   dom tom"}},
    {"a last line without a line feed", "1   kot kos\n2   dom tom", {"1   kot kos", "2   dom tom"}},
    {"empty lines in between", "a\n\n\nb\n", {"a", "", "", "b"}},
    {"a carriage return stays part of its line", "a\r\nb\r\n", {"a\r", "b\r"}},
    {"a NUL ends the text of its line", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    {"a single line feed", "\n", {""}},
    {"an entry of size 0", "", {}},
};

class MemistreamTest : public ::testing::Test {
protected:
    TempDir dir_{"tvx_memistream"};
};

TEST_F(MemistreamTest, ReadsTheLinesOfAnEntry) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.what);
        // The second entry gives the text a neighbour, whose "other" must not turn up among the
        // lines.
        auto archive = tvxtest::OpenArchive(dir_, {{"tolvamir1.txt", c.bytes}, {"other.txt", "other\n"}});
        memistream text(*archive, "TOLVAMIR1.TXT", false);
        EXPECT_TRUE(text.complete);
        EXPECT_EQ(text.size, static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(ReadAll(text), c.lines);
        EXPECT_TRUE(text.stream.eof());
    }
}

TEST_F(MemistreamTest, AnEntryOfSizeZeroIsAtEndOfInputBeforeTheFirstRead) {
    auto archive = tvxtest::OpenArchive(dir_, {{"empty.txt", ""}});
    memistream text(*archive, "empty.txt", false);
    // A standard stream usually reports eof only after a read has run into the end; here it is set
    // from the start, so loops that test eof first also read nothing.
    EXPECT_TRUE(text.stream.eof());
    std::string line = "old";
    EXPECT_FALSE(text.ReadLine(line, 998));
    EXPECT_EQ(line, "");
}

TEST_F(MemistreamTest, AMissingEntryIsOneEmptyLineThenEndOfInput) {
    auto archive = tvxtest::OpenArchive(dir_, {{"tolvamir1.txt", "1   kot kos\n"}});
    memistream text(*archive, "tolvamir2.txt", false);
    EXPECT_EQ(text.size, 1);
    // The one NUL byte counts as content, which is why a line comes out, and it is empty because a
    // NUL ends the text of its line.
    EXPECT_EQ(text.buffer, std::vector<char>{'\0'});
    EXPECT_EQ(ReadAll(text), Lines{""});
}

TEST_F(MemistreamTest, AMissingArchiveReadsLikeAMissingEntry) {
    RESDATFILE archive(dir_.Path() + "/absent.dat");
    memistream text(archive, "tolvamir1.txt", false);
    EXPECT_EQ(ReadAll(text), Lines{""});
}

TEST_F(MemistreamTest, TheStreamIsAnOrdinaryInputStream) {
    auto archive = tvxtest::OpenArchive(dir_, {{"t.txt", "12 ab\nlast"}});
    memistream text(*archive, "t.txt", false);
    int number = 0;
    std::string word, rest;
    text.stream >> number >> word;
    // Extraction of the word stops in front of the line feed. Without skipping it, getline would
    // return an empty string instead of "last".
    text.stream.ignore(1);
    std::getline(text.stream, rest);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(word, "ab");
    EXPECT_EQ(rest, "last");
    EXPECT_TRUE(text.stream.eof());
}

TEST_F(MemistreamTest, KeepsItsBytesAfterTheArchiveIsGone) {
    auto archive = tvxtest::OpenArchive(dir_, {{"t.txt", "one\ntwo\n"}});
    memistream text(*archive, "t.txt", false);
    // The constructor has copied the bytes, so the archive need not outlive the stream.
    archive.reset();
    EXPECT_EQ(ReadAll(text), (Lines{"one", "two"}));
}

TEST_F(MemistreamTest, ALineLongerThanTheLimitIsAnError) {
    const std::string longest(998, 'x');
    // The limit counts characters without the line feed: 998 pass, with or without one behind
    // them, and 999 throw.
    auto archive = tvxtest::OpenArchive(dir_, {{"ok.txt", longest + "\n" + longest}, {"long.txt", longest + "y\nz\n"}});
    memistream ok(*archive, "ok.txt", false);
    EXPECT_EQ(ReadAll(ok), (Lines{longest, longest}));

    memistream tooLong(*archive, "long.txt", false);
    std::string line;
    EXPECT_THROW(tooLong.ReadLine(line, 998), Exception);
}

TEST_F(MemistreamTest, AnEntryReachingPastTheEndOfTheFileIsIncomplete) {
    // Data "abc\ndef" at the end of the file; the entries claim more than the file holds.
    std::vector<RawRecord> records = {{"cut.txt", 0, 100, 1}, {"huge.txt", 0, 0x7FFFFFFF, 1}, {"past.txt", 0, 5, 1}};
    const int32_t data = static_cast<int32_t>(RawDirectorySize(records));
    // The first two entries share the 7 data bytes but claim 100 and 0x7FFFFFFF; the third starts
    // 1000 bytes behind the start of the data, where the file has nothing.
    records[0].offset = data;
    records[1].offset = data;
    records[2].offset = data + 1000;
    auto archive = std::make_unique<RESDATFILE>(dir_.Write("cut.dat", RawArchiveBytes(3, records, "abc\ndef")));

    memistream cut(*archive, "cut.txt", false);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(ReadAll(cut), (Lines{"abc", "def"}));

    // The buffer holds what the file has, not what the size claims.
    memistream huge(*archive, "huge.txt", false);
    EXPECT_FALSE(huge.complete);
    EXPECT_EQ(huge.buffer.size(), 7u);

    memistream past(*archive, "past.txt", false);
    EXPECT_FALSE(past.complete);
    EXPECT_EQ(past.size, 0);
    // No line at all, as for an entry of size 0; the complete flag is what tells the two apart.
    EXPECT_EQ(ReadAll(past), Lines{});
}

TEST_F(MemistreamTest, ReadsALooseFileWithATerminatingNul) {
    RESDATFILE archive(dir_.Path() + "/absent.dat");
    const std::string path = dir_.Write("material.txt", "1   kot kos\n2   dom");
    memistream text(archive, path, true);
    EXPECT_TRUE(text.complete);
    // 11 characters, a line feed and 7 characters make 19. The buffer has one byte more for the
    // NUL, which is not counted in size and does not show up in the lines.
    EXPECT_EQ(text.size, 19);
    ASSERT_EQ(text.buffer.size(), 20u);
    EXPECT_EQ(text.buffer.back(), '\0');
    EXPECT_EQ(ReadAll(text), (Lines{"1   kot kos", "2   dom"}));

    memistream missing(archive, dir_.Path() + "/none.txt", true);
    EXPECT_EQ(ReadAll(missing), Lines{""});
}

}  // namespace
