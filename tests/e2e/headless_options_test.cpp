// The headless host's small readers: times as a user writes them and the patient's profile.
#include <gtest/gtest.h>

#include "headless/Patient.h"

namespace {

// Runs two text readers over tables of input. ParseSeconds answers seconds, or -1 for text it
// refuses; ParsePatientProfile fills a profile and answers false with a reason when it cannot. A
// last number without a unit counts as seconds, so "1m30" is 60 + 30 = 90.
TEST(HeadlessOptions, TimesReadInEveryWrittenForm) {
    struct Case {
        const char* text;
        double seconds;  // -1: refused
    };
    const Case cases[] = {{"2.5s", 2.5},    {"800ms", 0.8}, {"3m", 180},   {"1m30s", 90}, {"1h", 3600},
                          {"00:01:30", 90}, {"90", 90},     {"0", 0},      {"", -1},      {"s", -1},
                          {"-1s", -1},      {"5q", -1},     {"1m-2s", -1}, {"nan", -1},   {"1m30", 90}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseSeconds(c.text), c.seconds) << c.text;
}

TEST(HeadlessOptions, AProfileSetsWhatItNamesAndRefusesWhatItCannotRead) {
    PatientProfile p;
    std::string error;
    ASSERT_TRUE(ParsePatientProfile("accuracy=0.5,reaction=800ms,late=1", p, error)) << error;
    EXPECT_DOUBLE_EQ(p.accuracy, 0.5);
    EXPECT_DOUBLE_EQ(p.reaction, 0.8);
    EXPECT_DOUBLE_EQ(p.late, 1.0);
    // Compared with a fresh profile, so the test holds whatever the default is.
    EXPECT_DOUBLE_EQ(p.second, PatientProfile{}.second) << "what is not named keeps its default";

    struct Bad {
        const char* address;
        const char* message;
    };
    // "0s" reads as a time but is refused for its value, unlike "fast". "accuracy=" has an empty
    // value, while "accuracy" lacks the equals sign, and the messages differ.
    const Bad bad[] = {{"accuracy=1.5", "not a probability"}, {"accuracy=", "not a probability"},
                       {"reaction=fast", "not a time"},       {"reaction=0s", "above 0"},
                       {"speed=1", "unknown name"},           {"accuracy", "not NAME=VALUE"}};
    for (const Bad& b : bad) {
        PatientProfile q;
        std::string why;
        EXPECT_FALSE(ParsePatientProfile(b.address, q, why)) << b.address;
        EXPECT_NE(why.find(b.message), std::string::npos) << b.address << ": " << why;
    }
}

}  // namespace
