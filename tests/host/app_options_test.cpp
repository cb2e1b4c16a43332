// The host's command line: every option read, every mistake named in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

// Mixes "--name value" with "--name=value" and puts flags after them, so a value taken wrongly
// would shift the arguments that follow.
TEST(HostOptions, ReadsEveryOptionInBothSpellings) {
    HostOptions o;
    std::string error;
    ASSERT_EQ(ParseHostOptions({"--window", "1024x768", "--module=/m.so", "--results", "r.jsonl", "--start",
                                "--quit-after-training"},
                               o, error),
              ParseOutcome::Run)
        << error;
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.session.module, "/m.so");
    EXPECT_EQ(o.session.results, "r.jsonl");
    EXPECT_TRUE(o.start);
    EXPECT_TRUE(o.quitAfterTraining);
}

// Help carries an empty error text, even after another valid option.
TEST(HostOptions, HelpWinsAndMistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        ParseOutcome outcome;
        const char* error;
    };
    const Case cases[] = {
        {{"--start", "--help"}, ParseOutcome::Help, ""},
        {{"-h"}, ParseOutcome::Help, ""},
        {{"--frobnicate"}, ParseOutcome::Error, "unknown option --frobnicate (see --help)"},
        {{"stray"}, ParseOutcome::Error, "unexpected argument stray (see --help)"},
        // What was typed is shown, never acted on by the terminal.
        {{"--fr\x1b[2Jx"}, ParseOutcome::Error, "unknown option --fr\\x1B[2Jx (see --help)"},
        {{"st\xE2\x80\xAEray"}, ParseOutcome::Error, "unexpected argument st\\u202Eray (see --help)"},
        {{"--window", "8\x07x6"}, ParseOutcome::Error, "--window takes WIDTHxHEIGHT, at least 320x240, not 8\\x07x6"},
        {{"--module"}, ParseOutcome::Error, "--module needs a value (see --help)"},
        {{"--results="}, ParseOutcome::Error, "--results needs a value that is not empty"},
        {{"--start=1"}, ParseOutcome::Error, "--start takes no value"},
        {{"--window", "800"}, ParseOutcome::Error, "--window takes WIDTHxHEIGHT, at least 320x240, not 800"},
        {{"--window", "300x200"}, ParseOutcome::Error, "--window takes WIDTHxHEIGHT, at least 320x240, not 300x200"},
        {{"--window", "-800x600"}, ParseOutcome::Error, "--window takes WIDTHxHEIGHT, at least 320x240, not -800x600"},
        {{"--window", "99999999x600"},
         ParseOutcome::Error,
         "--window takes WIDTHxHEIGHT, at least 320x240, not 99999999x600"},
    };
    for (const Case& c : cases) {
        // New for each case, so no option or error text carries over from the case before.
        HostOptions o;
        std::string error;
        EXPECT_EQ(ParseHostOptions(c.args, o, error), c.outcome) << c.args[0];
        // Compares the whole text, so any change of wording in the parser must be made here too.
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}
