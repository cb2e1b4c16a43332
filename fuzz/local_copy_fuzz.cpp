// The workstation's local copy of its store (what it saw last: the patients, their settings and
// training counts), read while the store cannot be reached: the input is the copy's file, as a
// crash, a full disk or a hand may leave it. Whatever the bytes, it reads (a damaged copy is an
// empty one), answers for every patient it lists, and what it holds, written again, reads back the
// same.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "store/LocalCopy.h"
#include "store/Schema.h"

namespace {

bool Same(const Patient& a, const Patient& b) {
    return a.id == b.id && a.name == b.name && a.archived == b.archived && a.createdUnixMs == b.createdUnixMs;
}

bool Same(const std::optional<StoredSettings>& a, const std::optional<StoredSettings>& b) {
    if (!a || !b) return !a && !b;
    return a->text == b->text && a->version == b->version && a->workstation == b->workstation &&
           a->updatedUnixMs == b->updatedUnixMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile file("fuzz_local_copy");
    static ScratchFile written("fuzz_local_copy_again");
    file.Write(data, size);
    const LocalCopy copy(file.Path());
    const std::vector<Patient> all = copy.Patients("", true);
    written.Write("", 0);
    LocalCopy again(written.Path());
    again.RememberPatients(all);
    for (const Patient& p : all) {
        if (!copy.PatientById(p.id) || !Same(*copy.PatientById(p.id), p)) std::abort();
        // A stored name is found by itself as it is typed (a name kept untidy by hand need not be).
        if (!p.name.empty() && TidyPatientName(p.name) == p.name && !copy.FindPatient(p.name)) std::abort();
        copy.Patients(p.name.substr(0, p.name.size() / 2), false);
        if (auto s = copy.Settings(p.id)) again.RememberSettings(p.id, *s);
        if (auto n = copy.TrainingCount(p.id)) again.RememberTrainingCount(p.id, *n);
    }
    again.Save();
    const LocalCopy read(written.Path());
    const std::vector<Patient> back = read.Patients("", true);
    if (back.size() != all.size()) std::abort();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!Same(back[i], all[i])) std::abort();
        const auto a = copy.Settings(all[i].id), b = read.Settings(all[i].id);
        if (a.has_value() != b.has_value() || (a && !Same(*a, *b))) std::abort();
        if (copy.TrainingCount(all[i].id) != read.TrainingCount(all[i].id)) std::abort();
    }
    return 0;
}
