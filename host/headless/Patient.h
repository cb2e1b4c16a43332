#pragma once
// The simulated patient of the headless host. It takes part in a training the way a person does:
// it hears the word the window plays, looks at the pictures on the tiles, and answers by clicking
// a tile or the speaker (a replay) through the window's own mouse input. It never reads or calls
// the engine.
//
// Hearing: the sound device of the headless host is an Ear that passes every play on to the
// headless device and tells the patient which wave image was played (a hash of its bytes) and
// when it ended. The patient knows the material's words (its Vocabulary, read from the archive as
// a person knows what each recording means and what each picture shows): a recording's bytes name
// the pictures that go with it. Feedback pings and spoken prompts are not words of the material
// and are not answered.
//
// Seeing: a tile's picture is recognised by its pixels. The patient decodes the picture that goes
// with the heard word at the size the tile shows it and compares the pixels with every visible
// tile, as a person compares the picture in mind with the pictures on screen.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/Graphics.h"
#include "toolkit/Headless.h"
#include "toolkit/Sound.h"

class TForm;
class TImage;

// How a patient of a given skill answers. Probabilities are 0..1, times in seconds. Replays and
// late answers are off unless asked for.
struct PatientProfile {
    double accuracy = 0.85;  // right at the first answer to a new target
    double second = 0.9;     // right at the next target after a wrong answer
    double reaction = 2.5;   // mean reaction time from the end of the word
    double jitter = 0.8;     // its standard deviation (log-normal, so never negative)
    double replays = 0.0;    // share of targets for which the word is asked again first
    double late = 0.0;       // share of targets answered only after the time limit
};

// "accuracy=0.85,second=0.9,reaction=2.5s,jitter=0.8s,replays=0.1,late=0.05"; any subset, the
// rest keep their defaults. False with a one-line reason for an unknown name or a bad value.
bool ParsePatientProfile(const std::string& text, PatientProfile& profile, std::string& error);
// "2.5s", "800ms", "3m", "1m30s", "00:01:30", or a plain number of seconds; -1 when unreadable.
double ParseSeconds(const std::string& text);

// The sound device the module plays through: every play goes on to the headless device (which
// lets a synchronous play take its duration of virtual time) and is told to the listener.
class Ear : public SoundDevice {
public:
    struct Heard {
        uint64_t hash = 0;   // of the wave image's bytes
        int64_t endMs = 0;   // virtual tick at which the sound ended (a synchronous play)
        bool async = false;  // asynchronous plays are still running when Play returns
    };
    Ear(Backend& clock, HeadlessSoundDevice& inner) : clock_(clock), inner_(inner) {}
    bool Play(const void* data, size_t size, bool async) override;
    void Stop() override { inner_.Stop(); }
    bool IsPlaying() override { return inner_.IsPlaying(); }
    std::function<void(const Heard&)> OnHeard;

private:
    Backend& clock_;
    HeadlessSoundDevice& inner_;
};

// What the patient knows of the material: for every recording of a word (by the hash of its
// bytes), the word and the archive entries of the pictures that go with it. A word's recording is
// "wav\WORD.wav" and its picture "pic\WORD.jpg", spaces in the word written as "_" in either name
// (a picture may also keep its spaces), as the window looks them up.
class Vocabulary {
public:
    struct Word {
        std::string word;                   // UTF-8
        std::vector<std::string> pictures;  // archive entry names (CP1250), as the window loads them
    };
    // Reads the recordings and pictures of the archive (UTF-8 path). False with a reason when the
    // archive cannot be read or holds no word with both a recording and a picture.
    bool Load(const std::string& archivePath, std::string& error);
    const Word* Find(uint64_t soundHash) const;
    // The picture entry decoded at a display size of w x h, as an image control of that size
    // decodes it (cached). Empty when the entry cannot be decoded.
    const Raster& Picture(const std::string& entry, int w, int h);
    int WordCount() const { return static_cast<int>(words_.size()); }

private:
    std::string archivePath_;
    std::map<uint64_t, Word> words_;
    std::map<std::string, std::string> pictureBytes_;  // entry -> its JPEG bytes
    std::map<std::tuple<std::string, int, int>, Raster> decoded_;
};

// What the patient knows of how the window behaves, from its settings (as a patient learns it in
// the first tasks): the seconds it gives for an answer (the bar's clock; without a limit the window
// still times out after 1380 seconds), and whether, in the analysis mode, it presents the word once
// more while it shows the right answer (after a time-out or a wrong answer); that presentation is
// no new target to answer.
struct WindowHabits {
    double reactionLimit = 1380;
    bool analysis = false;
    bool replaysShownAnswer = true;
};

// One patient for one training. Call Attach with the exercise window before the training starts;
// the patient then acts on its own through scheduled input on the headless backend. A patient who
// is not late answers before the time runs out, as a person watching the bar's clock does; a late
// one does not answer within it, so the window times out.
class SimulatedPatient {
public:
    SimulatedPatient(const PatientProfile& profile, uint64_t seed, const WindowHabits& habits, HeadlessBackend& backend,
                     Vocabulary& vocabulary);
    void Attach(TForm* exerciseWindow) { window_ = exerciseWindow; }
    // What the ear heard; the patient answers task words.
    void Hear(const Ear::Heard& heard);
    // One line per decision for the trace (empty when there is nothing to say); cleared by Take.
    std::string TakeNote();

private:
    void Answer(uint64_t hearing);
    void AskReplay(uint64_t hearing);
    double ReactionSeconds();
    double Uniform();
    // Visible picture tiles (0-based) and the one showing the word's picture, -1 if none does.
    std::vector<int> VisibleTiles() const;
    int RecognisedTile(const Vocabulary::Word& word, const std::vector<int>& tiles);
    TImage* TileImage(int tile) const;
    void Note(const std::string& line);

    PatientProfile profile_;
    std::mt19937_64 random_;
    WindowHabits habits_;
    HeadlessBackend& backend_;
    Vocabulary& vocabulary_;
    TForm* window_ = nullptr;

    uint64_t hearings_ = 0;       // counts words heard; a scheduled action for an older one is dropped
    uint64_t pendingWord_ = 0;    // hash of the word an answer is planned for, 0 when none
    bool pendingRight_ = false;   // the planned answer is the right tile
    bool replayAsked_ = false;    // the patient asked for the word again and waits for it
    bool afterWrong_ = false;     // the last answer was wrong
    bool late_ = false;           // the patient lets the time run out on pendingWord_
    int64_t deadline_ = 0;        // tick after which the window times out on pendingWord_
    bool showingAnswer_ = false;  // the next word heard is the window showing the right answer
    int64_t heardAt_ = 0;         // tick at which the word being answered ended
    std::string note_;
};
