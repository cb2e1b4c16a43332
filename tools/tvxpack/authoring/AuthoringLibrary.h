#pragma once
// The authoring work as a library of its own, tvx_authoring.so, for a program that needs it only
// now and then: the window's material page loads it the first time it converts a picture or a
// recording or builds an archive, so the picture and sound libraries it is built on (HEIF, WebP,
// EXIF, libsndfile, soxr, EBU R128, Rubber Band, eSpeak NG) are not loaded at every start of the
// host. `tvxpack` links the same work directly.
//
// The library exports one C function answering a table of the functions below; the program and
// the library are built from one tree with one compiler, so the table's C++ types are the same on
// both sides (the table's size is checked against a library of another build).
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Graphics.h"
#include "tools/tvxpack/authoring/Build.h"
#include "tools/tvxpack/authoring/Recording.h"

struct AuthoringFunctions {
    size_t size;  // sizeof(AuthoringFunctions) where the library was built
    BuildResult (*buildMaterialArchive)(const BuildOptions& options);
    Raster (*decodePicture)(std::string_view bytes, int minSide);
    Raster (*middleSquare)(const Raster& picture, int side);
    std::string (*encodeBaselineJpeg)(const Raster& picture, int quality);
    std::string (*convertPicture)(std::string_view bytes, std::vector<std::string>& notes);
    std::string (*convertRecording)(std::string_view bytes, double slow, std::vector<std::string>& notes);
    std::string (*finishRecording)(const Audio& in, double slow, std::vector<std::string>& notes);
    Audio (*readAudio)(std::string_view bytes);
};

// The library's one export.
inline constexpr const char* kAuthoringLibrary = "tvx_authoring.so";
inline constexpr const char* kAuthoringFunctionsSymbol = "tvx_authoring_functions";
extern "C" const AuthoringFunctions* tvx_authoring_functions();

// The library's functions, the library loaded at the first call (beside the program, else in the
// installed module folder) and kept loaded. Throws std::runtime_error saying which library could
// not be loaded and why (a Polish sentence: the material page shows it).
const AuthoringFunctions& Authoring();
