// The language of messages: read from the environment as the C library orders its variables, and
// the catalogs of the build folder giving Polish texts and Polish plural forms even where the
// machine has no Polish locale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/common/Languages.h"
#include "toolkit/Translate.h"

namespace {

TEST(Translate, TheEnvironmentAsksForPolishOnlyWithAPolishLocale) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;  // null: unset
        MessageLanguage expected;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and the first one with a non-empty value
    // decides alone: LC_MESSAGES=C gives English although LANG is Polish. The language code has to
    // be exactly pl, followed by an underscore or by nothing in these rows, so plt_XX is not
    // taken.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, MessageLanguage::English},
        {nullptr, nullptr, "pl_PL.UTF-8", MessageLanguage::Polish},
        {nullptr, nullptr, "pl", MessageLanguage::Polish},
        {nullptr, nullptr, "pl_PL@euro", MessageLanguage::Polish},
        {nullptr, nullptr, "en_GB.UTF-8", MessageLanguage::English},
        {nullptr, nullptr, "plt_XX", MessageLanguage::English},  // not Polish, only starting alike
        {nullptr, "pl_PL.UTF-8", "en_US.UTF-8", MessageLanguage::Polish},
        {nullptr, "C", "pl_PL.UTF-8", MessageLanguage::English},
        {"en_US.UTF-8", "pl_PL.UTF-8", "pl_PL.UTF-8", MessageLanguage::English},
        {"pl_PL.UTF-8", "C", "C", MessageLanguage::Polish},
        {"", "", "pl_PL.UTF-8", MessageLanguage::Polish},  // empty counts as unset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lcMessages ? c.lcMessages : "-") + " / " +
                     (c.lang ? c.lang : "-"));
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        // Each variable is either set or removed, so no row inherits a value from the row before.
        for (int i = 0; i < 3; ++i)
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        EXPECT_EQ(LanguageOfEnvironment(), c.expected);
    }
    // Left unset, so that tests which follow in this process do not see the language of the last
    // row.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
}

TEST(Translate, PolishHasThreePluralFormsAndEnglishTwo) {
    struct Case {
        unsigned long n;
        const char *polish, *english;
    };
    // Polish takes one form for 1, another for numbers ending in 2 to 4 except those ending in 12
    // to 14, and a third for the rest: 22 gives minuty, while 12 and 112 give minut. English only
    // tells 1 from the others, 0 included.
    const Case cases[] = {
        {1, "1 minuta", "1 minute"},     {2, "2 minuty", "2 minutes"},   {4, "4 minuty", "4 minutes"},
        {5, "5 minut", "5 minutes"},     {12, "12 minut", "12 minutes"}, {14, "14 minut", "14 minutes"},
        {22, "22 minuty", "22 minutes"}, {25, "25 minut", "25 minutes"}, {112, "112 minut", "112 minutes"},
        {0, "0 minut", "0 minutes"},
    };
    for (MessageLanguage language : {MessageLanguage::Polish, MessageLanguage::English}) {
        tvxtest::InLanguage in(language);
        for (const Case& c : cases)
            EXPECT_EQ(Fmt(TrN("%d minute", "%d minutes", c.n), static_cast<int>(c.n)),
                      language == MessageLanguage::Polish ? c.polish : c.english);
    }
}

TEST(Translate, OneLanguageForTheCatalogsAndTheSystemsOwnTexts) {
    {
        // The Polish texts hold only while this object lives; the checks after the block expect
        // English again.
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        EXPECT_EQ(CurrentMessageLanguage(), MessageLanguage::Polish);
        // Messages come back in UTF-8, so they are compared with plain literals and not through
        // Pl.
        EXPECT_STREQ(Tr("the sound holds no samples"), "dźwięk nie zawiera żadnych próbek");
        EXPECT_EQ(std::string(std::strerror(ENOENT)), "Nie ma takiego pliku ani katalogu");
        EXPECT_EQ(std::string(std::strerror(ENOSPC)), "Brak miejsca na urządzeniu");  // its letters whole
        // In Polish, ForeignText answers with the translation of the marked text; in English,
        // checked below, it keeps the foreign library's own words.
        EXPECT_EQ(ForeignText("Format not recognised.", TrMark("it is no sound file the sound library can read")),
                  "to nie jest plik dźwiękowy, który biblioteka dźwięku umie odczytać");
        // A translation may put its arguments in another order; a text without one stays as it is.
        EXPECT_EQ(Fmt(Tr("the sound lasts %s, longer than %s"), "12 minut", "10 minut"),
                  "dźwięk trwa 12 minut, dłużej niż 10 minut");
        EXPECT_STREQ(Tr("a text no catalog holds"), "a text no catalog holds");
        // In a gettext catalog the empty id belongs to the header, so an empty text needs its own
        // check.
        EXPECT_STREQ(Tr(""), "");
    }
    EXPECT_EQ(CurrentMessageLanguage(), MessageLanguage::English);
    EXPECT_STREQ(Tr("the sound holds no samples"), "the sound holds no samples");
    EXPECT_EQ(std::string(std::strerror(ENOENT)), "No such file or directory");
    EXPECT_EQ(ForeignText("Format not recognised.", TrMark("it is no sound file the sound library can read")),
              "Format not recognised.");
}

}  // namespace
