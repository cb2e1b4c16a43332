/*
 * Picks the Polish sentence for a failure in three steps: the exception's type, then its
 * unreachable flag, then its problem kind. Whatever none of these settles comes back as the
 * exception's own text.
 */
#include "store/ProblemWords.h"

#include "store/Store.h"

std::string ReasonWords(const std::exception& e) {
    const auto* store = dynamic_cast<const StoreError*>(&e);
    // The pointer form of the cast gives null for any other exception type, where the reference
    // form would throw.
    if (!store) return e.what();
    // Tested before the kind, so this wording wins whatever `problem` holds.
    if (store->unreachable) return "serwer bazy wyników nie odpowiada";
    switch (store->problem) {
        case StoreProblem::DiskFull:
            return "dysk jest pełny; trzeba zwolnić na nim miejsce";
        case StoreProblem::Damaged:
            return "plik bazy wyników jest uszkodzony; trzeba położyć w jego miejsce ostatnią kopię zapasową "
                   "(tevuno-host store backup) albo odsunąć go, a program zacznie nową bazę";
        case StoreProblem::ReadOnly:
            return "do bazy wyników nie można pisać (plik albo dysk jest chroniony przed zapisem)";
        case StoreProblem::Busy:
            return "bazę wyników zajmuje inny program; trzeba spróbować ponownie, gdy skończy";
        case StoreProblem::NewerSchema:
            return "bazę wyników zmienił nowszy program; ten już do niej nie pisze i trzeba go uaktualnić";
        case StoreProblem::NoStore:
            return "nie ma tu bazy wyników";
        case StoreProblem::NameTaken:
            return "jest już pacjent o tym imieniu i nazwisku";
        case StoreProblem::NameRefused:
            return "tego imienia i nazwiska nie można zapisać";
        case StoreProblem::Other:
            // Leaves the switch for the final return, which also serves a value matching no case.
            break;
    }
    return e.what();
}
