#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Recordings of a material folder (or of the microphone, or synthesised) turned into what the
// exercise plays: a mono 16-bit PCM WAV at the sample material's rate, with the silence before and
// after the word cut off and the loudness brought to one level for every word.

inline constexpr int kRecordingRate = 22050;      // Hz, the sample material's rate
inline constexpr double kTargetLoudness = -20.0;  // LUFS (EBU R128 integrated loudness)
inline constexpr double kPeakCeiling = -1.0;      // dBFS: normalising never lifts a sample above it

struct Audio {
    int rate = 0;                // Hz
    std::vector<float> samples;  // mono, full scale +-1
    double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// Recordings longer than this are refused, from their header on: a word, a prompt or a sentence
// lasts seconds, not an hour.
inline constexpr double kMaxRecordingSeconds = 600.0;

// A sound being read, a block at a time, by libsndfile (WAV, FLAC, Ogg Vorbis, MP3, ...) from
// memory or from an open file. The constructor reads the header and refuses a sound longer than
// kMaxRecordingSeconds before any sample is read. Throws std::runtime_error with the library's
// reason.
class SoundReader {
public:
    explicit SoundReader(std::string_view bytes);  // the bytes must outlive the reader
    explicit SoundReader(int fd);                  // the descriptor stays the caller's
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    double Seconds() const;  // as the header says
    // The whole sound, several channels mixed to one, resampled to `rate` as it is read (0: at
    // its own rate), so that only the result is ever held. A sound that runs past
    // kMaxRecordingSeconds (a header that does not say) is refused once it does.
    Audio Read(int rate = 0);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The memory a recording of `seconds` takes while it is converted (a few copies at the rate of
// the archive).
uint64_t RecordingConversionBytes(double seconds);

// Reads any sound libsndfile reads from memory, at its own rate; several channels are mixed to
// one. Throws std::runtime_error with the library's reason.
Audio ReadAudio(std::string_view bytes);

// Resamples with libsoxr (high quality); the same audio when the rates agree.
Audio Resampled(const Audio& in, int rate);

// The audio from 50 ms before the first to 50 ms after the last 10 ms stretch that is less than
// 35 dB below the loudest stretch (and above -60 dBFS), with 10 ms fades at the cuts. Throws
// std::runtime_error when nothing rises above -60 dBFS: the recording is silent.
Audio Trimmed(const Audio& in);

// Longer by `factor` (1.25: a quarter longer) at the same pitch, through the Rubber Band library.
Audio Stretched(const Audio& in, double factor);

// EBU R128 integrated loudness (libebur128) in LUFS; a recording shorter than one 400 ms gating
// block is measured as if silence followed it. -HUGE_VAL when silent.
double Loudness(const Audio& in);

// Scaled to kTargetLoudness, unless that would lift a sample above kPeakCeiling: then to the
// ceiling, and a note says how far below the target the recording stays.
Audio Normalised(const Audio& in, std::vector<std::string>& notes);

// A RIFF/WAVE image, 16-bit PCM, mono, through libsndfile; samples beyond full scale are clipped.
std::string EncodeWave16(const Audio& in);

// The whole treatment of one recording: resample to kRecordingRate, trim, stretch by `slow` (1 for
// none), pad with silence to half a second when shorter, normalise, encode. Throws as the steps do.
std::string FinishRecording(const Audio& in, double slow, std::vector<std::string>& notes);
std::string ConvertRecording(std::string_view bytes, double slow, std::vector<std::string>& notes);
std::string ConvertRecording(SoundReader& sound, double slow, std::vector<std::string>& notes);
