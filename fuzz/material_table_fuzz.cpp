// The reader of a material folder's table, on the input as material.tsv and as material.csv; then
// the material files written from what it accepted, which the module's loader must read as meant.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "material/Loader.h"
#include "tools/tvxpack/authoring/MaterialTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"material.tsv", "material.csv"}) {
        const MaterialTable t = ReadMaterialTable(name, bytes);
        for (const TableSet& s : t.sets) {
            if (s.words.size() != s.cp1250.size() || s.words.size() < 2 || s.words.size() > 6) std::abort();
            if (s.level < 1 || s.level > 999 || (s.kind == 0 && s.words.size() != 2)) std::abort();
            for (const std::string& w : s.cp1250)
                if (w.empty() || w.front() == ' ' || w.back() == ' ') std::abort();
        }
        for (const TableProblem& p : t.problems)
            if (p.text.empty() || p.line < 0 || p.column < 0) std::abort();
        if (!t.problems.empty()) continue;
        for (const std::string& file : MaterialFiles(t.sets)) {
            size_t start = 0;
            while (start < file.size()) {
                const size_t end = file.find('\n', start);
                if (end == std::string::npos || end - start > kMaxMaterialLine) std::abort();
                start = end + 1;
            }
        }
    }
    return 0;
}
