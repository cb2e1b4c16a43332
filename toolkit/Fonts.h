#pragma once
#include <string>

#include "toolkit/Graphics.h"

// Font faces: name resolution through fontconfig, measurement and anti-aliased drawing.
//
// "Arial" and "MS Sans Serif" (and any face name fontconfig does not know) resolve to Liberation
// Sans, which has Arial's metrics; bold, italic and bold italic are separate files. Opened faces
// are cached per (file, pixel size, style) for the life of the process, because caption fitting
// measures many sizes per task; each font file is read into memory once and shared by its faces.
// TTF_Init is done on first use; no video is needed. Everything here runs on the user-interface
// thread only.
//
// Sizes: the em height in pixels is -font.Height() (points at GraphicsPixelsPerInch); a positive
// Height is a cell height and is turned into the em height with the face's proportions. The em
// height is kept within 1 .. 2048 pixels. Kerning is off, as in the classic text output, so a
// text's width is the sum of its characters' advances.
//
// Throws EFileError when no font file can be found or opened.

// Path of the .ttf for a CP1250 face name and style (only fsBold and fsItalic matter).
std::string ResolveFontFile(const std::string& faceName, TFontStyles style);

// Tabs: a tab moves the text on to the next tab stop after the current position, counted from the
// start of the line; the stops lie every eight average character widths of the font. Measuring
// and drawing agree, so a caret or a selection placed by measuring a prefix lands on the drawing.

// The font's average character width in pixels (its lower-case letters and the space weighted by
// their frequency, the classic definition), at least 1.
int AverageCharWidth(const TFont& font);

// Width and cell height in pixels of one line of CP1250 text at GraphicsPixelsPerInch(); empty
// text: width 0 and the height of the font. Widths are remembered per face and text (a bounded
// number), since labels measure the same captions again on every caption and font change.
TSize MeasureText(const TFont& font, const std::string& cp1250);

// Draws one line with the text cell's top-left at x,y (raster coordinates), anti-aliased and
// blended in argb (its alpha scales the coverage), touching nothing outside clip.
void DrawTextRaster(Raster& target, const TRect& clip, int x, int y, const TFont& font, const std::string& cp1250,
                    uint32_t argb);

// Number of faces opened so far.
int FontCacheSize();
