/*
 * Words the refusals about patients, describes a purge for the trail, and takes a patient's name
 * out of free text. Codes and names pass through TidyPatientName first, so surrounding and
 * repeated blanks make no difference. The name is taken out by comparing case-folded stretches of
 * the text with the folded name and then with its words; HoldsName runs the same replacement and
 * looks for a change.
 */
#include "store/PatientRules.h"

#include <time.h>

#include "store/Schema.h"
#include "toolkit/Translate.h"

std::string NormalisedPatientCode(const std::string& typed) {
    std::string code = TidyPatientName(typed);
    // Only a to z change; the bytes of other letters stay as they are.
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code;
}

std::string NameTakenWhy(const Patient& holder) {
    if (holder.removal)
        return Fmt(Tr("the removed patient %s has that name until purged (tevuno-host patient purge %s)"), holder.code,
                   holder.code);
    return Fmt(Tr("there is a patient called \"%s\" already"), holder.name);
}

std::string NoPatientWhy(int64_t id) {
    return Fmt(Tr("there is no patient number %lld"), static_cast<long long>(id));
}

std::string NotRemovedWhy(const Patient& p) {
    return Fmt(
        Tr("the patient %s was not removed; only a removed patient can be purged (tevuno-host patient remove first)"),
        p.code);
}

std::string RemovedAlreadyWhy(const Patient& p) {
    return Fmt(Tr("the patient %s was removed already"), p.code);
}

std::string PurgeDetail(const Patient& removed, size_t trainings, bool settings) {
    // Stays "?" when there is no removal record or its time cannot be turned into a calendar date.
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

namespace {

// Replaces every stretch of `text` that folds to the folded `needle` (the same number of bytes:
// the Polish letters keep their length in either case).
std::string ReplaceFolded(const std::string& text, const std::string& needle, const std::string& by) {
    // An empty needle would match at every position without moving on, and the loop below would
    // not end.
    if (needle.empty() || needle.size() > text.size()) return text;
    const std::string folded = FoldPatientName(needle);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (i + needle.size() <= text.size() && FoldPatientName(text.substr(i, needle.size())) == folded) {
            out += by;
            i += needle.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

std::string WithoutName(const std::string& text, const std::string& name, const std::string& by) {
    // The whole name goes first, so that a full name becomes one code and not one for each word;
    // the words afterwards catch a part standing alone.
    std::string out = ReplaceFolded(text, TidyPatientName(name), by);
    const std::string tidy = TidyPatientName(name);
    size_t at = 0;
    while (at < tidy.size()) {
        size_t space = tidy.find(' ', at);
        if (space == std::string::npos) space = tidy.size();
        const std::string word = tidy.substr(at, space - at);
        size_t letters = 0;
        // Counts characters, not bytes: a UTF-8 continuation byte has 10 as its top bits, so "Ł"
        // with its two bytes counts as one.
        for (unsigned char c : word) letters += (c & 0xC0) != 0x80;
        // A one-letter word (an initial) would take every such letter out of the text.
        if (letters >= 2) out = ReplaceFolded(out, word, by);
        at = space + 1;
    }
    return out;
}

bool HoldsName(const std::string& text, const std::string& name) {
    // A replacement no text holds: a NUL byte.
    return WithoutName(text, name, std::string(1, '\0')) != text;
}
