#include "toolkit/Fonts.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"

namespace {

constexpr int kMaxEmPixels = 2048;
constexpr int kTabStopChars = 8;
constexpr const char* kFallbackFamily = "Liberation Sans";
// Measured run widths kept at most; past that the remembered widths are forgotten and measuring
// starts afresh. Labels are sized again on every caption and font change and caption fitting tries
// many sizes, so the same runs come back again and again.
constexpr size_t kMaxMeasuredRuns = 8192;

struct ResolvedFace {
    std::string file;
    // The matched file lacks the weight or slant asked for, so the renderer synthesises it.
    bool synthBold = false;
    bool synthItalic = false;
};

struct FaceKey {
    std::string file;
    int em;
    int ttfStyle;
    bool operator<(const FaceKey& o) const { return std::tie(file, em, ttfStyle) < std::tie(o.file, o.em, o.ttfStyle); }
};

// One run of text rendered: its coverage (0..255 per pixel, rows of `width`) and how far the
// renderer shifted the line from its pen start and top.
struct RunCoverage {
    int width = 0, height = 0;
    TPoint shift;
    std::vector<uint8_t> coverage;
};

// The rendered runs kept at most: beyond this many bytes of coverage, all are forgotten.
constexpr size_t kMaxCoverageBytes = 8u << 20;

struct FontState {
    std::map<std::pair<std::string, unsigned>, ResolvedFace> resolved;  // (lower-case name, bold|italic)
    std::map<std::string, std::vector<uint8_t>> files;                  // font file bytes, never modified
    std::map<FaceKey, TTF_Font*> faces;
    std::map<std::string, double> emPerCell;  // by file: em height / cell height
    std::map<TTF_Font*, int> averageWidth;    // by face: pixels
    // By face, then CP1250 run (no tabs): its width in pixels. A face never changes once opened
    // (style and kerning are set at opening), so a remembered width stays right.
    std::unordered_map<TTF_Font*, std::unordered_map<std::string, int>> runWidths;
    size_t measuredRuns = 0;
    // By face, then CP1250 run (no tabs): the run as the renderer draws it, one coverage byte per
    // pixel, whatever its colour. A caption painted again (a tile repainted, the same word in a
    // later task) is blended from here instead of being shaped and rendered anew.
    std::unordered_map<TTF_Font*, std::unordered_map<std::string, RunCoverage>> runCoverage;
    size_t coverageBytes = 0;
};

// Allocated once and never destroyed: faces stay valid until the process ends, whatever order
// other static objects are destroyed in.
FontState& State() {
    static FontState* state = new FontState;
    return *state;
}

// Face names of the original desktop that have a metric twin among the Liberation families.
const char* Substitute(const std::string& lowerName) {
    static const std::pair<const char*, const char*> kSubstitutes[] = {
        {"arial", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
    };
    for (const auto& [from, to] : kSubstitutes)
        if (lowerName == from) return to;
    return nullptr;
}

// This copy of the toolkit's reference to a fontconfig configuration, given back at exit. It is
// one of its own rather than the process-wide one (fontconfig leaves that unreachable at exit):
// loaded by the first copy that needs one, shared through the current backend with a module's copy
// that adopted it.
FcConfig* g_fontconfig = nullptr;

FcConfig* Fontconfig() {
    Backend* backend = CurrentBackendOrNull();
    if (!g_fontconfig) {
        if (backend && backend->FontConfiguration()) {
            g_fontconfig = backend->FontConfiguration();
            FcConfigReference(g_fontconfig);
        } else {
            g_fontconfig = FcInitLoadConfigAndFonts();
            if (!g_fontconfig) throw EFileError("Cannot load the fontconfig configuration");
        }
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit([] {
                if (g_fontconfig) FcConfigDestroy(g_fontconfig);
                g_fontconfig = nullptr;
            });
        }
    }
    if (backend && !backend->FontConfiguration()) {
        FcConfigReference(g_fontconfig);
        backend->SetFontConfiguration(g_fontconfig, FcConfigDestroy);
    }
    return g_fontconfig;
}

// Asks fontconfig for the best file of a family. `known` tells whether the match really belongs
// to that family (fontconfig always answers something).
bool MatchFamily(const std::string& utf8Family, bool bold, bool italic, ResolvedFace& out, bool& known) {
    FcConfig* config = Fontconfig();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool found = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found = true;
        out.file = reinterpret_cast<const char*>(file);
        known = false;
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(family), utf8Family.c_str()) == 0) known = true;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        out.synthItalic = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}

const ResolvedFace& Resolve(const std::string& faceName, TFontStyles style) {
    unsigned variant = style & (fsBold | fsItalic);
    std::string lower = Cp1250LowerCase(faceName);
    FontState& st = State();
    auto key = std::pair{lower, variant};
    if (auto it = st.resolved.find(key); it != st.resolved.end()) return it->second;

    bool bold = variant & fsBold, italic = variant & fsItalic;
    ResolvedFace face;
    bool known = false;
    const char* substitute = Substitute(lower);
    std::string family = substitute ? substitute : Cp1250ToUtf8(faceName);
    bool found = !family.empty() && MatchFamily(family, bold, italic, face, known) && known;
    if (!found && !MatchFamily(kFallbackFamily, bold, italic, face, known))
        throw EFileError("No font file found for " + faceName);
    return st.resolved.emplace(key, face).first->second;
}

void EnsureTtf() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        throw EFileError(std::string("Cannot start the font renderer: ") + TTF_GetError());
}

const std::vector<uint8_t>& FileBytes(const std::string& path) {
    FontState& st = State();
    if (auto it = st.files.find(path); it != st.files.end()) return it->second;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) bytes.clear();
    }
    if (bytes.empty()) throw EFileError("Cannot read font file " + path);
    return st.files.emplace(path, std::move(bytes)).first->second;
}

TTF_Font* OpenFace(const std::string& file, int em, int ttfStyle) {
    FontState& st = State();
    FaceKey key{file, em, ttfStyle};
    if (auto it = st.faces.find(key); it != st.faces.end()) return it->second;
    EnsureTtf();
    const std::vector<uint8_t>& bytes = FileBytes(file);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* face = rw ? TTF_OpenFontDPIRW(rw, 1, em, 72, 72) : nullptr;
    if (!face) throw EFileError("Cannot open font file " + file + ": " + TTF_GetError());
    TTF_SetFontKerning(face, 0);
    TTF_SetFontStyle(face, ttfStyle);
    st.faces.emplace(key, face);
    return face;
}

int EmPixels(const TFont& font, const std::string& file) {
    int h = font.Height();
    if (h == 0) h = -static_cast<int>(std::lround(8.0 * GraphicsPixelsPerInch() / 72.0));
    double em = -h;
    if (h > 0) {
        // A cell height: scale by the face's em-to-cell proportion, measured once at a large size.
        FontState& st = State();
        auto it = st.emPerCell.find(file);
        if (it == st.emPerCell.end()) {
            constexpr int kReference = 256;
            TTF_Font* ref = OpenFace(file, kReference, 0);
            it = st.emPerCell.emplace(file, static_cast<double>(kReference) / std::max(1, TTF_FontHeight(ref))).first;
        }
        em = h * it->second;
    }
    return std::clamp(static_cast<int>(std::lround(em)), 1, kMaxEmPixels);
}

TTF_Font* FaceFor(const TFont& font) {
    const ResolvedFace& resolved = Resolve(font.Name(), font.Style());
    int style = 0;
    if (resolved.synthBold) style |= TTF_STYLE_BOLD;
    if (resolved.synthItalic) style |= TTF_STYLE_ITALIC;
    if (font.Style() & fsUnderline) style |= TTF_STYLE_UNDERLINE;
    if (font.Style() & fsStrikeOut) style |= TTF_STYLE_STRIKETHROUGH;
    return OpenFace(resolved.file, EmPixels(font, resolved.file), style);
}

// Code points of UTF-8 text as the code page converter writes it (valid, at most three bytes).
std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// How far the renderer offsets a line from its pen start and top (see DrawTextRaster).
TPoint LineShift(TTF_Font* face, const std::string& utf8) {
    int ascent = TTF_FontAscent(face);
    int pen = 0, left = 0, top = 0;
    for (uint32_t c : CodePoints(utf8)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(face, c, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
        left = std::min(left, pen + minx);
        top = std::max(top, maxy - ascent);
        pen += advance;
    }
    return {-left, top};
}

// The lower-case letters and the space with the weights of their frequency in English text (per
// thousand characters): the classic definition of a face's average character width, the one that
// gives Arial (and its metric twin) 904 of its 2048 units.
struct LetterWeight {
    char letter;
    int weight;
};
constexpr LetterWeight kLetterWeights[] = {
    {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
    {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
    {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166},
};

int AverageWidthOfFace(TTF_Font* face) {
    std::map<TTF_Font*, int>& known = State().averageWidth;
    if (auto it = known.find(face); it != known.end()) return it->second;
    long sum = 0, weights = 0;
    for (const LetterWeight& lw : kLetterWeights) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(face, static_cast<uint32_t>(lw.letter), &minx, &maxx, &miny, &maxy, &advance) != 0)
            continue;
        sum += static_cast<long>(advance) * lw.weight;
        weights += lw.weight;
    }
    const int average = weights > 0 ? std::max(1, static_cast<int>((sum + weights / 2) / weights)) : 1;
    known.emplace(face, average);
    return average;
}

// Tabs move the text on to the next stop after the current position, counted from the start of
// the line; stops lie every eight average character widths, as the desktop's text output puts
// them. Calls piece(offset, text) for every run of text between tabs and answers the line's width.
template <class Piece>
int LayOutTabs(TTF_Font* face, const std::string& cp1250, Piece piece) {
    const int stop = kTabStopChars * AverageWidthOfFace(face);
    int pen = 0;
    size_t start = 0;
    for (;;) {
        const size_t tab = cp1250.find('\t', start);
        const std::string run = cp1250.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!run.empty()) pen += piece(pen, run);
        if (tab == std::string::npos) return pen;
        pen = (pen / stop + 1) * stop;
        start = tab + 1;
    }
}

int RunWidth(TTF_Font* face, const std::string& cp1250) {
    FontState& st = State();
    auto& known = st.runWidths[face];
    if (auto it = known.find(cp1250); it != known.end()) return it->second;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, Cp1250ToUtf8(cp1250).c_str(), &w, &h) != 0) w = 0;
    if (st.measuredRuns >= kMaxMeasuredRuns) {
        for (auto& [_, widths] : st.runWidths) widths.clear();
        st.measuredRuns = 0;
    }
    known.emplace(cp1250, w);
    ++st.measuredRuns;
    return w;
}

// The run as the renderer draws it in white: its coverage, rendered once and then remembered.
// Answers null when the run has nothing drawable (for instance only characters without glyphs).
const RunCoverage* CoverageOfRun(TTF_Font* face, const std::string& cp1250) {
    FontState& st = State();
    auto& known = st.runCoverage[face];
    if (auto it = known.find(cp1250); it != known.end()) return &it->second;
    const std::string utf8 = Cp1250ToUtf8(cp1250);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(face, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    SDL_Surface* surface = rendered;
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!surface) return nullptr;
    }
    RunCoverage run;
    run.width = surface->w;
    run.height = surface->h;
    // The renderer moves the whole line down when a glyph rises above the ascent (accented
    // capitals) and right when one reaches left of the start; drawing undoes both so that the
    // baseline and the start stay where the text cell puts them, whatever the characters.
    run.shift = LineShift(face, utf8);
    if (SDL_LockSurface(surface) != 0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    run.coverage.resize(static_cast<size_t>(run.width) * static_cast<size_t>(run.height));
    for (int y = 0; y < run.height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<size_t>(y) * surface->pitch);
        uint8_t* out = run.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(run.width);
        for (int x = 0; x < run.width; ++x) out[x] = static_cast<uint8_t>(src[x] >> 24);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    if (st.coverageBytes + run.coverage.size() > kMaxCoverageBytes) {
        for (auto& [_, runs] : st.runCoverage) runs.clear();
        st.coverageBytes = 0;
    }
    st.coverageBytes += run.coverage.size();
    return &known.emplace(cp1250, std::move(run)).first->second;
}

// Draws one run of text without tabs with its cell's top-left at x,y.
void DrawRun(Raster& target, const TRect& area, int x, int y, TTF_Font* face, const std::string& cp1250,
             uint32_t argb) {
    const RunCoverage* run = CoverageOfRun(face, cp1250);
    if (!run) return;
    x -= run->shift.X;
    y -= run->shift.Y;
    TRect dst = TRect{x, y, x + run->width, y + run->height}.Intersect(area);
    uint32_t colourAlpha = argb >> 24, rgb = argb & 0xFFFFFF;
    for (int ty = dst.Top; ty < dst.Bottom; ++ty) {
        const uint8_t* src = run->coverage.data() + static_cast<size_t>(ty - y) * static_cast<size_t>(run->width);
        uint32_t* row = target.Row(ty);
        for (int tx = dst.Left; tx < dst.Right; ++tx) {
            uint32_t coverage = src[tx - x];
            if (coverage == 0) continue;
            uint32_t a = (coverage * colourAlpha + 127) / 255;
            row[tx] = BlendArgb(row[tx], (a << 24) | rgb);
        }
    }
}

}  // namespace

std::string ResolveFontFile(const std::string& faceName, TFontStyles style) {
    return Resolve(faceName, style).file;
}

int AverageCharWidth(const TFont& font) {
    return AverageWidthOfFace(FaceFor(font));
}

TSize MeasureText(const TFont& font, const std::string& cp1250) {
    TTF_Font* face = FaceFor(font);
    int height = TTF_FontHeight(face);
    if (cp1250.empty()) return {0, height};
    if (cp1250.find('\t') == std::string::npos) return {RunWidth(face, cp1250), height};
    return {LayOutTabs(face, cp1250, [face](int, const std::string& run) { return RunWidth(face, run); }), height};
}

void DrawTextRaster(Raster& target, const TRect& clip, int x, int y, const TFont& font, const std::string& cp1250,
                    uint32_t argb) {
    TRect area = clip.Intersect({0, 0, target.Width(), target.Height()});
    if (cp1250.empty() || area.IsEmpty() || (argb >> 24) == 0) return;
    TTF_Font* face = FaceFor(font);
    if (cp1250.find('\t') == std::string::npos) {
        DrawRun(target, area, x, y, face, cp1250, argb);
        return;
    }
    LayOutTabs(face, cp1250, [&](int offset, const std::string& run) {
        DrawRun(target, area, x + offset, y, face, run, argb);
        return RunWidth(face, run);
    });
}

int FontCacheSize() {
    return static_cast<int>(State().faces.size());
}
