// `tvxpack build` as a therapist runs it, the program itself in a child process:
//
//   BuildAgainstFloor: 100 phone photos (4000 x 3000 JPEG) and 100 recordings (two seconds; half
//   48 kHz stereo, half 44.1 kHz mono) made into an archive, against the floor of the same work
//   done by the reference tools one item at a time on one core: `djpeg -scale 1/4 | cjpeg -quality
//   85 -optimize` per photo and `sox IN -r 22050 -c 1 -b 16 OUT` per recording (Debian's
//   libjpeg-turbo-progs and sox). The best of three rounds of each. Prints
//     tvxpack_build_cpu ratio=X     processor time of the build / processor time of the floor
//     tvxpack_build_cores value=X   processor time of the build / its wall time (the cores it kept
//                                   busy; the machine has `cores` of them)
//   HostileFolders: the peak resident memory of builds over folders made to exhaust it (a
//   two-hour wave, a table line of 100 MB, a table of a hundred thousand repeated sets, a HEIC
//   whose coded data is far larger than its header says, a file of 300 MB named as a picture) and
//   over a photo of 100 megapixels that converts. Prints one line for each and the largest:
//     tvxpack_build_rss_<folder>_mb value=X
//     tvxpack_build_hostile_peak_rss_mb value=X
//
// The tvxpack program is the one of this build folder (../tools/tvxpack beside bench/), or
// $TVXPACK. Without djpeg, cjpeg or sox the first benchmark is skipped with a message;
// $TVX_BENCH_KEEP names a folder to keep a copy of its fixture in.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/common/TestJpeg.h"

namespace fs = std::filesystem;

namespace {

std::string TvxpackProgram() {
    if (const char* p = std::getenv("TVXPACK")) return p;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "tvxpack").string();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// What a child process cost.
struct Cost {
    double cpu = 0, wall = 0, peakMb = 0;
    int status = -1;
};

// Runs `argv` with its output to /dev/null and measures it by the resource use wait4 reports for
// it and every process it waited for (a shell's pipeline).
Cost Run(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        dup2(fileno(null), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Cost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    c.peakMb = static_cast<double>(use.ru_maxrss) / 1024.0;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

bool Have(const char* program) {
    return Run({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// A phone's photo: detail everywhere, so the entropy decoding has work; `seed` makes each differ.
std::string Photo(int seed, int w = 4000, int h = 3000) {
    const std::vector<uint8_t> jpeg = tvxtest::EncodeJpeg(
        w, h, JCS_RGB,
        [seed](int x, int y, uint8_t* p) {
            p[0] = static_cast<uint8_t>(x * 7 + y + seed);
            p[1] = static_cast<uint8_t>((x ^ y) + seed * 3);
            p[2] = static_cast<uint8_t>(y * 3 - x / 5);
        },
        90);
    return std::string(jpeg.begin(), jpeg.end());
}

// Two seconds of a take: room noise, a second of "speech", noise again.
void WriteTake(const fs::path& p, int rate, int channels, int seed) {
    fs::create_directories(p.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + p.string());
    std::vector<float> frame(static_cast<size_t>(channels));
    for (int i = 0; i < 2 * rate; ++i) {
        const double t = static_cast<double>(i) / rate, pitch = 150 + seed;
        const double voice =
            (t > 0.5 && t < 1.5) ? 0.3 * std::sin(2 * M_PI * pitch * t) * (1 + std::sin(2 * M_PI * 4 * t)) : 0;
        std::fill(frame.begin(), frame.end(), static_cast<float>(voice + 0.001 * std::sin(i * 12.9898)));
        sf_writef_float(f, frame.data(), 1);
    }
    sf_close(f);
}

// Words "wa", "wb", ... : 80 in pairs over four levels, 20 in collections of four over five.
std::string WordName(int i) {
    return std::string("w") + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26);
}

std::string Table(int words) {
    std::string t;
    const int pairWords = words * 4 / 5;
    for (int i = 0; i < pairWords; i += 2)
        t += "pary\t" + std::to_string(1 + i * 4 / pairWords) + "\t" + WordName(i) + "\t" + WordName(i + 1) + "\n";
    for (int i = pairWords, level = 1; i + 4 <= words; i += 4, ++level)
        t += "kolekcje\t" + std::to_string(level) + "\t" + WordName(i) + "\t" + WordName(i + 1) + "\t" +
             WordName(i + 2) + "\t" + WordName(i + 3) + "\n";
    return t;
}

void BM_BuildAgainstFloor(benchmark::State& state) {
    for (const char* tool : {"djpeg", "cjpeg", "sox"})
        if (!Have(tool)) {
            state.SkipWithError((std::string(tool) + " is missing: apt-get install libjpeg-turbo-progs sox").c_str());
            return;
        }
    constexpr int kItems = 100;
    tvxtest::TempDir tmp("tvx_build_bench");
    const fs::path folder = tmp / "folder";
    WriteBytes(folder / "material.tsv", Table(kItems));
    std::vector<std::string> photos;
    for (int i = 0; i < 4; ++i) photos.push_back(Photo(i));
    for (int i = 0; i < kItems; ++i) {
        WriteBytes(folder / "pictures" / (WordName(i) + ".jpg"), photos[static_cast<size_t>(i) % photos.size()]);
        const bool studio = i % 2 == 0;
        WriteTake(folder / "recordings" / (WordName(i) + ".wav"), studio ? 48000 : 44100, studio ? 2 : 1, i);
    }
    // $TVX_BENCH_KEEP keeps a copy of the fixture there, to build it by hand.
    if (const char* keep = std::getenv("TVX_BENCH_KEEP"))
        fs::copy(folder, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path out = tmp / "floor";
    fs::create_directories(out);
    Cost floor{1e9, 1e9}, build{1e9, 1e9};
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Cost f;
            for (int i = 0; i < kItems; ++i) {
                const std::string w = WordName(i);
                const Cost picture =
                    Run({"sh", "-c",
                         "djpeg -scale 1/4 '" + (folder / "pictures" / (w + ".jpg")).string() +
                             "' | cjpeg -quality 85 -optimize > '" + (out / (w + ".jpg")).string() + "'"});
                const Cost sound = Run({"sox", (folder / "recordings" / (w + ".wav")).string(), "-r", "22050", "-c",
                                        "1", "-b", "16", (out / (w + ".wav")).string()});
                f.cpu += picture.cpu + sound.cpu;
                f.wall += picture.wall + sound.wall;
            }
            const Cost b = Run({TvxpackProgram(), "build", folder.string(), "-o", (tmp / "out.dat").string()});
            if (b.status != 0) {
                state.SkipWithError("tvxpack build failed on the fixture");
                return;
            }
            if (f.cpu < floor.cpu) floor = f;
            if (b.cpu < build.cpu) build = b;
        }
    }
    state.counters["floor_cpu_s"] = floor.cpu;
    state.counters["build_cpu_s"] = build.cpu;
    state.counters["build_wall_s"] = build.wall;
    std::printf("tvxpack_build_cpu ratio=%.3f\n", build.cpu / floor.cpu);
    std::printf("tvxpack_build_cores value=%.2f\n", build.cpu / build.wall);
    std::printf("# tvxpack build: %.2f s of processor time in %.2f s; the floor %.2f s; %ld cores\n", build.cpu,
                build.wall, floor.cpu, sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_BuildAgainstFloor)->Iterations(1)->Unit(benchmark::kSecond);

// A small folder that builds, for the hostile part to be added to.
void SmallFolder(const fs::path& folder) {
    WriteBytes(folder / "material.tsv", "pary\t1\tkot\tkos\nkolekcje\t1\tlas\tlis\n");
    for (const char* w : {"kot", "kos", "las", "lis"}) {
        WriteBytes(folder / "pictures" / (std::string(w) + ".jpg"), Photo(w[2], 800, 600));
        WriteTake(folder / "recordings" / (std::string(w) + ".wav"), 44100, 1, w[2]);
    }
}

void Sparse(const fs::path& p, uintmax_t size, const std::string& head) {
    WriteBytes(p, head);
    fs::resize_file(p, size);
}

std::string WaveHeader(uint32_t frames, int rate, int channels) {
    std::string h = "RIFF";
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i));
    };
    const uint32_t data = frames * 2 * static_cast<uint32_t>(channels);
    le(36 + data, 4);
    h += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(static_cast<uint32_t>(channels), 2);
    le(static_cast<uint32_t>(rate), 4);
    le(static_cast<uint32_t>(rate * channels * 2), 4);
    le(static_cast<uint32_t>(channels * 2), 2);
    le(16, 2);
    h += "data";
    le(data, 4);
    return h;
}

void BM_HostileFolders(benchmark::State& state) {
    struct Hostile {
        const char* name;
        void (*make)(const fs::path& folder);
    };
    const Hostile hostile[] = {
        {"two_hour_wave",
         [](const fs::path& f) {
             const std::string h = WaveHeader(2u * 3600 * 48000, 48000, 2);
             Sparse(f / "recordings/kot.wav", h.size() + 2ull * 3600 * 48000 * 4, h);
         }},
        {"table_line_100mb",
         [](const fs::path& f) {
             Sparse(f / "material.tsv", 100ull << 20, "pary\t1\tkot\tkos\nkolekcje\t1\tlas\tlis\npary\t1\t");
         }},
        {"million_repeated_sets",
         [](const fs::path& f) {
             std::string t = "kolekcje\t1\tlas\tlis\n";
             for (int i = 0; i < 1000000; ++i) t += "pary\t1\tkot\tkos\n";
             WriteBytes(f / "material.tsv", t);
         }},
        {"repeated_sets_4mb",
         [](const fs::path& f) {
             std::string t = "kolekcje\t1\tlas\tlis\n";
             while (t.size() < (4u << 20) - 16) t += "pary\t1\tkot\tkos\n";
             WriteBytes(f / "material.tsv", t);
         }},
        {"heic_coded_larger_than_header",
         [](const fs::path& f) {
             fs::remove(f / "pictures/kot.jpg");
             fs::copy_file(std::string(TVX_SOURCE_DIR) + "/fuzz/corpus/picture/coded_larger_than_header.heic",
                           f / "pictures/kot.heic");
         }},
        {"picture_file_300mb", [](const fs::path& f) { Sparse(f / "pictures/kot.jpg", 300ull << 20, "\xFF\xD8\xFF"); }},
        {"photo_100_megapixels", [](const fs::path& f) { WriteBytes(f / "pictures/kot.jpg", Photo(1, 12000, 8400)); }},
    };
    double worst = 0;
    for (auto _ : state) {
        for (const Hostile& h : hostile) {
            tvxtest::TempDir tmp("tvx_hostile_bench");
            const fs::path folder = tmp / "folder";
            SmallFolder(folder);
            h.make(folder);
            const Cost c = Run({TvxpackProgram(), "build", folder.string(), "-o", (tmp / "out.dat").string()});
            state.counters[std::string(h.name) + "_MB"] = c.peakMb;
            std::printf("tvxpack_build_rss_%s_mb value=%.1f\n", h.name, c.peakMb);
            if (std::string(h.name) != "photo_100_megapixels") worst = std::max(worst, c.peakMb);
        }
    }
    std::printf("tvxpack_build_hostile_peak_rss_mb value=%.1f\n", worst);
}
BENCHMARK(BM_HostileFolders)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
