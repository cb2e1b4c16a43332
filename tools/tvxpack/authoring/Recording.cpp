/*
 * Turns a sound file, held in memory or open as a descriptor, into a mono 16-bit WAV at one fixed
 * rate, cut to its audible part and brought to a common loudness. SoundReader opens the sound,
 * checks its header and decodes it in blocks, mixing and resampling as it goes. The result then
 * passes as plain Audio values through trimming, stretching, padding, normalising and encoding, in
 * that order, because each step depends on the length or level the one before it leaves. Unusable
 * input ends in a std::runtime_error with translated text, while a limited gain only adds a note.
 */
#include "tools/tvxpack/authoring/Recording.h"

#include <ebur128.h>
#include <rubberband/rubberband-c.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "toolkit/Translate.h"

namespace {

constexpr double kWindowSeconds = 0.010;
constexpr double kMarginSeconds = 0.050;
constexpr double kFadeSeconds = 0.010;
constexpr double kTrimBelowLoudest = -35.0;  // dB
constexpr double kSilenceFloor = -60.0;      // dBFS
constexpr double kGatingBlockSeconds = 0.4;
// Shorter words get silence after them, so that the loudness of every recording can be measured
// over a whole gating block as it stands in the archive.
constexpr double kMinSeconds = 0.5;

// A ratio of amplitudes, not of powers, hence the 20: -20 dB gives 0.1 and -60 dB gives 0.001.
double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// libsndfile reads and writes through these callbacks, so nothing touches the disk. A file read
// looks at `view`; one written fills `bytes`.
struct MemoryFile {
    std::string bytes;
    std::string_view view;
    sf_count_t position = 0;
    // A view with a non-null pointer marks a file being read, even when it is empty; otherwise the
    // written bytes are the file.
    std::string_view Data() const { return view.data() ? view : std::string_view(bytes); }
};

sf_count_t VLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->Data().size());
}
// The position may go past the end but not below 0. VRead then finds nothing left and returns 0,
// and VWrite fills the gap with zeros.
sf_count_t VSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? VLength(user) : 0;
    f->position = std::max<sf_count_t>(0, base + offset);
    return f->position;
}
sf_count_t VRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, VLength(user) - f->position);
    const sf_count_t n = std::min(count, left);
    if (n > 0) std::memcpy(out, f->Data().data() + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}
// Grows the buffer only when the write passes its end, so libsndfile can seek back and rewrite the
// header without losing the samples behind it.
sf_count_t VWrite(const void* in, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(f->position + count);
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->position, in, static_cast<size_t>(count));
    f->position += count;
    return count;
}
sf_count_t VTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}
// The entries are matched by position, so their order must stay that of SF_VIRTUAL_IO: length,
// seek, read, write, tell.
SF_VIRTUAL_IO kMemoryIo = {VLength, VSeek, VRead, VWrite, VTell};

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

// libsndfile keeps a pointer to `memory`, so the state lives on the heap, where its address stays
// fixed. `sf` is declared last and so destroyed first, which closes the sound while `memory` still
// exists.
struct SoundReader::State {
    MemoryFile memory;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> sf;
};

namespace {

// Part minutes are dropped: 150 seconds reads as 2 minutes.
std::string Minutes(double seconds) {
    const int minutes = static_cast<int>(seconds / 60);
    return Fmt(TrN("%d minute", "%d minutes", static_cast<unsigned long>(minutes)), minutes);
}

// libsndfile's reason, which it gives in English only.
std::string SoundLibraryReason(SNDFILE* sf) {
    return ForeignText(sf_strerror(sf), TrMark("it is no sound file the sound library can read"));
}

// Runs before any buffer is sized or any division by the rate. With at most 64 channels, a block
// of 4096 frames in Read stays within 262144 floats. The length tested here is only what the
// header claims; Read counts the real frames again.
void CheckHeader(const SF_INFO& info) {
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000)
        throw std::runtime_error(
            Fmt(Tr("the sound has an unusable format (%d channels, %d Hz)"), info.channels, info.samplerate));
    if (info.frames > static_cast<sf_count_t>(kMaxRecordingSeconds * info.samplerate))
        throw std::runtime_error(Fmt(Tr("the sound lasts %s, longer than %s"),
                                     Minutes(static_cast<double>(info.frames) / info.samplerate),
                                     Minutes(kMaxRecordingSeconds)));
}

struct SoxrCloser {
    void operator()(soxr* s) const { soxr_delete(s); }
};

}  // namespace

// The bytes are viewed, not copied, so the caller must keep them alive until the last read.
SoundReader::SoundReader(std::string_view bytes) : state_(std::make_unique<State>()) {
    state_->memory.view = bytes.data() ? bytes : std::string_view("", 0);
    state_->sf.reset(sf_open_virtual(&kMemoryIo, SFM_READ, &state_->info, &state_->memory));
    // After a failed open there is no handle to ask, and libsndfile gives the reason for a null
    // one.
    if (!state_->sf) throw std::runtime_error(Fmt(Tr("the sound cannot be read: %s"), SoundLibraryReason(nullptr)));
    CheckHeader(state_->info);
}

SoundReader::SoundReader(int fd) : state_(std::make_unique<State>()) {
    // SF_FALSE leaves the descriptor open when the sound is closed; closing it stays with the
    // caller.
    state_->sf.reset(sf_open_fd(fd, SFM_READ, &state_->info, SF_FALSE));
    if (!state_->sf) throw std::runtime_error(Fmt(Tr("the sound cannot be read: %s"), SoundLibraryReason(nullptr)));
    CheckHeader(state_->info);
}

SoundReader::~SoundReader() = default;

// Taken from the header's frame count, so it is known before decoding but can differ from what
// Read delivers.
double SoundReader::Seconds() const {
    return static_cast<double>(state_->info.frames) / state_->info.samplerate;
}

// Decodes to the end in blocks, so the full-rate, many-channel sound is never held whole. A rate
// of 0 or less, or the file's own, skips the resampler. Nothing rewinds the handle: a second call
// would find no frames and throw.
Audio SoundReader::Read(int rate) {
    const SF_INFO& info = state_->info;
    SNDFILE* sf = state_->sf.get();
    const int channels = info.channels;
    const bool resample = rate > 0 && rate != info.samplerate;
    std::unique_ptr<soxr, SoxrCloser> resampler;
    if (resample) {
        soxr_error_t e = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        // One channel is enough because the channels are mixed before resampling.
        resampler.reset(soxr_create(info.samplerate, rate, 1, &e, &io, &quality, nullptr));
        if (!resampler || e) throw std::runtime_error(Tr("the sound cannot be resampled"));
    }
    Audio out;
    out.rate = resample ? rate : info.samplerate;
    if (info.frames > 0)
        out.samples.reserve(static_cast<size_t>(static_cast<double>(info.frames) * out.rate / info.samplerate) + 64);
    constexpr sf_count_t kBlock = 4096;
    // `resampled` holds about what one block yields: from 44100 to 22050 Hz that is 2048 + 64
    // samples. More output than that is no problem, as `feed` goes round again.
    std::vector<float> block(static_cast<size_t>(kBlock) * channels), mono(kBlock),
        resampled(static_cast<size_t>(kBlock * (static_cast<double>(out.rate) / info.samplerate)) + 64);
    // soxr may take only part of the input when its output buffer fills, so the loop offers the
    // rest until all is used. A null `in` tells soxr that the input has ended; the loop then
    // collects what it still holds until a round makes nothing.
    auto feed = [&](const float* in, size_t n) {
        for (;;) {
            size_t used = 0, made = 0;
            soxr_error_t e = soxr_process(resampler.get(), in, n, &used, resampled.data(), resampled.size(), &made);
            if (e) throw std::runtime_error(Tr("the sound cannot be resampled"));
            out.samples.insert(out.samples.end(), resampled.begin(), resampled.begin() + static_cast<ptrdiff_t>(made));
            if (in) {
                in += used;
                n -= used;
                if (n == 0) return;
            } else if (made == 0) {
                return;  // flushed
            }
        }
    };
    const sf_count_t most = static_cast<sf_count_t>(kMaxRecordingSeconds * info.samplerate);
    sf_count_t read = 0;
    for (;;) {
        const sf_count_t n = sf_readf_float(sf, block.data(), kBlock);
        if (n <= 0) break;
        // The header's length may be wrong, so the frames really decoded are held to the same
        // limit, before the block is added to the output.
        read += n;
        if (read > most)
            throw std::runtime_error(Fmt(Tr("the sound lasts longer than %s"), Minutes(kMaxRecordingSeconds)));
        // The mean, not the sum, keeps the mix within the range of its channels: 1.0 and 0.5 give
        // 0.75.
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += block[static_cast<size_t>(i * channels + c)];
            mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
        }
        if (resample)
            feed(mono.data(), static_cast<size_t>(n));
        else
            out.samples.insert(out.samples.end(), mono.begin(), mono.begin() + n);
    }
    // A read of no frames can mean the end or an error; only sf_error tells them apart.
    if (sf_error(sf) != SF_ERR_NO_ERROR)
        throw std::runtime_error(Fmt(Tr("the sound is damaged: %s"), SoundLibraryReason(sf)));
    if (read == 0) throw std::runtime_error(Tr("the sound holds no samples"));
    // The resampler's filter lags behind its input, so without this flush the end of the sound
    // would be missing.
    if (resample) feed(nullptr, 0);
    return out;
}

// Anything under a second is counted as one. Ten seconds come to 240 bytes times kRecordingRate,
// plus 1 MiB.
uint64_t RecordingConversionBytes(double seconds) {
    // The samples at the archive's rate, trimmed, stretched and normalised copies of them, and
    // the 16-bit wave; a little for the readers' blocks.
    return static_cast<uint64_t>(std::max(seconds, 1.0) * kRecordingRate * sizeof(float) * 6) + (1u << 20);
}

Audio ReadAudio(std::string_view bytes) {
    SoundReader sound(bytes);
    return sound.Read();
}

// Audio already at the rate comes back as a copy; an empty one just takes the new rate.
Audio Resampled(const Audio& in, int rate) {
    if (in.rate == rate || in.samples.empty()) return {rate, in.samples};
    Audio out;
    out.rate = rate;
    // Room for the rounded-up length and a little more: 44100 samples from 44100 to 16000 Hz get
    // 16016 places. The vector is cut to the count soxr reports afterwards.
    out.samples.resize(static_cast<size_t>(std::ceil(static_cast<double>(in.samples.size()) * rate / in.rate)) + 16);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t e = soxr_oneshot(in.rate, rate, 1, in.samples.data(), in.samples.size(), nullptr, out.samples.data(),
                                  out.samples.size(), &done, &io, &quality, nullptr);
    if (e) throw std::runtime_error(Tr("the sound cannot be resampled"));
    out.samples.resize(done);
    return out;
}

// Finds the first and last window whose RMS level reaches a threshold and keeps what lies between
// them, plus a margin on both sides.
Audio Trimmed(const Audio& in) {
    // At least one sample, since a window of 0 would divide by zero in the next line.
    const size_t window = std::max<size_t>(1, static_cast<size_t>(kWindowSeconds * in.rate));
    // Rounded up so that a short last window counts: 1000 samples in windows of 441 make 3, the
    // last of 118 samples, and its level is averaged over those 118.
    const size_t windows = (in.samples.size() + window - 1) / window;
    std::vector<double> level(windows, 0.0);
    double loudest = 0;
    for (size_t w = 0; w < windows; ++w) {
        double sum = 0;
        const size_t end = std::min(in.samples.size(), (w + 1) * window);
        for (size_t i = w * window; i < end; ++i) sum += static_cast<double>(in.samples[i]) * in.samples[i];
        level[w] = std::sqrt(sum / static_cast<double>(end - w * window));
        loudest = std::max(loudest, level[w]);
    }
    const double floor = FromDb(kSilenceFloor);
    // This also catches empty input, whose loudest level stays 0, before `windows - 1` could wrap
    // around.
    if (loudest < floor) throw std::runtime_error(Tr("the recording is silent (nothing louder than -60 dBFS)"));
    // Relative to the loudest window, but not below the floor: a loudest level of -20 dBFS gives
    // -55, while -30 gives -60 rather than -65. The loudest window always reaches the threshold,
    // so both searches below stop inside the array.
    const double threshold = std::max(floor, loudest * FromDb(kTrimBelowLoudest));
    size_t first = 0, last = windows - 1;
    while (level[first] < threshold) ++first;
    while (level[last] < threshold) --last;
    const size_t margin = static_cast<size_t>(kMarginSeconds * in.rate);
    // Compared first because the subtraction is unsigned. At 16000 Hz the margin is 800 samples: a
    // first window of 20 starts the cut at 2400, a first window of 3 at 0.
    const size_t begin = first * window > margin ? first * window - margin : 0;
    const size_t end = std::min(in.samples.size(), (last + 1) * window + margin);
    Audio out{in.rate, std::vector<float>(in.samples.begin() + static_cast<ptrdiff_t>(begin),
                                          in.samples.begin() + static_cast<ptrdiff_t>(end))};
    // At most half the length, so the fade in and the fade out don't overlap.
    const size_t fade = std::min(out.samples.size() / 2, static_cast<size_t>(kFadeSeconds * in.rate));
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        // Only an edge that was really cut is faded, to avoid a click; an end the recording
        // already had keeps its level.
        if (begin > 0) out.samples[i] *= g;
        if (end < in.samples.size()) out.samples[out.samples.size() - 1 - i] *= g;
    }
    return out;
}

// `factor` multiplies the duration, so 1.2 lasts a fifth longer; the pitch scale of 1.0 keeps the
// pitch.
Audio Stretched(const Audio& in, double factor) {
    if (factor == 1.0 || in.samples.empty()) return in;
    RubberBandState rb = rubberband_new(static_cast<unsigned>(in.rate), 1,
                                        RubberBandOptionProcessOffline | RubberBandOptionEngineFiner, factor, 1.0);
    const unsigned total = static_cast<unsigned>(in.samples.size());
    rubberband_set_expected_input_duration(rb, total);
    constexpr unsigned kBlock = 4096;
    // Offline mode needs the whole input studied before any of it is processed. The last block
    // must be flagged as final in both passes: with 10000 samples that is the one at 8192, holding
    // 1808.
    for (unsigned pos = 0; pos < total; pos += kBlock) {
        const float* p = in.samples.data() + pos;
        const unsigned n = std::min(kBlock, total - pos);
        rubberband_study(rb, &p, n, pos + n >= total);
    }
    Audio out;
    out.rate = in.rate;
    out.samples.reserve(static_cast<size_t>(total * factor) + kBlock);
    std::vector<float> chunk(kBlock);
    auto drain = [&] {
        int available;
        // Zero means nothing is ready yet and a negative count that everything has been fetched;
        // both end the loop.
        while ((available = rubberband_available(rb)) > 0) {
            float* q = chunk.data();
            const unsigned got =
                rubberband_retrieve(rb, &q, std::min<unsigned>(kBlock, static_cast<unsigned>(available)));
            out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + got);
        }
    };
    for (unsigned pos = 0; pos < total; pos += kBlock) {
        const float* p = in.samples.data() + pos;
        const unsigned n = std::min(kBlock, total - pos);
        rubberband_process(rb, &p, n, pos + n >= total);
        drain();
    }
    drain();
    rubberband_delete(rb);
    return out;
}

// Integrated loudness in LUFS, or minus infinity when the sound is silent or can't be measured;
// Normalised turns that into an error.
double Loudness(const Audio& in) {
    ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(in.rate), EBUR128_MODE_I);
    if (!st) throw std::runtime_error(Tr("the loudness meter cannot be started"));
    ebur128_add_frames_float(st, in.samples.data(), in.samples.size());
    const size_t block = static_cast<size_t>(kGatingBlockSeconds * in.rate) + 1;
    // The meter yields no value before one full gating block, so short input is filled up with
    // silence, for the measurement only. At 16000 Hz, 3200 samples get 3201 more.
    if (in.samples.size() < block) {
        const std::vector<float> silence(block - in.samples.size(), 0.0f);
        ebur128_add_frames_float(st, silence.data(), silence.size());
    }
    double loudness = -HUGE_VAL;
    if (ebur128_loudness_global(st, &loudness) != EBUR128_SUCCESS) loudness = -HUGE_VAL;
    ebur128_destroy(&st);
    return loudness;
}

Audio Normalised(const Audio& in, std::vector<std::string>& notes) {
    const double loudness = Loudness(in);
    if (!std::isfinite(loudness))
        throw std::runtime_error(Tr("the recording is silent: its loudness cannot be measured"));
    double peak = 0;
    for (float s : in.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    // One LU matches one dB of gain: a recording 6 LU below the target is multiplied by about 2.
    double gain = FromDb(kTargetLoudness - loudness);
    if (peak * gain > FromDb(kPeakCeiling)) {
        // The peak limit wins over the target loudness. If 3.0 was wanted and the peak allows 2.0,
        // the recording ends 3.5 LU below the target, and the note says so. The peak can't be 0
        // here, as silence has no finite loudness.
        gain = FromDb(kPeakCeiling) / peak;
        const double reached = loudness + 20.0 * std::log10(gain);
        notes.push_back(
            Fmt(Tr("the recording has loud peaks: it stays %.1f LU below the others so that it does not clip"),
                kTargetLoudness - reached));
    }
    Audio out = in;
    for (float& s : out.samples) s = static_cast<float>(s * gain);
    return out;
}

std::string EncodeWave16(const Audio& in) {
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = in.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    {
        // The inner block closes the sound before the bytes are returned, because libsndfile
        // completes the WAV header on closing.
        std::unique_ptr<SNDFILE, SndfileCloser> sf(sf_open_virtual(&kMemoryIo, SFM_WRITE, &info, &file));
        if (!sf) throw std::runtime_error(Fmt(Tr("the WAV cannot be written: %s"), SoundLibraryReason(nullptr)));
        // Out-of-range samples are clipped, not wrapped around.
        sf_command(sf.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        if (sf_writef_float(sf.get(), in.samples.data(), static_cast<sf_count_t>(in.samples.size())) !=
            static_cast<sf_count_t>(in.samples.size()))
            throw std::runtime_error(Fmt(Tr("the WAV cannot be written: %s"), SoundLibraryReason(sf.get())));
    }
    return file.bytes;
}

// Trimming comes before stretching, so the margins are stretched along with the word.
std::string FinishRecording(const Audio& in, double slow, std::vector<std::string>& notes) {
    Audio a = Stretched(Trimmed(Resampled(in, kRecordingRate)), slow);
    // Pads after stretching, when the final length is known, and before normalising, so the
    // silence counts in the measured loudness. Longer recordings are untouched: at 16000 Hz, 4800
    // samples become 8000, while 9000 stay 9000.
    a.samples.resize(std::max(a.samples.size(), static_cast<size_t>(kMinSeconds * a.rate)), 0.0f);
    return EncodeWave16(Normalised(a, notes));
}

std::string ConvertRecording(std::string_view bytes, double slow, std::vector<std::string>& notes) {
    SoundReader sound(bytes);
    return ConvertRecording(sound, slow, notes);
}

// Resamples while reading, so the Resampled step in FinishRecording finds the rate already right.
// The reader is used up afterwards.
std::string ConvertRecording(SoundReader& sound, double slow, std::vector<std::string>& notes) {
    return FinishRecording(sound.Read(kRecordingRate), slow, notes);
}
