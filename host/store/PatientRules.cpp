#include "store/PatientRules.h"

#include <time.h>

#include "store/Schema.h"

std::string NormalisedPatientCode(const std::string& typed) {
    std::string code = TidyPatientName(typed);
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code;
}

std::string NameTakenWhy(const Patient& holder) {
    if (holder.removal)
        return "the removed patient " + holder.code + " has that name until purged (tevuno-host patient purge " +
               holder.code + ")";
    return "there is a patient called \"" + holder.name + "\" already";
}

std::string NoPatientWhy(int64_t id) {
    return "there is no patient number " + std::to_string(id);
}

std::string NotRemovedWhy(const Patient& p) {
    return "the patient " + p.code +
           " was not removed; only a removed patient can be purged (tevuno-host patient "
           "remove first)";
}

std::string RemovedAlreadyWhy(const Patient& p) {
    return "the patient " + p.code + " was removed already";
}

std::string PurgeDetail(const Patient& removed, size_t trainings, bool settings) {
    std::string day = "?";
    if (removed.removal) {
        time_t seconds = static_cast<time_t>(removed.removal->atUnixMs / 1000);
        struct tm t {};
        char text[32];
        if (gmtime_r(&seconds, &t) && strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t)) day = text;
    }
    return "removed " + day + " because: " + (removed.removal ? removed.removal->reason : std::string()) + "; " +
           std::to_string(trainings) + (trainings == 1 ? " training" : " trainings") +
           (settings ? " and the settings" : "") + " erased";
}
