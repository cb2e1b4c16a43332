/*
 * Fills a training from the module's results, builds its identity key, and turns it into a JSON
 * line and back. Writing and reading walk the same list of fields, so a column added to that list
 * travels both ways. The two raw texts go separately as hex, because their bytes need not be valid
 * UTF-8.
 */
#include "store/TrainingRecord.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "records/ScriptTypes.h"
#include "store/JsonField.h"
#include "store/Schema.h"
#include "toolkit/Cp1250.h"

namespace {

using nlohmann::json;

// Takes either letter case: "4a" gives 4 * 16 + 10 = 74. An odd length or a foreign character
// gives false and may leave `out` partly filled, so the caller must discard it then.
bool Unhex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// The fields that travel as plain JSON values: what the store gives a record, the patient's name
// and every column of the store.
template <class Visit>
void VisitFields(TrainingRecord& r, Visit&& v) {
    v("id", r.id);
    v("trainingNumber", r.trainingNumber);
    v("patientName", r.patientName);
    // Each column comes with two names; the first is ignored here and the second becomes the JSON
    // key.
    VisitTrainingColumns(r, [&](const char*, const char* key, auto& field) { v(key, field); });
}

}  // namespace

void CopyResults(const TRN_RESULTS& in, TrainingRecord& r) {
    r.date = in.date;
    r.workTime = in.workTime;
    r.pauseTime = in.pauseTime;
    r.hostValue1 = in.hostValue1;
    r.hostValue2 = in.hostValue2;
    r.levelStart = in.levelStart;
    r.levelStop = in.levelStop;
    r.correct = in.correct;
    r.incorrect = in.incorrect;
    r.total = in.total;
    r.timeExp = in.timeExp;
    r.pausesUsed = in.pausesUsed;
    r.repetUsed = in.repetUsed;
    r.correctionUsed = in.correctionUsed;
    r.score = in.score;
    r.minReaction = in.minReaction;
    r.maxReaction = in.maxReaction;
    r.meanReaction = in.meanReaction;
    r.scriptRaw = in.script.str();
    r.propsRaw = in.props.str();
    // The UTF-8 texts are derived from the raw bytes just copied, so the raw fields must be set
    // first.
    r.script = Cp1250ToUtf8(r.scriptRaw);
    r.props = Cp1250ToUtf8(r.propsRaw);
    r.percent = in.percent;
    r.userBreak = in.userBreak;
}

std::string HexOfBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned so that a byte above 127 does not become a negative index: 0xe9 gives
    // digits 14 and 9, "e9".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Workstation "ws1", start 1000 and host values 7 and 3 give "ws1|1000|7|3". These four fields
// must be set before the call and stay as they are afterwards, or the same training would get
// another key.
std::string MakeIdempotencyKey(const TrainingRecord& r) {
    return r.workstation + "|" + std::to_string(r.startedUnixMs) + "|" + std::to_string(r.hostValue1) + "|" +
           std::to_string(r.hostValue2);
}

std::string ToJsonLine(const TrainingRecord& record) {
    json j = json::object();
    TrainingRecord& r = const_cast<TrainingRecord&>(record);  // visited read-only here
    VisitFields(r, [&](const char* name, auto& field) {
        // A float goes as the shortest decimal that reads back as it ("14.6", not the double
        // 14.600000381469727 it widens to).
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, float>) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, field).ptr;
            // to_chars writes no terminating zero, so the text is cut at `end` into a string
            // before strtod reads it.
            j[name] = std::strtod(std::string(text, end).c_str(), nullptr);
        } else {
            j[name] = field;
        }
    });
    j["scriptRaw"] = HexOfBytes(record.scriptRaw);
    j["propsRaw"] = HexOfBytes(record.propsRaw);
    // Invalid UTF-8 in a text is replaced rather than refused: the raw bytes are kept beside it.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<TrainingRecord> FromJsonLine(const std::string& line, std::string* error) {
    // Parsing is told not to throw; broken text comes back as a discarded value, tested next.
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    TrainingRecord r;
    std::string bad;
    VisitFields(r, [&](const char* name, auto& field) {
        auto it = j.find(name);
        // A null counts as missing, and the field keeps its default.
        if (it == j.end() || it->is_null()) return;
        try {
            GetJsonField(*it, field);
        } catch (const json::exception&) {
            // Only the first wrong field is named. The visit goes on, but the record is thrown
            // away below.
            if (bad.empty()) bad = name;
        }
    });
    // A missing raw text stays empty, but here a null is a wrong value, since only a hex string is
    // accepted.
    for (auto [name, field] : {std::pair{"scriptRaw", &r.scriptRaw}, std::pair{"propsRaw", &r.propsRaw}}) {
        auto it = j.find(name);
        if (it == j.end()) continue;
        if (!it->is_string() || !Unhex(it->get<std::string>(), *field)) {
            if (bad.empty()) bad = name;
        }
    }
    if (!bad.empty()) {
        if (error) *error = "the field \"" + bad + "\" has a wrong value";
        return std::nullopt;
    }
    return r;
}
