// tvxpack's strict material line checks and its run of the module's loader, on material files
// made from the input as in material_fuzz (the bytes up to the first 0x1E are the pairs file, the
// rest the collections file).
#include <string>

#include "fuzz/FuzzSupport.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/MaterialCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x1E');
    const std::string pairs = input.substr(0, split);
    const std::string collections = split == std::string::npos ? std::string() : input.substr(split + 1);
    CheckMaterial(
        ArchiveFile::FromBytes(BuildArchive({{"tolvamir1.txt", pairs, 1}, {"tolvamir2.txt", collections, 1}})));
    return 0;
}
