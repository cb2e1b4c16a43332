#pragma once
#include <string>

#include "toolkit/Graphics.h"

// PNG files of rasters: 8-bit RGBA, straight alpha, as the raster holds it.

// Throws EFileError when the raster is empty or the file cannot be written.
void SavePng(const Raster& r, const std::string& utf8Path);
// Reads any PNG into 0xAARRGGBB pixels; false (and `out` unchanged) when it cannot be read.
bool LoadPng(const std::string& utf8Path, Raster& out);
