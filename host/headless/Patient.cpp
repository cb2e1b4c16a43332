/*
 * Simulates a patient who answers a training window through its own keys and clicks, from parsed
 * accuracy and timing settings. A played sound is reported by its digest and end time; the
 * vocabulary, loaded beforehand from the archive, turns that digest into a word and its pictures.
 * Hear then draws from a seeded random sequence whether and when to react, and schedules Answer or
 * AskReplay on the backend's clock. The two act on the state Hear left behind, and give up if a
 * newer hearing has replaced theirs. Without a window nothing is answered.
 */
#include "headless/Patient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "toolkit/Controls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"
#include "toolkit/Testing.h"
#include "toolkit/Translate.h"
#include "tools/archive_writer/ArchiveReader.h"

// ---- Profile ------------------------------------------------------------------------------------

double ParseSeconds(const std::string& text) {
    // Every malformed time gives -1, which callers can test as negative because no valid time is
    // below zero.
    if (text.empty()) return -1;
    int h = 0, m = 0;
    double s = 0;
    char tail = 0;
    // The trailing %c catches leftovers: "0:01:30" converts three fields and gives 90 seconds,
    // while "0:01:30x" converts four and falls through to the unit parser, which refuses it at the
    // colon.
    if (std::sscanf(text.c_str(), "%d:%d:%lf%c", &h, &m, &s, &tail) == 3 && h >= 0 && m >= 0 && s >= 0)
        return h * 3600.0 + m * 60.0 + s;
    // A sum of numbers with units: "1m30s", "2.5s", "800ms", "3m", "1h"; a bare number is seconds.
    double total = 0;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // strtod also accepts "inf" and "nan", so finiteness is checked along with a missing
        // number and a negative one.
        if (end == p || !std::isfinite(v) || v < 0) return -1;
        p = end;
        // Must be tested before the single 'm': otherwise "800ms" would be taken as 800 minutes
        // and then fail on the leftover "s". "1m30s" passes the loop twice, 60 + 30 = 90.
        if (std::string_view(p).starts_with("ms")) {
            total += v / 1000.0;
            p += 2;
        } else if (*p == 'h') {
            total += v * 3600.0;
            ++p;
        } else if (*p == 'm') {
            total += v * 60.0;
            ++p;
        } else if (*p == 's') {
            total += v;
            ++p;
        } else if (*p == 0) {
            total += v;
        } else {
            return -1;
        }
    }
    return total;
}

// Values go straight into p, so names not mentioned keep what the caller put there, a repeated
// name takes its last value, and after a failure the items before the bad one are already stored.
bool ParsePatientProfile(const std::string& text, PatientProfile& p, std::string& error) {
    size_t start = 0;
    // After the last item start becomes size + 1, which ends the loop. An empty text therefore
    // passes once, with an empty item that is skipped, as are doubled or trailing commas.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (item.empty()) continue;
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            error = Fmt(Tr("--simulate: \"%s\" is not NAME=VALUE"), item);
            return false;
        }
        const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        struct Field {
            const char* name;
            double* target;
            bool time;
        };
        const Field fields[] = {{"accuracy", &p.accuracy, false}, {"second", &p.second, false},
                                {"reaction", &p.reaction, true},  {"jitter", &p.jitter, true},
                                {"replays", &p.replays, false},   {"late", &p.late, false}};
        const Field* f = nullptr;
        for (const Field& candidate : fields)
            if (name == candidate.name) f = &candidate;
        if (!f) {
            error =
                Fmt(Tr("--simulate: unknown name \"%s\" (accuracy, second, reaction, jitter, replays, late)"), name);
            return false;
        }
        double v = -1;
        if (f->time) {
            v = ParseSeconds(value);
        } else {
            char* end = nullptr;
            v = std::strtod(value.c_str(), &end);
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too.
            if (value.empty() || *end || !(v >= 0 && v <= 1)) v = -1;
        }
        if (v < 0) {
            error = Fmt(f->time ? Tr("--simulate: %s=%s is not a time (2.5s, 800ms)")
                                : Tr("--simulate: %s=%s is not a probability from 0 to 1"),
                        name, value);
            return false;
        }
        *f->target = v;
    }
    // Checked after the loop so that it also covers a value preset by the caller. ReactionSeconds
    // divides by the reaction time and takes its logarithm; jitter may be 0, which means a
    // constant time.
    if (p.reaction <= 0) {
        error = Tr("--simulate: the reaction time must be above 0");
        return false;
    }
    return true;
}

// ---- Ear ----------------------------------------------------------------------------------------

bool Ear::Play(const void* data, size_t size, bool async) {
    // The sound goes through the inner device first, so the tick passed on below is read once that
    // call has returned. The listener runs before Play returns to its caller, and a sound that
    // failed to play is not reported.
    const bool played = inner_.Play(data, size, async);
    // A played sound is the device's last event, with the digest of its image.
    if (played && OnHeard) OnHeard({inner_.Events().back().digest, clock_.TickMs(), async});
    return played;
}

// ---- Vocabulary ---------------------------------------------------------------------------------

namespace {

std::string Underscored(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// The middle of "PREFIX...SUFFIX" compared without regard to letter case; nullopt otherwise.
std::optional<std::string> Between(const std::string& name, const std::string& prefix, const std::string& suffix) {
    // Keeps prefix and suffix from overlapping and the length below from wrapping around. With
    // "pic\" and ".jpg", "PIC\Red Ball.jpg" gives "Red Ball", its case untouched.
    if (name.size() < prefix.size() + suffix.size()) return std::nullopt;
    if (!Cp1250SameText(std::string_view(name).substr(0, prefix.size()), prefix)) return std::nullopt;
    if (!Cp1250SameText(std::string_view(name).substr(name.size() - suffix.size()), suffix)) return std::nullopt;
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

}  // namespace

// Replaces the whole vocabulary. The old one is cleared first, so it is gone even when loading
// fails; archivePath_ changes only on success.
bool Vocabulary::Load(const std::string& archivePath, std::string& error) {
    words_.clear();
    pictureBytes_.clear();
    decoded_.clear();
    try {
        ArchiveFile archive = ArchiveFile::Open(archivePath);
        const auto& records = archive.Directory().records;
        // Pictures by the lower-cased, underscored word they show.
        std::multimap<std::string, std::string> pictures;
        // A separate first pass, since a recording may stand before its pictures in the directory.
        // "pic\Red Ball.jpg" is filed under "red_ball", where "wav\Red_Ball.wav" finds it in the
        // second pass.
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].dataInFile) continue;
            if (auto word = Between(records[i].name, "pic\\", ".jpg")) {
                pictures.emplace(Cp1250LowerCase(Underscored(*word)), records[i].name);
                pictureBytes_[records[i].name] = archive.ReadData(i);
            }
        }
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].dataInFile) continue;
            auto word = Between(records[i].name, "wav\\", ".wav");
            if (!word) continue;
            auto [from, to] = pictures.equal_range(Cp1250LowerCase(*word));
            if (from == to) continue;
            const std::string bytes = archive.ReadData(i);
            // Keyed by the digest of the recording's bytes, because a digest is all that a played
            // sound brings along. Recordings with identical bytes share one entry: the last name
            // read stays and their pictures are merged without duplicates.
            Word& w = words_[WaveDigest(bytes.data(), bytes.size())];
            std::string spoken = *word;
            std::replace(spoken.begin(), spoken.end(), '_', ' ');
            w.word = Cp1250ToUtf8(spoken);
            for (auto it = from; it != to; ++it)
                if (std::find(w.pictures.begin(), w.pictures.end(), it->second) == w.pictures.end())
                    w.pictures.push_back(it->second);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (words_.empty()) {
        error = Fmt(Tr("%s holds no word with both a recording (wav\\) and a picture (pic\\)"), archivePath);
        return false;
    }
    archivePath_ = archivePath;
    return true;
}

const Vocabulary::Word* Vocabulary::Find(uint64_t soundHash) const {
    auto it = words_.find(soundHash);
    return it == words_.end() ? nullptr : &it->second;
}

// Decodes a picture at the size asked for and keeps the result per entry and size, since
// recognition compares it with a tile at that tile's own size.
const Raster& Vocabulary::Picture(const std::string& entry, int w, int h) {
    auto key = std::make_tuple(entry, w, h);
    auto it = decoded_.find(key);
    if (it != decoded_.end()) return it->second;
    // The slot is created before decoding, so an unknown or undecodable entry leaves an empty
    // raster in the cache and is not tried again.
    Raster& r = decoded_[key];
    auto bytes = pictureBytes_.find(entry);
    if (bytes == pictureBytes_.end()) return r;
    TMemoryStream s;
    s.Write(bytes->second.data(), static_cast<int64_t>(bytes->second.size()));
    s.Seek(0, TSeekOrigin::soBeginning);
    TJPEGImage jpeg;
    jpeg.SetDisplaySize(w, h);
    try {
        jpeg.LoadFromStream(s);
        r = jpeg.Image();
    } catch (const std::exception&) {
        // A picture the patient cannot make out matches no tile.
    }
    return r;
}

// ---- The patient --------------------------------------------------------------------------------

SimulatedPatient::SimulatedPatient(const PatientProfile& profile, uint64_t seed, const WindowHabits& habits,
                                   HeadlessBackend& backend, Vocabulary& vocabulary)
    : profile_(profile),
      random_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull),
      habits_(habits),
      backend_(backend),
      vocabulary_(vocabulary) {}

double SimulatedPatient::Uniform() {
    // The shift keeps 53 bits of a 64-bit draw, as many as a double holds exactly, giving a value
    // from 0 up to but not including 1. ReactionSeconds needs this for log(1 - u1), and Answer for
    // an index that stays inside its list.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

double SimulatedPatient::ReactionSeconds() {
    // Log-normal with the profile's mean and standard deviation: reaction times are skewed to the
    // slow side and never below zero. The two uniforms are always drawn, so a profile's random
    // sequence does not depend on its jitter.
    const double u1 = Uniform(), u2 = Uniform();
    const double m = profile_.reaction, sd = profile_.jitter;
    double t = m;
    if (sd > 0) {
        // Converts mean and deviation into the parameters of the underlying normal distribution; z
        // is a standard normal value made from the two uniforms (Box-Muller). For mean 2 and
        // deviation 1, sigma2 is ln 1.25 = 0.223 and mu 0.582, so z = 0 gives about 1.79 s, below
        // the mean as the skew demands.
        const double sigma2 = std::log(1.0 + (sd * sd) / (m * m));
        const double mu = std::log(m) - sigma2 / 2;
        const double z = std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(2.0 * M_PI * u2);
        t = std::exp(mu + std::sqrt(sigma2) * z);
    }
    t = std::max(t, 0.2);
    // Watching the clock, a patient who is not late answers before it runs out.
    t = std::min(t, std::max(0.2, habits_.reactionLimit - 0.5));
    return t;
}

void SimulatedPatient::Note(const std::string& line) {
    if (!note_.empty()) note_ += '\n';
    note_ += line;
}

std::string SimulatedPatient::TakeNote() {
    // The exchange leaves note_ definitely empty, so each line is handed out once.
    return std::exchange(note_, std::string());
}

// Decides what a sound means from the state left by earlier ones: the answer being shown, a
// repetition of the pending word, or a new target. Asynchronous sounds and those outside the
// vocabulary change nothing.
void SimulatedPatient::Hear(const Ear::Heard& heard) {
    if (heard.async || !window_) return;
    const Vocabulary::Word* word = vocabulary_.Find(heard.hash);
    if (!word) return;
    // Set by Answer after a wrong click when the window will replay the right word. That one
    // replay is used up here, so it is not mistaken for a new target.
    if (showingAnswer_) {
        showingAnswer_ = false;
        Note("patient is shown the right answer");
        return;
    }
    const int64_t limitMs = static_cast<int64_t>(habits_.reactionLimit * 1000.0);
    if (pendingWord_ == heard.hash && late_) {
        // With a limit of 5 s, a word heard at 10000 ms has its deadline at 15000; heard again at
        // 12000 the deadline moves to 17000, while at 15000 or later it counts as run out.
        if (heard.endMs < deadline_) {
            // Presented again in time: the window's clock starts anew, and so does the waiting.
            deadline_ = heard.endMs + limitMs;
            return;
        }
        // The time ran out: this is the window showing the answer, or already the next target.
        pendingWord_ = 0;
        late_ = false;
        afterWrong_ = true;
        if (habits_.analysis && habits_.replaysShownAnswer) {
            Note("patient is shown the right answer");
            return;
        }
    } else if (pendingWord_ == heard.hash) {
        // The same word again while the answer is being thought of: the window re-presented it,
        // or it is the replay the patient asked for, after which the patient answers anew.
        if (!replayAsked_) return;
        replayAsked_ = false;
        // The new number cancels whatever was scheduled for the first hearing. Only the reaction
        // time is drawn again: pendingRight_ stands, and no second replay can be asked for.
        const uint64_t hearing = ++hearings_;
        const double t = ReactionSeconds();
        heardAt_ = heard.endMs;
        backend_.Schedule(heard.endMs + static_cast<int64_t>(t * 1000.0), [this, hearing] { Answer(hearing); });
        return;
    }
    // The callbacks scheduled below carry this number and do nothing once hearings_ has moved on,
    // so a reaction to an earlier word cannot hit a later one.
    const uint64_t hearing = ++hearings_;
    // Always the same four draws per word, so the sequence stays aligned whatever is decided.
    const bool right = Uniform() < (afterWrong_ ? profile_.second : profile_.accuracy);
    const bool late = Uniform() < profile_.late;
    const bool replay = Uniform() < profile_.replays;
    const double t = ReactionSeconds();
    const int64_t at = heard.endMs + static_cast<int64_t>(t * 1000.0);
    pendingWord_ = heard.hash;
    pendingRight_ = right;
    replayAsked_ = false;
    late_ = late;
    heardAt_ = heard.endMs;
    // Lateness takes precedence over a replay. Nothing is scheduled for a late word; only the next
    // sound shows how the wait ended.
    if (late) {
        deadline_ = heard.endMs + limitMs;
        Note("patient hears \"" + word->word + "\" and lets the time run out");
    } else if (replay) {
        backend_.Schedule(at, [this, hearing] { AskReplay(hearing); });
    } else {
        backend_.Schedule(at, [this, hearing] { Answer(hearing); });
    }
}

// Tiles count from 0 here but from 1 in the control names, so tile 0 is "Image1". A missing
// control, or one of another type, gives null.
TImage* SimulatedPatient::TileImage(int tile) const {
    try {
        return dynamic_cast<TImage*>(FindNamed(*window_, "Image" + std::to_string(tile + 1)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::vector<int> SimulatedPatient::VisibleTiles() const {
    std::vector<int> tiles;
    for (int k = 0; k < 6; ++k) {
        TImage* image = TileImage(k);
        // Tiles that are hidden or hold no picture are left out, so the later steps may use
        // TileImage and its graphic for these numbers without checking again.
        if (image && image->Showing() && image->Picture()->Graphic() && !image->Picture()->Graphic()->Empty())
            tiles.push_back(k);
    }
    return tiles;
}

// Recognition is exact equality of the pixels with one of the word's pictures, decoded at the
// tile's size. The lowest matching tile wins; -1 means none matched.
int SimulatedPatient::RecognisedTile(const Vocabulary::Word& word, const std::vector<int>& tiles) {
    for (int k : tiles) {
        const Raster& shown = TileImage(k)->Picture()->Graphic()->Image();
        for (const std::string& entry : word.pictures)
            if (vocabulary_.Picture(entry, shown.Width(), shown.Height()) == shown) return k;
    }
    return -1;
}

void SimulatedPatient::AskReplay(uint64_t hearing) {
    if (hearing != hearings_ || !window_) return;
    // Set before the key is pressed, because the window may play the word during PressKey, and
    // Hear ignores a repetition nobody asked for.
    replayAsked_ = true;
    Note("patient asks to hear the word again (Space)");
    PressKey(*window_, vkSpace);
}

void SimulatedPatient::Answer(uint64_t hearing) {
    if (hearing != hearings_ || !window_ || !pendingWord_) return;
    const Vocabulary::Word* word = vocabulary_.Find(pendingWord_);
    const std::vector<int> tiles = VisibleTiles();
    if (!word || tiles.empty()) return;
    const int target = RecognisedTile(*word, tiles);
    int tile = target;
    // The choice among the other tiles is drawn even for a right answer, to keep the sequence.
    std::vector<int> others;
    for (int k : tiles)
        if (k != target) others.push_back(k);
    const double pick = Uniform();
    if (!pendingRight_ || target < 0) {
        // With tiles 0, 1, 2, 3 and target 2 the others are 0, 1, 3, and a pick of 0.5 gives index
        // 1, tile 1. If the target is the only visible tile, it is clicked even when a wrong
        // answer was drawn.
        if (!others.empty()) tile = others[static_cast<size_t>(pick * static_cast<double>(others.size()))];
    }
    if (tile < 0) tile = tiles.front();
    // All state is settled before the click at the end, since the window may play the next sound
    // from within it and Hear must then find this word closed.
    pendingWord_ = 0;
    // Judged by the tile really clicked, not by the drawn intention. An unrecognised target is -1
    // and so counts as wrong, and the next new word then uses the "second" probability.
    afterWrong_ = tile != target;
    showingAnswer_ = afterWrong_ && habits_.analysis && habits_.replaysShownAnswer;
    char after[48];
    std::snprintf(after, sizeof after, " %.3f s after the word",
                  static_cast<double>(backend_.TickMs() - heardAt_) / 1000.0);
    Note("patient clicks tile " + std::to_string(tile + 1) + after +
         (target < 0 ? " (does not recognise the picture)" : ""));
    Click(*TileImage(tile));
}
