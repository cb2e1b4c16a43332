// The table of tvx_authoring.so: the authoring functions as tvxpack links them.
#include "tools/tvxpack/authoring/AuthoringLibrary.h"

#include "tools/tvxpack/authoring/Picture.h"

namespace {

// Filled by position, so the order here must follow the fields of AuthoringFunctions.
const AuthoringFunctions kFunctions{
    sizeof(AuthoringFunctions),
    BuildMaterialArchive,
    DecodePicture,
    MiddleSquare,
    EncodeBaselineJpeg,
    ConvertPicture,
    [](std::string_view bytes, double slow, std::vector<std::string>& notes) {
        // ConvertRecording also accepts a SoundReader; this call picks the form taking bytes.
        return ConvertRecording(bytes, slow, notes);
    },
    FinishRecording,
    ReadAudio,
};

}  // namespace

// Default visibility keeps the symbol exported even under -fvisibility=hidden.
extern "C" __attribute__((visibility("default"))) const AuthoringFunctions* tvx_authoring_functions() {
    return &kFunctions;
}
