/*
 * Follows a training's results from TRN_RESULTS through CopyResults into a TrainingRecord, then
 * out through ToJsonLine and back through FromJsonLine. The first two tests start from the record
 * FullRecord builds, so a changed value there shifts their expectations. The last feeds
 * hand-written lines to the reader to pin down what it refuses and what it tolerates.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "records/ScriptTypes.h"
#include "store/TrainingRecord.h"
#include "toolkit/Cp1250.h"

namespace {

TrainingRecord FullRecord() {
    TRN_RESULTS in;
    in.date = 46378.5;
    in.workTime = 0.0125;
    in.pauseTime = 0.001;
    in.hostValue1 = 7;
    in.hostValue2 = 3;
    in.levelStart = 1;
    in.levelStop = 4;
    in.correct = 20;
    in.incorrect = 5;
    in.total = 25;
    in.timeExp = 2;
    in.pausesUsed = 1;
    in.repetUsed = 9;
    in.correctionUsed = 3;
    in.score = 41.5f;
    in.minReaction = 1.0f;
    in.maxReaction = 12.0f;
    in.meanReaction = 3.25f;
    // Windows-1250 assigns no character to 0x81 and 0x98, so only a byte-for-byte copy can keep
    // them; propsRaw is compared with exactly this string.
    in.props = AnsiString(Pl("TolvamirCBTempo=normalne; TolvamirEPoziom=żółw; ") + "\x81\x98");
    in.percent = 99.0;
    in.userBreak = 1;
    TrainingRecord r;
    r.patientId = 12;
    r.patientName = "Zoë Łęcka";
    r.workstation = "gabinet-2";
    r.startedUnixMs = 1798200000123;
    r.endedUnixMs = 1798200900456;
    r.materialName = "tvx_Tolvamir.dat";
    r.materialSha256 = std::string(64, 'a');
    CopyResults(in, r);
    // Comes after CopyResults because the key ends in the two host values, 7 and 3, which reach
    // the record only through that copy.
    r.idempotencyKey = MakeIdempotencyKey(r);
    return r;
}

TEST(TrainingRecord, CopiesTheResultsAndConvertsTheTextsKeepingTheBytes) {
    TrainingRecord r = FullRecord();
    EXPECT_EQ(r.total, 25);
    EXPECT_EQ(r.userBreak, 1);
    EXPECT_EQ(r.propsRaw, Pl("TolvamirCBTempo=normalne; TolvamirEPoziom=żółw; ") + "\x81\x98");
    EXPECT_NE(r.props.find("żółw"), std::string::npos);
    EXPECT_TRUE(r.script.empty());
    EXPECT_EQ(r.idempotencyKey, "gabinet-2|1798200000123|7|3");
}

TEST(TrainingRecord, AJsonLineReadsBackToTheSameRecord) {
    TrainingRecord r = FullRecord();
    // Set to something other than the default so that the whole-record comparison below also
    // covers the id.
    r.id = 99;
    std::string line = ToJsonLine(r);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("\"levelStart\":1"), std::string::npos);
    std::optional<TrainingRecord> back = FromJsonLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // A float is written as it reads, not as the double it widens to, and still reads back exactly.
    const float scores[] = {14.6f, -12.5f, 62.57f, 1e-3f, 100.0f};
    for (float score : scores) {
        r.score = score;
        const std::string scored = ToJsonLine(r);
        char text[32];
        // to_chars writes no terminating zero, hence the string built from the start and the
        // returned end. For 14.6f it gives "14.6", while widening the float would give about
        // 14.60000038.
        const double decimal = std::stod(std::string(text, std::to_chars(text, text + 32, score).ptr));
        EXPECT_EQ(nlohmann::json::parse(scored)["score"].get<double>(), decimal) << scored;
        EXPECT_EQ(FromJsonLine(scored)->score, score);
    }
}

TEST(TrainingRecord, LinesThatAreNoRecordAreRefusedWithAReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // An array is valid JSON but still no object. "4g" is a string, yet refused, so propsRaw must
    // also match a format.
    const Case cases[] = {
        {"", "not a JSON object"},
        {"{\"total\": 3", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{\"total\": \"many\"}", "the field \"total\" has a wrong value"},
        {"{\"propsRaw\": \"4g\"}", "the field \"propsRaw\" has a wrong value"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(FromJsonLine(c.line, &error)) << c.line;
        EXPECT_EQ(error, c.reason) << c.line;
    }
    // Missing fields and an unknown key do not refuse a line.
    std::optional<TrainingRecord> partial = FromJsonLine("{\"total\": 4, \"unknown\": true}");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->total, 4);
}

}  // namespace
