// Why the store failed, in the window's words: every kind of failure the store tells apart has
// Polish words, a server out of reach too; anything else keeps its own text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "store/ProblemWords.h"
#include "store/Store.h"

namespace {

TEST(ReasonWords, EachKindOfStoreFailureIsToldInTheWindowsWords) {
    struct Case {
        StoreProblem problem;
        const char* words;
    };
    const Case cases[] = {
        {StoreProblem::DiskFull, "dysk jest pełny; trzeba zwolnić na nim miejsce"},
        {StoreProblem::Damaged,
         "plik bazy wyników jest uszkodzony; trzeba położyć w jego miejsce ostatnią kopię zapasową (tevuno-host store "
         "backup) albo odsunąć go, a program zacznie nową bazę"},
        {StoreProblem::ReadOnly, "do bazy wyników nie można pisać (plik albo dysk jest chroniony przed zapisem)"},
        {StoreProblem::Busy, "bazę wyników zajmuje inny program; trzeba spróbować ponownie, gdy skończy"},
        {StoreProblem::NewerSchema,
         "bazę wyników zmienił nowszy program; ten już do niej nie pisze i trzeba go uaktualnić"},
        {StoreProblem::NoStore, "nie ma tu bazy wyników"},
        {StoreProblem::NameTaken, "jest już pacjent o tym imieniu i nazwisku"},
        {StoreProblem::NameRefused, "tego imienia i nazwiska nie można zapisać"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReasonWords(StoreError("the English words", c.problem)), c.words);
    EXPECT_EQ(ReasonWords(StoreError("lost the connection", /*unreachable=*/true)),
              "serwer bazy wyników nie odpowiada");
    EXPECT_EQ(ReasonWords(StoreError("something else")), "something else");
    EXPECT_EQ(ReasonWords(std::runtime_error("no store's")), "no store's");
}

}  // namespace
