#include "tools/tvxpack/authoring/Speech.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <stdexcept>

#include "toolkit/Translate.h"

namespace {

// espeak-ng hands its samples to this callback; `user_data` of each event is the target buffer.
int Collect(short* samples, int count, espeak_EVENT* events) {
    if (samples && count > 0 && events && events->user_data) {
        auto* out = static_cast<std::vector<float>*>(events->user_data);
        for (int i = 0; i < count; ++i) out->push_back(static_cast<float>(samples[i]) / 32768.0f);
    }
    return 0;  // go on
}

// Initialised once per process: the library loads its voice data on the first call.
int Rate() {
    static const int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r > 0) espeak_SetSynthCallback(Collect);
        return r;
    }();
    return rate;
}

}  // namespace

Audio SpeakPolish(const std::string& utf8Word) {
    // The synthesiser keeps one voice and one callback for the whole process: words are spoken
    // one at a time, whichever thread asks.
    static std::mutex one;
    std::lock_guard<std::mutex> lock(one);
    const int rate = Rate();
    if (rate <= 0) throw std::runtime_error(Tr("the speech synthesiser (espeak-ng) cannot be started"));
    if (espeak_SetVoiceByName("pl") != EE_OK)
        throw std::runtime_error(Tr("the speech synthesiser has no Polish voice (install espeak-ng-data)"));
    Audio out;
    out.rate = rate;
    if (espeak_Synth(utf8Word.c_str(), utf8Word.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &out.samples) != EE_OK ||
        espeak_Synchronize() != EE_OK)
        throw std::runtime_error(Tr("the speech synthesiser failed on the word"));
    if (out.samples.empty()) throw std::runtime_error(Tr("the speech synthesiser made no sound for the word"));
    return out;
}
