// Loading tvx_authoring.so when it is first needed.
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "toolkit/InstalledFiles.h"
#include "tools/tvxpack/authoring/AuthoringLibrary.h"

const AuthoringFunctions& Authoring() {
    static const AuthoringFunctions* functions = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = InstalledFile(TInstalledKind::Module, kAuthoringLibrary);
        // Kept loaded to the program's end: what it hands out (strings, pictures) may outlive a call.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            failure = "nie można wczytać biblioteki " + path + " (" + (why ? why : "nieznany błąd") + ")";
            return;
        }
        using Entry = const AuthoringFunctions* (*)();
        Entry entry = nullptr;
        void* symbol = dlsym(library, kAuthoringFunctionsSymbol);
        std::memcpy(&entry, &symbol, sizeof entry);  // a function's address as dlsym answers it
        const AuthoringFunctions* table = entry ? entry() : nullptr;
        if (!table || table->size != sizeof(AuthoringFunctions)) {
            failure = "biblioteka " + path + " pochodzi z innej wersji programu";
            return;
        }
        functions = table;
    });
    if (!functions) throw std::runtime_error(failure);
    return *functions;
}
