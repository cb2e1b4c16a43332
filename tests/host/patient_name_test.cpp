// What a patient's name may hold, checked where it enters: every part of the system (the module's
// code page 1250, the server's UTF-8, the report, a terminal) must be able to show it.
#include <gtest/gtest.h>

#include <string>

#include "store/PatientName.h"
#include "store/Schema.h"
#include "tests/common/Languages.h"
#include "toolkit/Cp1250.h"

namespace {

TEST(PatientName, ANameIsRefusedWhenAnyPartOfTheSystemCouldNotShowIt) {
    struct Case {
        std::string typed;
        NameFault fault;
        uint32_t character;
        const char* stored;  // when taken
    };
    const Case cases[] = {
        {"Anna Nowak", NameFault::None, 0, "Anna Nowak"},
        {"  Zoë   Łęcka ", NameFault::None, 0, "Zoë Łęcka"},
        {"Jan Kowalski-Żuraw, jr.", NameFault::None, 0, "Jan Kowalski-Żuraw, jr."},
        // A letter and its mark typed apart are the one letter; a no-break space is a space.
        {"Zos\xCC\x81ka\xC2\xA0Nowak", NameFault::None, 0, "Zośka Nowak"},
        {"", NameFault::Empty, 0, ""},
        {" \t ", NameFault::Empty, 0, ""},
        {"Olga Коваль", NameFault::NotInCodePage, 0x41A, ""},
        {"Anna \xE2\x80\x8BNowak", NameFault::Invisible, 0x200B, ""},      // zero-width space
        {"Anna \xE2\x80\xAEkawoN", NameFault::Invisible, 0x202E, ""},      // right-to-left override
        {"An\xC2\xADna Nowak", NameFault::Invisible, 0xAD, ""},            // soft hyphen
        {"Anna \xF0\x9F\x98\x80", NameFault::NotInCodePage, 0x1F600, ""},  // an emoji
        {"Anna\x1B[31m Nowak", NameFault::Control, 0x1B, ""},
        {std::string("Anna\0Nowak", 10), NameFault::Control, 0, ""},
        {"Anna \xB3ucja", NameFault::NotUtf8, 0, ""},      // "ł" typed in an ISO-8859-2 terminal
        {"Anna \xEF\xBF\xBD", NameFault::NotUtf8, 0, ""},  // where such bytes were read before
        {std::string(kMostPatientNameChars, 'a'), NameFault::None, 0, nullptr},
        {std::string(kMostPatientNameChars + 1, 'a'), NameFault::TooLong, 0, ""},
        {std::string(10000, 'a') + "\x1B", NameFault::TooLong, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ShownText(c.typed));
        const NameCheck check = CheckPatientName(c.typed);
        EXPECT_EQ(check.fault, c.fault);
        if (c.fault == NameFault::Control || c.fault == NameFault::Invisible || c.fault == NameFault::NotInCodePage) {
            EXPECT_EQ(check.character, c.character);
        }
        if (c.fault == NameFault::None) {
            if (c.stored) {
                EXPECT_EQ(check.name, c.stored);
            }
            EXPECT_EQ(NameFaultWords(check), "");
            // What is taken can be shown by the module and kept by the server.
            std::string cp1250;
            EXPECT_TRUE(Utf8ToCp1250(check.name, cp1250));
            EXPECT_TRUE(IsUtf8(check.name));
        } else {
            EXPECT_EQ(NameFaultWords(check).rfind("imię i nazwisko pacjenta ", 0), 0u) << NameFaultWords(check);
            EXPECT_EQ(NameFaultText(check).rfind("the patient's name ", 0), 0u) << NameFaultText(check);
        }
    }
}

TEST(PatientName, TheReasonNamesTheCharacterInBothLanguages) {
    const NameCheck cyrillic = CheckPatientName("Olga Коваль");
    EXPECT_EQ(NameFaultWords(cyrillic),
              "imię i nazwisko pacjenta zawiera znak „К” (U+041A), którego okno ćwiczenia nie pokaże; można używać "
              "liter alfabetu łacińskiego, także z polskimi i innymi znakami Europy Środkowej");
    EXPECT_EQ(NameFaultText(cyrillic),
              "the patient's name holds \"К\" (U+041A), which the exercise window cannot show; names take Latin "
              "letters, also with Polish and other Central European marks");
    const NameCheck invisible = CheckPatientName("Anna \xE2\x80\xAEkawoN");
    EXPECT_EQ(NameFaultText(invisible), "the patient's name holds an invisible character (U+202E), which must go");
    EXPECT_EQ(NameFaultWords(invisible),
              "imię i nazwisko pacjenta zawiera niewidoczny znak (U+202E), który trzeba usunąć");
    // A Polish user of the command line reads the window's words.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const NameCheck& c : {cyrillic, invisible, CheckPatientName(""), CheckPatientName(std::string(300, 'a'))})
        EXPECT_EQ(NameFaultText(c), NameFaultWords(c));
}

// A name stored before the check still shows, each character that cannot with '?', and its bytes
// come out of the store as UTF-8.
TEST(PatientName, ANameStoredBeforeTheCheckShowsWithAReplacementCharacter) {
    struct Case {
        std::string stored;
        std::string shown;  // code page 1250
    };
    const Case cases[] = {
        {"Zoë Łęcka", Pl("Zoë Łęcka")}, {"Olga Коваль", "Olga ??????"},  {"Anna \xE2\x80\x8BNowak", "Anna ?Nowak"},
        {"Anna\x1B[31m", "Anna?[31m"},  {"Anna \xB3ucja", "Anna ?ucja"},
    };
    for (const Case& c : cases) EXPECT_EQ(PatientNameShown(c.stored), c.shown) << ShownText(c.stored);
    EXPECT_EQ(RepairedUtf8("Anna \xB3ucja"), "Anna \xEF\xBF\xBDucja");
    EXPECT_EQ(RepairedUtf8("Zoë Łęcka"), "Zoë Łęcka");
}

}  // namespace
