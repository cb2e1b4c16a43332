#include "store/LocalCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "store/JsonField.h"
#include "store/OpenStore.h"
#include "store/Schema.h"

namespace {

using nlohmann::json;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

LocalCopy::LocalCopy(std::string file) : file_(std::move(file)) {
    Load();
}

std::string LocalCopy::FileFor(const std::string& address) {
    std::string file = FallbackFileFor(address);
    if (EndsWith(file, ".fallback.jsonl")) file.resize(file.size() - 15);
    return file + ".copy.json";
}

void LocalCopy::Load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream bytes;
    bytes << in.rdbuf();
    json j = json::parse(bytes.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("patients") || !j["patients"].is_array()) return;
    try {
        for (const json& p : j["patients"]) {
            Kept k;
            GetJsonField(p.at("id"), k.patient.id);
            GetJsonField(p.at("name"), k.patient.name);
            GetJsonField(p.at("archived"), k.patient.archived);
            GetJsonField(p.at("createdUnixMs"), k.patient.createdUnixMs);
            if (auto c = p.find("code"); c != p.end()) GetJsonField(*c, k.patient.code);
            if (auto t = p.find("therapist"); t != p.end()) GetJsonField(*t, k.patient.therapist);
            if (auto s = p.find("settings"); s != p.end()) {
                k.settingsKnown = true;
                if (!s->is_null()) {
                    StoredSettings st;
                    GetJsonField(s->at("text"), st.text);
                    GetJsonField(s->at("version"), st.version);
                    GetJsonField(s->at("workstation"), st.workstation);
                    GetJsonField(s->at("updatedUnixMs"), st.updatedUnixMs);
                    k.settings = st;
                }
            }
            if (auto t = p.find("trainings"); t != p.end()) GetJsonField(*t, k.trainings.emplace());
            patients_[k.patient.id] = std::move(k);
        }
    } catch (const json::exception&) {
        // A damaged copy is no copy: the store fills it again.
        patients_.clear();
    }
}

void LocalCopy::RememberPatients(const std::vector<Patient>& all) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unordered_map<int64_t, Kept> next;
    for (const Patient& p : all) {
        Kept k;
        if (auto it = patients_.find(p.id); it != patients_.end()) k = it->second;
        k.patient = p;
        next[p.id] = std::move(k);
    }
    patients_ = std::move(next);
    changed_ = true;
}

void LocalCopy::RememberPatient(const Patient& patient) {
    std::lock_guard<std::mutex> lock(mutex_);
    patients_[patient.id].patient = patient;
    changed_ = true;
}

void LocalCopy::ForgetPatient(int64_t patientId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (patients_.erase(patientId) > 0) changed_ = true;
}

void LocalCopy::RememberSettings(int64_t patientId, const std::optional<StoredSettings>& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    Kept& k = patients_[patientId];
    k.patient.id = patientId;
    k.settingsKnown = true;
    k.settings = settings;
    changed_ = true;
}

void LocalCopy::RememberTrainingCount(int64_t patientId, int64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    Kept& k = patients_[patientId];
    k.patient.id = patientId;
    k.trainings = count;
    changed_ = true;
}

std::vector<Patient> LocalCopy::Patients(const std::string& search, bool includeArchived) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string folded = FoldPatientName(TidyPatientName(search));
    std::vector<std::pair<std::string, Patient>> found;
    for (const auto& [id, k] : patients_) {
        // Settings remembered for a patient the list never held are no patient to show.
        if (k.patient.name.empty()) continue;
        if (k.patient.archived && !includeArchived) continue;
        std::string name = FoldPatientName(k.patient.name);
        if (name.find(folded) == std::string::npos) continue;
        found.emplace_back(std::move(name), k.patient);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.id < b.second.id;
    });
    std::vector<Patient> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::optional<Patient> LocalCopy::PatientById(int64_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = patients_.find(id);
    if (it == patients_.end() || it->second.patient.name.empty()) return std::nullopt;
    return it->second.patient;
}

std::optional<Patient> LocalCopy::FindPatient(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string folded = FoldPatientName(TidyPatientName(name));
    for (const auto& [id, k] : patients_)
        if (!k.patient.name.empty() && FoldPatientName(k.patient.name) == folded) return k.patient;
    return std::nullopt;
}

std::optional<std::optional<StoredSettings>> LocalCopy::Settings(int64_t patientId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = patients_.find(patientId);
    if (it == patients_.end() || !it->second.settingsKnown) return std::nullopt;
    return it->second.settings;
}

std::optional<int64_t> LocalCopy::TrainingCount(int64_t patientId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = patients_.find(patientId);
    if (it == patients_.end()) return std::nullopt;
    return it->second.trainings;
}

bool LocalCopy::Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return patients_.empty();
}

void LocalCopy::Save() {
    json j;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!changed_) return;
        json patients = json::array();
        std::vector<int64_t> ids;
        for (const auto& [id, k] : patients_) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (int64_t id : ids) {
            const Kept& k = patients_.at(id);
            json p = {{"id", k.patient.id},
                      {"name", k.patient.name},
                      {"archived", k.patient.archived},
                      {"createdUnixMs", k.patient.createdUnixMs},
                      {"code", k.patient.code},
                      {"therapist", k.patient.therapist}};
            if (k.settingsKnown) {
                p["settings"] = k.settings ? json{{"text", k.settings->text},
                                                  {"version", k.settings->version},
                                                  {"workstation", k.settings->workstation},
                                                  {"updatedUnixMs", k.settings->updatedUnixMs}}
                                           : json(nullptr);
            }
            if (k.trainings) p["trainings"] = *k.trainings;
            patients.push_back(std::move(p));
        }
        j["patients"] = std::move(patients);
        changed_ = false;
    }
    const std::string bytes = j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
    const std::string temporary = file_ + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw StoreError("cannot write " + temporary + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            throw StoreError("cannot write " + temporary + ": " + why);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (rename(temporary.c_str(), file_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        unlink(temporary.c_str());
        throw StoreError("cannot replace " + file_ + ": " + why);
    }
}
