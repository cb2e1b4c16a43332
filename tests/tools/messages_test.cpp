// tvxpack speaks the user's language: the same command lines in English and in Polish, each
// message whole in its language (the system's texts and the plural forms included).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"
#include "tests/common/TvxpackRun.h"

namespace fs = std::filesystem;

namespace {

// Runs six failing command lines, each once in English and once in Polish, and compares the
// complete output with the table instead of looking for a fragment. An added word, a lost line or
// a changed plural fails the test, so a new wording has to be entered in both columns.
TEST(TvxpackMessages, EveryMessageIsWholeInTheUsersLanguage) {
    tvxtest::TempDir dir("tvx_messages");
    const std::string text = dir.Write("sets.tsv", "pary\t1\tkot\tkos\n");
    fs::create_directories(dir / "folder");
    dir.Write("folder/material.tsv", "pary\t1\tkot\tkos\n");
    const std::string folder = (dir / "folder").string(), archive = (dir / "out.dat").string();
    // Nothing creates this file, so list has to report the system's own error text, which must
    // follow the chosen language too.
    const std::string missing = (dir / "nie ma.dat").string();
    struct Case {
        std::vector<std::string> args;
        const char* english;  // standard error, then standard output
        const char* polish;
    };
    // The numbers follow from the files above. "pary" is the bytes 70 61 72 79, which read as a
    // little-endian integer give 0x79726170 = 2037539184. The build case counts one missing kind
    // of set plus a picture and a recording for each of kot and kos: 1 + 2 x 2 = 5 problems.
    const Case cases[] = {
        {{},
         "tvxpack: no command given\nTry 'tvxpack --help'.\n",
         "tvxpack: nie podano polecenia\nWięcej: 'tvxpack --help'.\n"},
        {{"create", "-x"},
         "tvxpack: unknown option -x\nTry 'tvxpack create --help'.\n",
         "tvxpack: nieznana opcja -x\nWięcej: 'tvxpack create --help'.\n"},
        {{"check", text},
         "tvxpack: \"@/sets.tsv\" is not an archive: its first four bytes give 2037539184 entries, which no archive's "
         "directory holds; it looks like text (a table of sets is built into an archive with its folder: tvxpack "
         "build FOLDER -o ARCHIVE)\n",
         "tvxpack: \"@/sets.tsv\" nie jest archiwum: jego pierwsze cztery bajty podają liczbę pozycji 2037539184, "
         "której nie ma żaden katalog archiwum; wygląda na tekst (tabelę zestawów buduje się w archiwum razem z jej "
         "folderem: tvxpack build FOLDER -o ARCHIWUM)\n"},
        {{"check", folder},
         "tvxpack: \"@/folder\" is a material folder, not an archive: build it into one first (tvxpack build @/folder "
         "-o ARCHIVE, or \"Zbuduj archiwum\" on the material page)\n",
         "tvxpack: \"@/folder\" to folder materiału, a nie archiwum: najpierw zbuduj z niego archiwum (tvxpack build "
         "@/folder -o ARCHIWUM albo \"Zbuduj archiwum\" na stronie materiału)\n"},
        {{"list", missing},
         "tvxpack: Cannot open @/nie ma.dat: No such file or directory\n",
         "tvxpack: Nie można otworzyć @/nie ma.dat: Nie ma takiego pliku ani katalogu\n"},
        {{"build", folder, "-o", archive},
         "tvxpack: material.tsv: the table has no \"kolekcje\" set; the exercise needs at least one set of each kind\n"
         "tvxpack: material.tsv, line 1, column 3 (C): the word \"kot\" has no picture: put pictures/kot.jpg (or "
         ".png, .webp, .heic) into the folder\n"
         "tvxpack: material.tsv, line 1, column 3 (C): the word \"kot\" has no recording: put recordings/kot.wav (or "
         ".flac, .ogg, .mp3) into the folder, or build with --speak-missing\n"
         "tvxpack: material.tsv, line 1, column 4 (D): the word \"kos\" has no picture: put pictures/kos.jpg (or "
         ".png, .webp, .heic) into the folder\n"
         "tvxpack: material.tsv, line 1, column 4 (D): the word \"kos\" has no recording: put recordings/kos.wav (or "
         ".flac, .ogg, .mp3) into the folder, or build with --speak-missing\n"
         "tvxpack: 5 problems; nothing was written\n",
         "tvxpack: material.tsv: tabela nie ma żadnego zestawu \"kolekcje\"; ćwiczenie potrzebuje co najmniej "
         "jednego zestawu każdego rodzaju\n"
         "tvxpack: material.tsv, wiersz 1, kolumna 3 (C): słowo \"kot\" nie ma obrazka: umieść w folderze "
         "pictures/kot.jpg (albo .png, .webp, .heic)\n"
         "tvxpack: material.tsv, wiersz 1, kolumna 3 (C): słowo \"kot\" nie ma nagrania: umieść w folderze "
         "recordings/kot.wav (albo .flac, .ogg, .mp3) albo zbuduj z --speak-missing\n"
         "tvxpack: material.tsv, wiersz 1, kolumna 4 (D): słowo \"kos\" nie ma obrazka: umieść w folderze "
         "pictures/kos.jpg (albo .png, .webp, .heic)\n"
         "tvxpack: material.tsv, wiersz 1, kolumna 4 (D): słowo \"kos\" nie ma nagrania: umieść w folderze "
         "recordings/kos.wav (albo .flac, .ogg, .mp3) albo zbuduj z --speak-missing\n"
         "tvxpack: 5 problemów; nic nie zostało zapisane\n"},
    };
    // The temporary folder's path differs between runs, so it becomes "@" before comparing. The
    // loop is needed because one message can hold the path twice, as the hint for the material
    // folder does. It ends because "@" does not contain the path it replaces.
    auto shown = [&](const std::string& s) {
        std::string out = s;
        for (size_t at; (at = out.find(dir.Path())) != std::string::npos;) out.replace(at, dir.Path().size(), "@");
        return out;
    };
    for (const Case& c : cases) {
        for (MessageLanguage language : {MessageLanguage::English, MessageLanguage::Polish}) {
            // The guard has to be a named object inside the loop body: it lives until the end of
            // one round, so the command runs under it and the next round sets its own language.
            tvxtest::InLanguage in(language);
            SCOPED_TRACE((c.args.empty() ? std::string("(nothing)") : c.args[0]) +
                         (language == MessageLanguage::Polish ? " in Polish" : " in English"));
            const tvxtest::TvxpackResult r = tvxtest::RunCommand(c.args);
            // Both streams are joined so that a stray line on either one breaks the exact
            // comparison.
            const std::string said = shown(r.err + r.out);
            EXPECT_EQ(said, language == MessageLanguage::Polish ? c.polish : c.english);
            if (language == MessageLanguage::Polish) {
                // This check does not depend on the table: an English word left in the program and
                // copied into the Polish column would pass the comparison above, but is caught
                // here if the helper knows it.
                EXPECT_EQ(tvxtest::EnglishWordsIn(said), std::vector<std::string>{}) << said;
            }
        }
    }
}

// Every command's help, in Polish, is Polish.
TEST(TvxpackMessages, TheHelpOfEveryCommandIsInTheUsersLanguage) {
    // Held for the whole test, so all five commands run in Polish.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const char* command : {"create", "list", "extract", "check", "build"}) {
        SCOPED_TRACE(command);
        const tvxtest::TvxpackResult r = tvxtest::RunCommand({command, "--help"});
        // rfind with position 0 can match only at the start, so this means "begins with". It also
        // rejects empty output, which the search for English words below would let pass.
        EXPECT_EQ(r.out.rfind("Użycie: tvxpack ", 0), 0u) << r.out;
        EXPECT_EQ(tvxtest::EnglishWordsIn(r.out), std::vector<std::string>{}) << r.out;
    }
}

}  // namespace
